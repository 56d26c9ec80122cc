#include "PlanRunner.h"

#include "engine/JobWork.h"
#include "engine/PresetFormat.h"
#include "media/FFmpegLocator.h"
#include "media/SeekCheck.h"

#include <QDir>
#include <QFileInfo>

namespace PlanRunner {

EncodePlan planFor(const QString& source, const ProbedMetadata& meta, QualityPreset preset, bool burnInEnabled,
                   const QString& proxyPath, double chunkSeconds)
{
    const QFileInfo proxy(proxyPath);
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
    const std::unique_ptr<JobWork> work = JobWork::outsideRun(plan, proxyPath);
    for (qsizetype index = 0; index < plan.steps.size(); ++index) {
        if (!work->runStep(index, [](qint64) {}))
            return {false, work->failure().value_or(Failure()).detail};
    }
    const bool finished = work->finishOutsideRun();
    if (finished && plan.isChunked)
        QDir(plan.chunkFolder).removeRecursively();
    return {finished, work->failure().value_or(Failure()).detail};
}

Outcome encode(const QString& source, const ProbedMetadata& meta, QualityPreset preset, bool burnInEnabled,
               const QString& proxyPath, double chunkSeconds)
{
    return run(planFor(source, meta, preset, burnInEnabled, proxyPath, chunkSeconds), proxyPath);
}

} // namespace PlanRunner
