/*
 * Lays out the bottom bar and fills it from one Values struct. The constructor builds the fixed
 * parts once: the progress bar, a row with the count, time left and buttons, the export row, and a
 * line for the next run's folder. After that showValues() changes texts and shows or hides parts;
 * the bar works nothing out about the jobs itself. A press on the reveal button is passed on as
 * revealClicked.
 */
#include "ui/SummaryBar.h"

#include "ui/AddButton.h"
#include "ui/ColorRoles.h"
#include "ui/ElidedLabel.h"
#include "ui/ExportFolders.h"
#include "ui/Fonts.h"
#include "ui/LinearProgressBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SummaryBar::SummaryBar(QAction* addFiles, QAction* addFolder, QWidget* parent)
    : QWidget(parent)
    , m_progress(new LinearProgressBar(this))
    , m_count(new QLabel(this))
    , m_timeLeft(new QLabel(this))
    , m_add(new AddButton(addFiles, addFolder, this))
    , m_reveal(new QPushButton(QStringLiteral("Show in Folder"), this))
    , m_exportPath(new ElidedLabel(this))
    , m_nextRun(new ElidedLabel(this))
{
    m_progress->setObjectName(QStringLiteral("overallProgress"));
    m_progress->setAccessibleName(QStringLiteral("Overall progress"));
    m_count->setObjectName(QStringLiteral("doneCount"));
    m_count->setFont(Fonts::system(11));
    ColorRoles::tintText(m_count, ColorRole::secondary);
    m_timeLeft->setObjectName(QStringLiteral("runTimeLeft"));
    m_timeLeft->setFont(Fonts::system(11));
    ColorRoles::tintText(m_timeLeft, ColorRole::secondary);
    // Stays hidden until showValues() brings a time.
    m_timeLeft->hide();
    m_reveal->setObjectName(QStringLiteral("reveal"));
    m_reveal->setFont(Fonts::system(11));
    connect(m_reveal, &QAbstractButton::clicked, this, &SummaryBar::revealClicked);

    auto* countRow = new QHBoxLayout;
    countRow->addWidget(m_count, 0, Qt::AlignVCenter);
    countRow->addWidget(m_timeLeft, 0, Qt::AlignVCenter);
    // The stretch keeps the count and time at the left and pushes the two buttons to the right
    // edge.
    countRow->addStretch(1);
    countRow->addWidget(m_add, 0, Qt::AlignVCenter);
    countRow->addWidget(m_reveal, 0, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    layout->addWidget(m_progress);
    layout->addLayout(countRow);
    // makeExportRow() uses m_exportPath, which the initializer list has created by now.
    // m_exportRow has no value before this line, so nothing earlier in the constructor may use it.
    m_exportRow = makeExportRow();
    layout->addWidget(m_exportRow);
    m_nextRun->setObjectName(QStringLiteral("nextRunExport"));
    m_nextRun->setFont(Fonts::system(10));
    m_nextRun->setColorRole(ColorRole::tertiary);
    m_nextRun->hide();
    layout->addWidget(m_nextRun);
}

QWidget* SummaryBar::makeExportRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("exportRow"));
    auto* title = new QLabel(QStringLiteral("Exporting to:"), row);
    title->setFont(Fonts::system(10, QFont::Medium));
    ColorRoles::tintText(title, ColorRole::secondary);
    // The label was created as a child of the bar; as a child of the row it is shown and hidden
    // together with it.
    m_exportPath->setParent(row);
    m_exportPath->setObjectName(QStringLiteral("exportPath"));
    m_exportPath->setFont(Fonts::system(10));
    m_exportPath->setColorRole(ColorRole::tertiary);

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title, 0, Qt::AlignVCenter);
    // The path alone stretches, so it takes the spare width while the title and a widget added
    // later keep their own.
    layout->addWidget(m_exportPath, 1, Qt::AlignVCenter);
    return row;
}

void SummaryBar::showValues(const Values& values)
{
    m_progress->setValue(values.overallProgress);
    if (m_count->text() != values.countText)
        m_count->setText(values.countText);
    m_timeLeft->setVisible(values.timeLeft.has_value());
    const QString timeLeft = QStringLiteral("\u00B7 ") + values.timeLeft.value_or(QString());
    if (values.timeLeft && m_timeLeft->text() != timeLeft)
        m_timeLeft->setText(timeLeft);
    // With no export folder known, the button, the export row and the next run's line all go, the
    // last even when nextRunFolder is set.
    const bool known = !values.exportFolders.isEmpty();
    m_reveal->setVisible(known);
    m_exportRow->setVisible(known);
    m_nextRun->setVisible(known && values.nextRunFolder);
    if (values.nextRunFolder)
        m_nextRun->setText(QStringLiteral("From the next run: ") + *values.nextRunFolder);
    // The hidden row keeps its old path and tool tip; they are replaced before they can be seen,
    // since a later call with folders sets them below.
    if (!known)
        return;
    m_exportPath->setText(ExportFolders::lineText(values.exportFolders));
    m_exportPath->setToolTip(ExportFolders::toolTip(values.exportFolders));
}

void SummaryBar::addToExportRow(QWidget* widget)
{
    // The row becomes the parent, so it owns widget from here on and hides it whenever no export
    // folder is known.
    widget->setParent(m_exportRow);
    widget->setFont(Fonts::system(10));
    m_exportRow->layout()->addWidget(widget);
}
