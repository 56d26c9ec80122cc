/*
 * Shows a "Stop" button at the right that reports one press and stays disabled until reset().
 */
#include "ui/RunBar.h"

#include <QHBoxLayout>
#include <QPushButton>

RunBar::RunBar(QWidget* parent)
    : QWidget(parent)
    , m_stop(new QPushButton(QStringLiteral("Stop"), this))
{
    m_stop->setObjectName(QStringLiteral("stop"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addStretch(1);
    layout->addWidget(m_stop, 0, Qt::AlignVCenter);
    connect(m_stop, &QAbstractButton::clicked, this, [this] {
        // Disabling comes before the signal, so a handler that calls reset() at once still has the
        // last word.
        m_stop->setEnabled(false);
        emit stopClicked();
    });
}

void RunBar::reset()
{
    m_stop->setEnabled(true);
}
