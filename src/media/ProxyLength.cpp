#include "media/ProxyLength.h"

#include "media/FFmpegLocator.h"
#include "media/ProcessRunner.h"

using namespace Qt::Literals::StringLiterals;

namespace ProxyLength {

namespace {

// The length of the file's picture stream; nothing when it cannot be read.
std::optional<double> seconds(const QString& path, const StopToken* stop)
{
    const ToolRun run = ProcessRunner::run(FFmpegLocator::ffprobePath(),
                                           {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                                            u"stream=duration"_s, u"-of"_s, u"default=nw=1:nk=1"_s, path},
                                           stop);
    bool ok = false;
    const double length = run.stdoutText.trimmed().toDouble(&ok);
    if (!run.succeeded() || !ok)
        return std::nullopt;
    return length;
}

} // namespace

double declaredSeconds(const ProbedMetadata& source)
{
    return source.videoDuration > 0.0 ? source.videoDuration : source.duration;
}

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
