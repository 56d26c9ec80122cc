#pragma once

#include <QRect>
#include <QString>

// Reads burned-in text back from a video with tesseract, as a person reading
// the proxy would.
namespace TextReading {

// The one line of text that tesseract reads inside the overlay box of the
// video's frame frameNumber (counted from 0), reading only the allowed
// characters. The white letters are taken apart from their dark box and
// border and brought to one height first. Empty when ffmpeg or tesseract failed.
QString readLine(const QString& videoPath, int frameNumber, const QRect& box, const QString& allowed);

} // namespace TextReading
