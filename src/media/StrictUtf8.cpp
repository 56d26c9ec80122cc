#include "media/StrictUtf8.h"

#include <QStringDecoder>

namespace StrictUtf8 {

std::optional<QString> decode(const QByteArray& bytes)
{
    // Stateless: a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace StrictUtf8
