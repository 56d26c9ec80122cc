#include "CsvReader.h"

namespace CsvReader {

namespace {

bool isLineEnd(const QByteArray& text, qsizetype at)
{
    return text.at(at) == '\n' || (text.at(at) == '\r' && at + 1 < text.size() && text.at(at + 1) == '\n');
}

// The field whose opening quote is at position at; at is left after its
// closing quote. Nothing when it never closes.
std::optional<QByteArray> quotedField(const QByteArray& text, qsizetype& at)
{
    QByteArray value;
    for (++at; at < text.size(); ++at) {
        if (text.at(at) != '"') {
            value.append(text.at(at));
        } else if (at + 1 < text.size() && text.at(at + 1) == '"') {
            value.append('"');
            ++at;
        } else {
            ++at;
            return value;
        }
    }
    return std::nullopt;
}

// The unquoted field from position at; at is left at the comma or line end
// after it, or at the end of text. Nothing when it holds a double quote.
std::optional<QByteArray> plainField(const QByteArray& text, qsizetype& at)
{
    const qsizetype start = at;
    for (; at < text.size() && text.at(at) != ',' && !isLineEnd(text, at); ++at) {
        if (text.at(at) == '"')
            return std::nullopt;
    }
    return text.mid(start, at - start);
}

std::optional<QByteArray> field(const QByteArray& text, qsizetype& at)
{
    return at < text.size() && text.at(at) == '"' ? quotedField(text, at) : plainField(text, at);
}

} // namespace

std::optional<QList<QStringList>> records(const QByteArray& text)
{
    QList<QStringList> all;
    qsizetype at = 0;
    while (at < text.size()) {
        QStringList record;
        for (;;) {
            const std::optional<QByteArray> value = field(text, at);
            if (!value)
                return std::nullopt;
            record.append(QString::fromUtf8(*value));
            if (at == text.size() || text.at(at) != ',')
                break;
            ++at;
        }
        if (at < text.size()) {
            if (!isLineEnd(text, at))
                return std::nullopt;
            at += text.at(at) == '\r' ? 2 : 1;
        }
        all.append(record);
    }
    return all;
}

} // namespace CsvReader
