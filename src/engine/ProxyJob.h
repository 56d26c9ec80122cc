#pragma once

#include "engine/JobStatus.h"
#include "media/FailureKind.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One source video file in the queue with its processing state. The engine's
// job list holds the only long-lived copies; everybody else works on copies.
struct ProxyJob {
    QUuid id;
    // Clean and absolute (AbsolutePath).
    QString sourcePath;
    JobStatus status = JobStatus::queued();
    double progress = 0.0;
    bool isSelected = true;
    bool burnInEnabled = true;
    std::optional<double> etaSeconds;
    std::optional<QString> errorDetail;
    // What kind of failure ended it, when one did.
    std::optional<FailureKind> failureKind;
    // What its user should know besides its status, such as a timecode that
    // could not be burned in.
    QStringList notes;
    // The proxy, once the job is done or found it made.
    std::optional<QString> proxyPath;
    // Found made otherwise than the run would make it: "Made at standard".
    std::optional<QString> madeDifferently;
    // Waits to be made again: its proxy is replaced once the new one is whole.
    bool replacesProxy = false;
    // Put back by a stop with this many finished parts kept for the next run,
    // parts of the proxy keptFor (KeptParts); they go with the job.
    qsizetype keptParts = 0;
    QString keptFor;
    // Queued while another process holds the claim on its proxy.
    bool waitsForClaim = false;

    // A fresh job for a source, as the queue creates it.
    static ProxyJob create(const QString& sourcePath);

    // The source's file name, as the queue shows it.
    QString sourceName() const;

    bool operator==(const ProxyJob&) const = default;
};
