#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The error-stream bytes of a streamed tool run that are not yet a line. A
// line ends at the first carriage return or line feed, whichever comes first,
// so a progress line rewritten in place arrives as a line of its own. Empty
// lines and lines that are not valid UTF-8 are dropped; bytes after the last
// terminator are never delivered.
class LineBuffer {
public:
    explicit LineBuffer(std::function<void(const QString& line)> onLine);

    // Delivers every line that bytes complete, in order, before returning.
    void append(const QByteArray& bytes);

private:
    void deliver(const QByteArray& line) const;

    std::function<void(const QString& line)> m_onLine;
    QByteArray m_pending;
};
