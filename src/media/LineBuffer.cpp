/*
 * Joins chunks of bytes and decodes only whole lines, so a character split between two chunks is
 * still read correctly.
 */
#include "media/LineBuffer.h"

#include "media/StrictUtf8.h"

#include <utility>

LineBuffer::LineBuffer(std::function<void(const QString& line)> onLine)
    : m_onLine(std::move(onLine))
{
}

void LineBuffer::append(const QByteArray& bytes)
{
    // The pending bytes hold no terminator, so only the new ones are searched.
    qsizetype lineStart = 0;
    qsizetype index = m_pending.size();
    m_pending.append(bytes);
    for (; index < m_pending.size(); ++index) {
        const char byte = m_pending.at(index);
        if (byte != '\r' && byte != '\n')
            continue;
        // For "\r\n" the line feed yields an empty line, which deliver drops.
        deliver(m_pending.sliced(lineStart, index - lineStart));
        lineStart = index + 1;
    }
    // With "ab" pending, "c\nd" delivers "abc" and leaves "d".
    m_pending.remove(0, lineStart);
}

void LineBuffer::deliver(const QByteArray& line) const
{
    if (line.isEmpty())
        return;
    if (const std::optional<QString> text = StrictUtf8::decode(line))
        m_onLine(*text);
}
