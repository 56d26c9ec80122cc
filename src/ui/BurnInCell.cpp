/*
 * Wraps a check box in a cell that can be dimmed as a whole. setActive() switches the box and the
 * opacity together, and isActive() reads the box's enabled state, so no separate flag exists.
 */
#include "ui/BurnInCell.h"

#include "ui/MirrorCheckBox.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>

namespace {

const double inactiveOpacity = 0.4;

} // namespace

BurnInCell::BurnInCell(QWidget* parent)
    : QWidget(parent)
    , m_checkBox(new MirrorCheckBox(this))
    , m_opacity(new QGraphicsOpacityEffect(this))
{
    m_checkBox->setObjectName(QStringLiteral("burnIn"));
    m_checkBox->setToolTip(QStringLiteral("Burn in filename and timecode"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->addWidget(m_checkBox, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The effect is installed once at full opacity; setActive() then has only a number to change.
    m_opacity->setOpacity(1.0);
    setGraphicsEffect(m_opacity);
}

void BurnInCell::setChecked(bool checked)
{
    m_checkBox->setChecked(checked);
}

void BurnInCell::setActive(bool active)
{
    m_checkBox->setEnabled(active);
    m_opacity->setOpacity(active ? 1.0 : inactiveOpacity);
}

bool BurnInCell::isActive() const
{
    return m_checkBox->isEnabled();
}

double BurnInCell::opacity() const
{
    return m_opacity->opacity();
}
