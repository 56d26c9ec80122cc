/*
 * The row of buttons and the hint below the job list. It decides nothing itself: clicks go out as
 * signals, and the owner calls showState() with what the queue now allows. Until the first such
 * call, all the parts are shown with the texts they were created with.
 */
#include "ui/ControlBar.h"

#include "ui/ColorRoles.h"
#include "ui/DefaultButton.h"
#include "ui/Fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ControlBar::ControlBar(QWidget* parent)
    : QWidget(parent)
    , m_selectionToggle(new QPushButton(QStringLiteral("Select All"), this))
    , m_clearCompleted(new QPushButton(QStringLiteral("Clear Completed"), this))
    , m_hint(new QLabel(QStringLiteral("Drop more to add to the queue"), this))
    , m_go(new DefaultButton(QStringLiteral("Go"), this))
{
    m_selectionToggle->setObjectName(QStringLiteral("selectionToggle"));
    m_selectionToggle->setFont(Fonts::system(11));
    m_clearCompleted->setObjectName(QStringLiteral("clearCompleted"));
    m_clearCompleted->setFont(Fonts::system(11));
    m_clearCompleted->setToolTip(
        QStringLiteral("Removes the files that are done; failed files stay (Queue \u25B8 Clear Completed and Failed)"));
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setFont(Fonts::system(11));
    ColorRoles::tintText(m_hint, ColorRole::secondary);

    m_go->setObjectName(QStringLiteral("go"));
    // From anywhere in the window, however far the rows are from Go in Tab order.
    m_go->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_go->setToolTip(QStringLiteral("Start the run (Ctrl+Return)"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(m_selectionToggle, 0, Qt::AlignVCenter);
    layout->addWidget(m_clearCompleted, 0, Qt::AlignVCenter);
    // Keeps the list buttons at the left and the hint and "Go" at the right, whichever of them are
    // hidden.
    layout->addStretch(1);
    layout->addWidget(m_hint, 0, Qt::AlignVCenter);
    layout->addWidget(m_go, 0, Qt::AlignVCenter);

    connect(m_selectionToggle, &QAbstractButton::clicked, this, &ControlBar::selectionToggleClicked);
    connect(m_clearCompleted, &QAbstractButton::clicked, this, &ControlBar::clearCompletedClicked);
    connect(m_go, &QAbstractButton::clicked, this, &ControlBar::goClicked);
}

// The hint is not touched, so it stays even when all three buttons are hidden.
void ControlBar::showState(bool hasQueuedJobs, bool allQueuedSelected, bool hasCompletedJobs,
                           bool hasSelectedQueuedJobs)
{
    m_selectionToggle->setVisible(hasQueuedJobs);
    // With nothing queued the label does not matter, as the button is hidden.
    m_selectionToggle->setText(allQueuedSelected ? QStringLiteral("Select None") : QStringLiteral("Select All"));
    m_clearCompleted->setVisible(hasCompletedJobs);
    // Qt ignores the shortcut of a hidden button, so Ctrl+Return does nothing until a queued job
    // is ticked.
    m_go->setVisible(hasSelectedQueuedJobs);
}
