/*
 * Builds a button that opens a menu of the two actions passed in, which keep their own handlers.
 */
#include "ui/AddButton.h"

#include "ui/Fonts.h"

#include <QMenu>

AddButton::AddButton(QAction* addFiles, QAction* addFolder, QWidget* parent)
    : QPushButton(QStringLiteral("Add\u2026"), parent)
{
    setObjectName(QStringLiteral("addMore"));
    setFont(Fonts::system(11));
    auto* menu = new QMenu(this);
    menu->addAction(addFiles);
    menu->addAction(addFolder);
    setMenu(menu);
}
