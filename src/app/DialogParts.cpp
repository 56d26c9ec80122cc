/*
 * Builds the divider, fixed frame and Close bar for dialogs; created widgets belong to the parent
 * passed in.
 */
#include "app/DialogParts.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

namespace DialogParts {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void keepFixedSize(QDialog* dialog, const QSize& size)
{
    // CustomizeWindowHint drops the default hints, so only those listed remain. Changing flags
    // hides a visible window, so call this before showing it.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(size);
}

QPushButton* closeButton(QDialog* dialog)
{
    auto* button = new QPushButton(QStringLiteral("Close"), dialog);
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
    return button;
}

QHBoxLayout* buttonBar(QDialog* dialog)
{
    // Has no parent yet: the caller must add it to the dialog's layout.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 16, 16, 16);
    bar->addStretch();
    bar->addWidget(closeButton(dialog));
    return bar;
}

} // namespace DialogParts
