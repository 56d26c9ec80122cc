#pragma once

#include "engine/QualityPreset.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the benchmarks share: their sources, the plain ffmpeg runs they are
// measured against, and the program's own run over a queue.
namespace BenchRuns {

constexpr QualityPreset preset = QualityPreset::standard;

// A 1920x1080 source at 30000/1001 with two audio streams and a timecode,
// made in folder under this name unless it is there already.
QString makeSource(const QString& folder, const QString& name, double sourceSeconds);

// The program's own graph and arguments for each source, nothing around
// them, writing into outFolder.
QList<QStringList> plainArguments(const QStringList& sources, const QString& outFolder);
// Runs ffmpeg with each argument list, one after another.
void runPlain(const QList<QStringList>& argumentLists);

// The program's run over a queue of the sources, as the window starts it;
// every job must end done.
void programRun(const QStringList& sources);

double secondsOf(const std::function<void()>& work);
// The middle value, or the mean of the two in the middle.
double median(QList<double> values);
// The peak resident memory of this process so far, in MiB.
double peakMemoryMiB();

} // namespace BenchRuns
