/*
 * Each maker fills JobEnd by position, in the order its members are declared, so reordering those
 * members or adding one between them changes what these lists set.
 */
#include "engine/JobEnd.h"

JobEnd JobEnd::done(const QString& proxyPath, LogLine log, const QStringList& notes)
{
    return {Outcome::done, std::nullopt, notes, proxyPath, std::move(log)};
}

JobEnd JobEnd::alreadyDone(const QString& proxyPath, const std::optional<QString>& madeDifferently)
{
    return {Outcome::alreadyDone, std::nullopt, {}, proxyPath, std::nullopt, madeDifferently};
}

JobEnd JobEnd::failed(const Failure& failure, std::optional<LogLine> log, const QStringList& notes)
{
    return {Outcome::failed, failure, notes, std::nullopt, std::move(log)};
}

JobEnd JobEnd::putBack()
{
    // keptParts stays 0 and keptFor empty unless set on the returned value.
    return {Outcome::putBack, std::nullopt, {}, std::nullopt, std::nullopt};
}

JobEnd JobEnd::waitsForClaim()
{
    return {Outcome::waitsForClaim, std::nullopt, {}, std::nullopt, std::nullopt};
}
