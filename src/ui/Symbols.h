#pragma once

class QColor;
class QPainter;
class QRectF;

// The window's icons, drawn by the program so they look the same on every
// desktop, with or without an icon theme, in light and dark palettes.
enum class Symbol { questionMarkCircle, videoWaveform, chevronUp, chevronDown, xmarkCircleFill };

namespace Symbols {

// Paints symbol into the square box, in color.
void paint(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& color);

} // namespace Symbols
