#pragma once

#include "engine/QualityPreset.h"
#include "media/EncodeRequest.h"
#include "media/ProbedMetadata.h"
#include "media/SourceIdentity.h"

#include <QString>

#include <optional>

// What a proxy of the probed source is made with: the preset's format,
// its rates kept within the source's own (all its streams together, from
// its size and length), the burn-in, the origin tag, the settings tag and
// the threads of each encode (0: ffmpeg's own choice, every core). Pure.
EncodeRequest proxyRequestFor(const QString& source, const ProbedMetadata& probed,
                              const std::optional<SourceIdentity>& identity, QualityPreset preset, bool burnInEnabled,
                              bool sharedTarget, int threadsPerEncode);
