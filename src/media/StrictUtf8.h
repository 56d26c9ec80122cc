#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Text from tools is UTF-8; bytes that are not valid UTF-8 as a whole give
// nothing rather than text with replacement characters.
namespace StrictUtf8 {

std::optional<QString> decode(const QByteArray& bytes);

} // namespace StrictUtf8
