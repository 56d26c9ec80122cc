#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

class StopToken;

// The manifest line a claim file holds while its proxy is on its way into
// place (WorkClaim). Whoever may work in the output folder may write claim
// files, so nothing a claim file holds is ever copied into the log: it only
// tells that a holder moved its proxy into place and was cut short before it
// logged it. The line logged then is made anew from the source, as the
// holder made it; the pending line lends it only the moment it was made, so
// a line the holder did log is not logged twice.
namespace PendingLine {

// What is read of a claim file at most: more than any line of the log.
constexpr qsizetype longest = 64 * 1024;

// When content is one line of the log for sourceName and its proxy
// proxyName with the status done, as this program writes it (one line feed,
// at its end), the moment it was made; else nothing.
std::optional<QDateTime> madeAt(const QByteArray& content, const QString& sourceName, const QString& proxyName);

// The done line for source and its proxy proxyName made at madeAt, from the
// source read anew; nothing when it cannot be read now.
std::optional<QByteArray> remade(const QString& source, const QString& proxyName, const QDateTime& madeAt,
                                 const StopToken* stop);

} // namespace PendingLine
