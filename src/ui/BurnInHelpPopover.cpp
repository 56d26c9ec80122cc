/*
 * Shows a fixed text in a popup frame under an anchor and tells when it has gone.
 */
#include "ui/BurnInHelpPopover.h"

#include "ui/Fonts.h"

#include <QLabel>
#include <QVBoxLayout>

BurnInHelpPopover::BurnInHelpPopover(QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("burnInHelp"));
    setFrameShape(QFrame::StyledPanel);
    auto* text = new QLabel(QStringLiteral("Turn this off per file if you just need a smaller proxy and don't need the "
                                           "filename/timecode burned into the picture."),
                            this);
    text->setFont(Fonts::system(11));
    text->setWordWrap(true);
    text->setFixedWidth(220);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(text);
}

void BurnInHelpPopover::showBelow(QWidget* anchor)
{
    adjustSize();
    // The anchor's bottom left corner in screen coordinates, since a popup is a window of its own,
    // with a gap of 4 pixels.
    move(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    show();
}

void BurnInHelpPopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // Sent after a hide() call too, not only when the user clicks elsewhere.
    emit closed();
}
