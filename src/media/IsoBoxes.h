#pragma once

#include <QByteArrayView>
#include <QList>

#include <optional>

// The boxes (atoms) of an ISO base media or QuickTime file as they lie in
// bytes already read: each a 32-bit size, a four-letter type and its body.
// Every size is checked against what holds it; nothing is trusted. Pure.
namespace IsoBoxes {

// A box type from its four letters, such as type("moov").
constexpr quint32 type(const char (&letters)[5])
{
    return quint32(quint8(letters[0])) << 24 | quint32(quint8(letters[1])) << 16 | quint32(quint8(letters[2])) << 8
        | quint32(quint8(letters[3]));
}

struct Box {
    quint32 type = 0;
    // What follows its header, within what holds it.
    QByteArrayView body;
};

// The boxes that fill bytes one after another; nothing when one's size is
// less than its header or runs past the end of bytes. A size of 0 (to the
// end) is taken only for the last one.
std::optional<QList<Box>> inside(QByteArrayView bytes);

// The first box of the type among those that fill bytes; nothing when there
// is none or the boxes do not fit.
std::optional<QByteArrayView> child(QByteArrayView bytes, quint32 boxType);

// Big-endian fields read one after another from a body. A read past the end
// gives 0 and leaves the reader failed for good.
class Fields {
public:
    explicit Fields(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    quint8 u8() { return quint8(take(1)); }
    quint16 u16() { return quint16(take(2)); }
    quint32 u32() { return quint32(take(4)); }
    quint64 u64() { return take(8); }
    void skip(qsizetype count);
    // Whether count more fields of the given width each are there to read.
    bool holds(quint64 count, qsizetype width) const;
    bool failed() const { return m_failed; }

private:
    quint64 take(qsizetype width);

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_failed = false;
};

} // namespace IsoBoxes
