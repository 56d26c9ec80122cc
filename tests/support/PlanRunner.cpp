#include "PlanRunner.h"

#include "engine/PresetFormat.h"
#include "media/EncodeSteps.h"
#include "media/FFmpegLocator.h"
#include "media/StderrTail.h"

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
    return EncodePlanning::plan(request, paths, chunkSeconds, FFmpegLocator::overlayFontPath());
}

Outcome run(const EncodePlan& plan, const QString& proxyPath)
{
    StderrTail tail;
    // A fresh folder for the parts, as a run's private work folder is.
    if (plan.isChunked) {
        QDir(plan.chunkFolder).removeRecursively();
        QDir().mkpath(plan.chunkFolder);
    }
    QDir().mkpath(plan.outputFolder);
    for (const EncodeStep& step : plan.steps) {
        if (!EncodeSteps::run(step, tail, [](qint64) {}, nullptr))
            return {false, tail.text()};
    }
    const bool finished = EncodeSteps::join(plan, tail, nullptr) && EncodeSteps::putInPlace(plan, proxyPath, tail);
    if (finished && plan.isChunked)
        QDir(plan.chunkFolder).removeRecursively();
    return {finished, tail.text()};
}

Outcome encode(const QString& source, const ProbedMetadata& meta, QualityPreset preset, bool burnInEnabled,
               const QString& proxyPath, double chunkSeconds)
{
    return run(planFor(source, meta, preset, burnInEnabled, proxyPath, chunkSeconds), proxyPath);
}

} // namespace PlanRunner
