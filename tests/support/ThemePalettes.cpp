/*
 * Builds a dark palette from fixed colours, role by role, so that what a test sees does not depend
 * on the desktop it runs on.
 */
#include "ThemePalettes.h"

#include <QColor>

namespace ThemePalettes {

QPalette dark()
{
    QPalette palette;
    const QColor window(36, 36, 36);
    const QColor base(30, 30, 30);
    const QColor text(255, 255, 255);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(42, 42, 42));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(53, 53, 53));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(255, 80, 80));
    // The bevel shades fall in the order styles expect around the button's 53: 70, 60, then 45, 20
    // and 0.
    palette.setColor(QPalette::Light, QColor(70, 70, 70));
    palette.setColor(QPalette::Midlight, QColor(60, 60, 60));
    palette.setColor(QPalette::Mid, QColor(45, 45, 45));
    palette.setColor(QPalette::Dark, QColor(20, 20, 20));
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
    palette.setColor(QPalette::Highlight, QColor(21, 83, 158));
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::ToolTipBase, QColor(50, 50, 50));
    palette.setColor(QPalette::ToolTipText, text);
    // Alpha 128 of 255 is about half: over the base of 30 this white comes out near 143.
    palette.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 128));
    palette.setColor(QPalette::Link, QColor(120, 174, 237));
    // setColor without a group sets all groups, Disabled included, so these greys must come after
    // the white text colours.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    return palette;
}

} // namespace ThemePalettes
