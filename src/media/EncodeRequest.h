#pragma once

#include "media/EncoderArguments.h"
#include "media/ProbedMetadata.h"
#include "media/ProxyFormat.h"

#include <QString>

#include <functional>
#include <optional>

// One source to encode into a proxy, with what the probe found out about it.
struct EncodeRequest {
    QString sourcePath;
    ProbedMetadata meta;
    ProxyFormat format;
    bool burnInEnabled;

    // What an encoder run of this source needs, its counters starting at srcTC and elapsedTC.
    EncoderArguments::EncodeInput encodeInput(const QString& srcTC, const QString& elapsedTC) const;
};

// Receives progress (0 to 1) and the remaining seconds, when known, on the
// tool's reader thread while an encode runs.
using ProgressSink = std::function<void(double progress, std::optional<double> etaSeconds)>;
