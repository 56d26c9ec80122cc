#pragma once

#include "engine/JobEnd.h"
#include "engine/ManifestLog.h"
#include "engine/OutputLocations.h"
#include "engine/ProxyJob.h"
#include "engine/RepeatingCall.h"
#include "engine/WorkClaim.h"
#include "media/EncodePlan.h"
#include "media/Failure.h"
#include "media/ProbedMetadata.h"
#include "media/SourceIdentity.h"
#include "media/StopToken.h"
#include "media/VideoFrames.h"
#include "platform/WorkFolder.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

class RunContext;

// One job's work, as named steps, from its output names to its manifest line;
// the run only decides when each step runs. prepare() takes the outputs and
// their claim, looks at the source's kind, probes it and plans its encode;
// the plan's steps then run, each on a thread of its own, in any order and at
// once; finish() joins their parts, checks the proxy against its source,
// keeps its manifest line in the claim, moves it into place and logs it. A
// proxy that fails its checks never reaches the proxy's name: it is kept
// aside (FailedProxy) and its job fails.
// Every step blocks its thread and reports the job's changes to the engine.
class JobWork {
public:
    enum class Prepared {
        // The plan is made; its steps can run.
        encode,
        // Nothing is left to do for the job: skipped, failed, or put back after a stop.
        over,
        // Someone else works on its proxy now; try again later.
        claimHeld,
    };
    struct Preparation {
        Prepared state;
        // With encode.
        std::unique_ptr<JobWork> work;
        // With the others: how the job ended, for the run to make known (RunContext::conclude).
        std::optional<JobEnd> end;
        // The job's claim, held until its end is made known: whoever takes
        // the claim next finds its line in the log.
        WorkClaim claim;
    };

    // Whether the job shows that its source is being read while it is: when
    // the run waits for it. A job read ahead of a free encode stays queued
    // meanwhile, and goes through reading to encoding when it begins.
    enum class Reading { shown, quiet };

    // The copy's source and burn-in flag hold from here on, whatever the user toggles.
    static Preparation prepare(const ProxyJob& job, RunContext& run, Reading reading);

    ~JobWork();
    JobWork(const JobWork&) = delete;
    JobWork& operator=(const JobWork&) = delete;

    // Before the first step: the job is encoding from now on. False when it
    // is gone from the list meanwhile (or the engine is going away); it is
    // then put back rather than encoded.
    bool begin();

    QUuid id() const { return m_id; }
    const EncodePlan& plan() const { return m_plan; }

    // Runs step index of the plan; the first step that fails ends the
    // others and its failure becomes the job's. True when it succeeded.
    // onToolEnded: its ffmpeg has ended, and what is left is the check of its file.
    bool runStep(qsizetype index, const std::function<void(double share)>& onShare,
                 const std::function<void()>& onToolEnded);
    // The share of step index done so far, as part of the job's progress.
    void reportShare(qsizetype index, double share);
    // Ends the job's tools at once.
    void stopSteps() { m_stop.requestStop(); }

    // After the last step: true when the job is over, false when the run
    // stopped before the proxy was moved (the job then goes back to queued).
    bool finish();
    // Back to queued after a stop, with nothing partial left but its
    // finished chunks, kept for the next run (KeptParts).
    void putBack();

    std::optional<Failure> failure() const;

private:
    JobWork() = default;

    // The job's work, ready for its steps, or how the job ended before; then
    // claim holds the job's claim until that end is made known.
    static std::variant<std::unique_ptr<JobWork>, JobEnd> make(const ProxyJob& job, RunContext& run,
                                                               Reading reading, WorkClaim& claim);
    // Why the source, reached through a link another user planted, is not read.
    static std::optional<Failure> refusedLink(const QString& source);
    // How the job ends after its steps; nothing when the run stopped first.
    std::optional<JobEnd> endOfWork();
    JobEnd failedEnd(const Failure& failure) const;
    // The job's progress and time left, unless reported less than an interval ago.
    void reportWhenDue();
    // A put back end with the finished chunks kept, saying so.
    JobEnd withKeptParts(JobEnd end) const;


    // A plan of one step writes the finished file itself.
    bool isFinishedByItsStep() const;
    // The finish's steps, in their order.
    std::optional<Failure> joinParts();
    // The output's storage did not answer in time, or failed.
    std::optional<Failure> outputStorageFailure() const;
    // Parts of the old file and of the new one would make up the proxy, or
    // its storage failed meanwhile. Nothing when the run stopped first.
    std::optional<Failure> sourceChange() const;
    // The finished file given its source's permissions (ProxyAccess).
    std::optional<Failure> narrowedAccess() const;
    // What the finished file lacks of its source: length, or frames.
    std::optional<Failure> proxyShortfall() const;
    // The shortfall's failure once the finished file is kept aside, its detail saying where.
    Failure keptAside(const Failure& shortfall);
    // The manifest line of a proxy that passed its checks.
    QByteArray doneLine() const;
    // The line waits in the claim until it is in the log: a quit between the
    // move and the log leaves it there for the next run to finish.
    std::optional<Failure> keepPendingLine(const QByteArray& line);
    std::optional<Failure> place();

    RunContext* m_run = nullptr;
    QUuid m_id;
    QString m_source;
    OutputLocations m_out;
    QString m_finalPath;
    // Made again: the proxy at m_finalPath is replaced once this one is whole.
    bool m_replacesProxy = false;
    WorkClaim m_claim;
    // Every file of the job but the proxy; removed with the job.
    WorkFolder m_work;
    // The source as it was before it was probed.
    std::optional<SourceIdentity> m_identity;
    ProbedMetadata m_meta;
    bool m_readingShown = false;
    // What its user should know of the job, such as why the source's timecode is not burned in.
    QStringList m_notes;
    EncodePlan m_plan;
    // Read by the check of a plan's only step, before the finish: its threads are joined by then.
    VideoFrames::Summary m_finishedPicture;
    // What finished chunks are kept under (KeptParts); empty when the source's identity is not known.
    QByteArray m_keptBinding;
    // The steps whose parts an earlier stop kept; they are not run again.
    QList<bool> m_stepTaken;
    qint64 m_takenFrames = 0;
    // Left the list before it began: nothing is kept for it.
    bool m_isGone = false;
    // Its output's storage stopped answering: nothing more is asked of it.
    bool m_outputUnanswered = false;
    // Ends this job's tools, when a step fails or the run stops.
    StopToken m_stop;

    mutable std::mutex m_mutex;
    std::optional<Failure> m_failure;
    QList<double> m_sharesDone;
    // The steps whose files are finished and checked.
    QList<bool> m_stepFinished;
    QElapsedTimer m_sinceFirstStep;
    QElapsedTimer m_sinceReport;
    // From the job's beginning to its finish: its progress goes on being
    // reported while its tools print nothing (a long sound pass, a slow
    // disk), so that whoever watches it sees it alive. Stopped before the
    // job's end is made known, so no late report follows it.
    std::unique_ptr<RepeatingCall> m_reporting;
};
