#include "media/ProxyOrigin.h"

#include "media/FFmpegLocator.h"
#include "media/ProcessRunner.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace ProxyOrigin {

namespace {

const QString prefix = u"Frameloom proxy of "_s;

} // namespace

QStringList tagArguments(const QString& sourceFileName)
{
    return {u"-metadata"_s, u"comment="_s + prefix + sourceFileName};
}

std::optional<QString> fromComment(const QString& comment)
{
    if (!comment.startsWith(prefix) || comment.size() == prefix.size())
        return std::nullopt;
    return comment.mid(prefix.size());
}

std::optional<QString> read(const QString& proxyPath, const StopToken* stop)
{
    // JSON keeps a name with line breaks or commas whole.
    const ToolRun run = ProcessRunner::run(
        FFmpegLocator::ffprobePath(),
        {u"-v"_s, u"error"_s, u"-show_entries"_s, u"format_tags=comment"_s, u"-of"_s, u"json"_s, proxyPath}, stop);
    if (!run.succeeded())
        return std::nullopt;
    const QJsonObject tags = QJsonDocument::fromJson(run.stdoutText.toUtf8())
                                 .object()
                                 .value(u"format"_s)
                                 .toObject()
                                 .value(u"tags"_s)
                                 .toObject();
    return fromComment(tags.value(u"comment"_s).toString());
}

} // namespace ProxyOrigin
