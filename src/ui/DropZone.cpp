#include "ui/DropZone.h"

#include "ui/ColorRoles.h"
#include "ui/Fonts.h"
#include "ui/SymbolView.h"

#include <QLabel>
#include <QVBoxLayout>

DropZone::DropZone(QWidget* parent)
    : QWidget(parent)
{
    auto* symbol = new SymbolView(Symbol::videoWaveform, 48, ColorRole::secondary, this);
    auto* text = new QLabel(
        QStringLiteral("Drop a large video file (or a folder of them) to make burned-in proxies."), this);
    text->setObjectName(QStringLiteral("dropInvitation"));
    text->setFont(Fonts::subheadline());
    ColorRoles::tintText(text, ColorRole::secondary);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setContentsMargins(40, 0, 40, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addStretch(1);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addStretch(1);
}
