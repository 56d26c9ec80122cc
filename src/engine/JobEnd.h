#pragma once

#include "engine/OutputLocations.h"
#include "media/Failure.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// How one job of a run came out, as one value: what its status becomes, why
// it failed, what its user should know besides, where its proxy is, and the
// line it adds to the manifest. The job's work makes it where that work
// ends; the run applies it in one place, so that the status, the detail, the
// notes and the manifest always tell the same story.
struct JobEnd {
    enum class Outcome {
        // Its proxy is made, checked and in place.
        done,
        // A proxy of this source was there already.
        alreadyDone,
        failed,
        // Stopped before its proxy was in place: queued again, nothing of it left.
        putBack,
        // Another process works on its proxy: queued, taken again later.
        waitsForClaim,
    };

    // The manifest line an end adds, and where.
    struct LogLine {
        OutputLocations out;
        QString source;
        QByteArray line;
    };

    Outcome outcome;
    // With failed.
    std::optional<Failure> failure;
    // What the user should know of a job that ended well or not: a timecode
    // that could not be burned in, a line the manifest misses.
    QStringList notes;
    std::optional<QString> proxyPath;
    // None for a skip, a put back, a wait, and a failure before the source was read.
    std::optional<LogLine> log;
    // With alreadyDone: how the proxy there was made otherwise than this
    // run would make it ("Made at standard").
    std::optional<QString> madeDifferently = std::nullopt;
    // With putBack: how many finished parts are kept for the next run, and
    // the proxy they are parts of.
    qsizetype keptParts = 0;
    QString keptFor = QString();

    static JobEnd done(const QString& proxyPath, LogLine log, const QStringList& notes);
    static JobEnd alreadyDone(const QString& proxyPath, const std::optional<QString>& madeDifferently = std::nullopt);
    static JobEnd failed(const Failure& failure, std::optional<LogLine> log = std::nullopt,
                         const QStringList& notes = {});
    static JobEnd putBack();
    static JobEnd waitsForClaim();
};
