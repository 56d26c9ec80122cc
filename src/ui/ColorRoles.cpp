/*
 * Turns roles into colours taken from a palette and keeps widget text readable. color() gives the
 * plain colour, possibly translucent; textColor() flattens it over the window and shifts it until
 * contrast() is high enough. tintText() stores the role on the widget as a dynamic property and
 * sets the colour; retint() later finds those properties again, so there is no separate list of
 * tinted widgets to maintain.
 */
#include "ui/ColorRoles.h"

#include <QGuiApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace {

const char* const roleProperty = "frameloomColorRole";

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

double linear(double channel)
{
    // Undoes the sRGB transfer curve, because luminance adds up linear light: a channel of 0.5
    // counts as about 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& color)
{
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

QColor mix(const QColor& from, const QColor& to, double share)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                            float(from.greenF() + (to.greenF() - from.greenF()) * share),
                            float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// color as it shows over background.
QColor over(const QColor& color, const QColor& background)
{
    // The alpha is dropped from color and used as the share instead: black at 0.55 over white
    // gives a grey of 0.45.
    return mix(background, QColor(color.red(), color.green(), color.blue()), color.alphaF());
}

void applyTint(QWidget* widget, ColorRole role)
{
    // Derived from the application's palette: the widget's own already carries the tint.
    const QColor textColor = ColorRoles::textColor(role, QGuiApplication::palette());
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
    // Reached for a value outside the enumeration.
    return text;
}

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor textColor(ColorRole role, const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    const QColor toward = isDark(palette) ? QColor(Qt::white) : QColor(Qt::black);
    // contrast() ignores alpha, so a translucent role must be flattened first. Each step mixes
    // from start, not from the last result, so step 5 is a quarter of the way.
    const QColor start = over(color(role, palette), window);
    QColor text = start;
    // Twenty steps at most: the last one is white or black itself.
    for (int step = 1; step <= 20 && qMin(contrast(text, window), contrast(text, base)) < minimumTextContrast;
         ++step)
        text = mix(start, toward, step / 20.0);
    return text;
}

QColor backgroundFor(const QColor& text, const QColor& background)
{
    const QColor away = relativeLuminance(text) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    QColor result = background;
    for (int step = 1; step <= 20 && contrast(text, result) < minimumTextContrast; ++step)
        result = mix(background, away, step / 20.0);
    return result;
}

double contrast(const QColor& a, const QColor& b)
{
    const double lighter = qMax(relativeLuminance(a), relativeLuminance(b));
    const double darker = qMin(relativeLuminance(a), relativeLuminance(b));
    // White on black gives 1.05 / 0.05 = 21; the added 0.05 also keeps the divisor above zero.
    return (lighter + 0.05) / (darker + 0.05);
}

void tintText(QWidget* widget, ColorRole role)
{
    const QVariant current = widget->property(roleProperty);
    // An unset property also converts to 0, the value of primary, so isValid() has to tell a
    // widget without a role from one that has it.
    if (current.isValid() && current.toInt() == static_cast<int>(role))
        return;
    widget->setProperty(roleProperty, static_cast<int>(role));
    applyTint(widget, role);
}

void retint(QWidget* root)
{
    // Covers descendants at any depth but not root itself.
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const QVariant role = widget->property(roleProperty);
        if (role.isValid())
            applyTint(widget, static_cast<ColorRole>(role.toInt()));
    }
}

} // namespace ColorRoles
