/*
 * Turns a source into a proxy in the calling thread, without a run around it. planFor() derives
 * the working paths and the checked plan, run() carries the plan out, and encode() chains the two.
 * The proxyPath given to run() has to be the one the plan was made for.
 */
#include "PlanRunner.h"

#include "engine/PresetFormat.h"
#include "media/EncodeSteps.h"
#include "media/FFmpegLocator.h"
#include "media/SeekCheck.h"

#include <QDir>
#include <QFileInfo>

namespace PlanRunner {

EncodePlan planFor(const QString& source, const ProbedMetadata& meta, QualityPreset preset, bool burnInEnabled,
                   const QString& proxyPath, double chunkSeconds)
{
    const QFileInfo proxy(proxyPath);
    // For /out/A.B.mov the temporary file is /out/.tmp_A.B.mov and the chunk folder
    // /out/.chunks_A.B, as only the last suffix is dropped.
    const PlanPaths paths{proxyPath, proxy.dir().filePath(".tmp_" + proxy.fileName()),
                          proxy.dir().filePath(".chunks_" + proxy.completeBaseName())};
    const EncodeRequest request{source, meta, proxyFormatFor(preset), burnInEnabled};
    return SeekCheck::checkedPlan(request, paths, chunkSeconds, FFmpegLocator::overlayFontPath(), nullptr);
}

Outcome run(const EncodePlan& plan, const QString& proxyPath)
{
    // A fresh folder for the parts, as a run's private work folder is.
    if (plan.isChunked) {
        QDir(plan.chunkFolder).removeRecursively();
        QDir().mkpath(plan.chunkFolder);
    }
    QDir().mkpath(plan.outputFolder);
    // The steps, the join and the move a job makes, without its claim, checks or log.
    for (qsizetype i = 0; i < plan.steps.size(); ++i) {
        // A failed step returns at once and leaves the chunk folder behind for a look; the next
        // run() of the plan clears it.
        if (const std::optional<Failure> failed = EncodeSteps::run(plan, i, [](double) {}, nullptr))
            return {false, failed->detail};
    }
    std::optional<Failure> failed = EncodeSteps::join(plan, nullptr);
    // Only a join that succeeded is moved to the proxy's path.
    if (!failed)
        failed = EncodeSteps::putInPlace(plan, proxyPath);
    // The parts go only once the proxy is in place.
    if (!failed && plan.isChunked)
        QDir(plan.chunkFolder).removeRecursively();
    return {!failed, failed ? failed->detail : QString()};
}

Outcome encode(const QString& source, const ProbedMetadata& meta, QualityPreset preset, bool burnInEnabled,
               const QString& proxyPath, double chunkSeconds)
{
    return run(planFor(source, meta, preset, burnInEnabled, proxyPath, chunkSeconds), proxyPath);
}

} // namespace PlanRunner
