/*
 * Stacks a symbol, an invitation and two buttons in the middle of the widget, and passes button
 * clicks on as its own signals. It opens no dialog and does not accept drops itself, so Qt offers
 * a drag to the parent widgets.
 */
#include "ui/DropZone.h"

#include "ui/ColorRoles.h"
#include "ui/Fonts.h"
#include "ui/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DropZone::DropZone(QWidget* parent)
    : QWidget(parent)
    , m_addFiles(new QPushButton(QStringLiteral("Add Files\u2026"), this))
    , m_addFolder(new QPushButton(QStringLiteral("Add Folder\u2026"), this))
{
    auto* symbol = new SymbolView(Symbol::videoWaveform, 48, ColorRole::secondary, this);
    auto* text = new QLabel(
        QStringLiteral("Drop a large video file (or a folder of them) to make burned-in proxies."), this);
    text->setObjectName(QStringLiteral("dropInvitation"));
    text->setFont(Fonts::subheadline());
    ColorRoles::tintText(text, ColorRole::secondary);
    text->setAlignment(Qt::AlignCenter);
    // Without wrapping, the whole sentence on one line would set the label's minimum width and
    // keep the window from getting narrower.
    text->setWordWrap(true);
    text->setContentsMargins(40, 0, 40, 0);

    m_addFiles->setObjectName(QStringLiteral("addFiles"));
    m_addFolder->setObjectName(QStringLiteral("addFolder"));
    connect(m_addFiles, &QAbstractButton::clicked, this, &DropZone::addFilesClicked);
    connect(m_addFolder, &QAbstractButton::clicked, this, &DropZone::addFolderClicked);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_addFiles);
    buttons->addWidget(m_addFolder);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addStretch(1);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    // Added without an alignment, so the label gets the full width to wrap in, while the symbol
    // keeps its own size.
    layout->addWidget(text);
    layout->addLayout(buttons);
    layout->addStretch(1);
}
