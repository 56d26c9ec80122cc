/*
 * Splits bytes into boxes that lie side by side and decodes the big-endian numbers in them. inside
 * reads each header through a fresh Fields and steps from box to box by the size found there;
 * child searches that list. Nothing is copied: the bodies are views into the caller's bytes, which
 * must outlive them.
 */
#include "media/IsoBoxes.h"

namespace IsoBoxes {

namespace {

constexpr qsizetype shortHeader = 8;
constexpr qsizetype longHeader = 16;

} // namespace

std::optional<QList<Box>> inside(QByteArrayView bytes)
{
    QList<Box> boxes;
    qsizetype at = 0;
    while (at < bytes.size()) {
        Fields header(bytes.sliced(at));
        quint64 size = header.u32();
        const quint32 boxType = header.u32();
        qsizetype headerSize = shortHeader;
        if (size == 1) {
            size = header.u64();
            headerSize = longHeader;
        } else if (size == 0) {
            size = quint64(bytes.size() - at);
        }
        // The lower bound makes each turn advance, so the loop ends; the upper one keeps the slice
        // and the casts in range. With 24 bytes left, a long header giving size 20 yields a 4-byte
        // body at offset 16.
        if (header.failed() || size < quint64(headerSize) || size > quint64(bytes.size() - at))
            return std::nullopt;
        boxes.append({boxType, bytes.sliced(at + headerSize, qsizetype(size) - headerSize)});
        at += qsizetype(size);
    }
    return boxes;
}

std::optional<QByteArrayView> child(QByteArrayView bytes, quint32 boxType)
{
    const std::optional<QList<Box>> boxes = inside(bytes);
    if (!boxes)
        return std::nullopt;
    for (const Box& box : *boxes) {
        if (box.type == boxType)
            return box.body;
    }
    return std::nullopt;
}

void Fields::skip(qsizetype count)
{
    if (m_failed || count < 0 || count > m_bytes.size() - m_at) {
        m_failed = true;
        return;
    }
    m_at += count;
}

bool Fields::holds(quint64 count, qsizetype width) const
{
    // Divides because count times width could overflow: with 10 bytes left and width 4, a count of
    // 2 passes and 3 does not. width must not be 0.
    return !m_failed && count <= quint64(m_bytes.size() - m_at) / quint64(width);
}

quint64 Fields::take(qsizetype width)
{
    if (m_failed || width > m_bytes.size() - m_at) {
        m_failed = true;
        return 0;
    }
    quint64 value = 0;
    for (qsizetype i = 0; i < width; ++i)
        value = value << 8 | quint8(m_bytes[m_at + i]);
    m_at += width;
    return value;
}

} // namespace IsoBoxes
