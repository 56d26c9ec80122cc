#include "media/ProxyLength.h"

#include "media/FFmpegLocator.h"
#include "media/ProcessRunner.h"

using namespace Qt::Literals::StringLiterals;

namespace ProxyLength {

namespace {

// The file's length, from its container; nothing when it cannot be read.
std::optional<double> seconds(const QString& path, const StopToken* stop)
{
    const ToolRun run = ProcessRunner::run(
        FFmpegLocator::ffprobePath(),
        {u"-v"_s, u"error"_s, u"-show_entries"_s, u"format=duration"_s, u"-of"_s, u"default=nw=1:nk=1"_s, path}, stop);
    bool ok = false;
    const double length = run.stdoutText.trimmed().toDouble(&ok);
    if (!run.succeeded() || !ok)
        return std::nullopt;
    return length;
}

} // namespace

std::optional<double> missingSeconds(const QString& path, double declaredSeconds, const StopToken* stop)
{
    if (declaredSeconds <= 0.0)
        return std::nullopt;
    const std::optional<double> length = seconds(path, stop);
    if (!length || declaredSeconds - *length <= toleratedSeconds)
        return std::nullopt;
    return declaredSeconds - *length;
}

} // namespace ProxyLength
