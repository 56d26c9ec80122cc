#pragma once

#include <QSize>

// The proxy's frame size. Pure.
namespace ProxyFrame {

// The preset's width, or the source's own when it is narrower (made even,
// as H.264 in 4:2:0 needs): a proxy is never larger than its source.
int width(int sourceWidth, int presetWidth);

// The frame that "scale=width:-2" makes of a source of this displayed size:
// the height keeps the aspect ratio, rounded to the nearest even number the
// way ffmpeg rounds it. A source of unknown size is taken to be 16:9.
QSize size(const QSize& source, int presetWidth);

} // namespace ProxyFrame
