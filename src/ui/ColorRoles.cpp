#include "ui/ColorRoles.h"

#include <QGuiApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace {

const char* const roleProperty = "frameloomColorRole";

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

void applyTint(QWidget* widget, ColorRole role)
{
    // Derived from the application's palette: the widget's own already carries the tint.
    const QColor textColor = ColorRoles::color(role, QGuiApplication::palette());
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, textColor);
    palette.setColor(QPalette::ButtonText, textColor);
    palette.setColor(QPalette::Text, textColor);
    widget->setPalette(palette);
}

} // namespace

namespace ColorRoles {

QColor color(ColorRole role, const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    switch (role) {
    case ColorRole::primary:
        return text;
    case ColorRole::secondary:
        return withAlpha(text, 0.55f);
    case ColorRole::tertiary:
        return withAlpha(text, 0.38f);
    case ColorRole::accent:
        return palette.color(QPalette::Highlight);
    case ColorRole::success:
        return isDark(palette) ? QColor(48, 209, 88) : QColor(40, 167, 69);
    case ColorRole::failure:
        return isDark(palette) ? QColor(255, 69, 58) : QColor(215, 38, 30);
    }
    return text;
}

void tintText(QWidget* widget, ColorRole role)
{
    const QVariant current = widget->property(roleProperty);
    if (current.isValid() && current.toInt() == static_cast<int>(role))
        return;
    widget->setProperty(roleProperty, static_cast<int>(role));
    applyTint(widget, role);
}

void retint(QWidget* root)
{
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const QVariant role = widget->property(roleProperty);
        if (role.isValid())
            applyTint(widget, static_cast<ColorRole>(role.toInt()));
    }
}

} // namespace ColorRoles
