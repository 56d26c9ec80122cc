/*
 * Writes and reads the tags that tie a proxy to its source. tagArguments puts the source's file
 * name, and optionally the settings, behind fixed prefixes into ffmpeg metadata arguments; inspect
 * asks ffprobe for the same two tags and strips the same prefixes again. Both directions share the
 * two prefix constants, so changing one makes files already tagged unrecognizable. Nothing is kept
 * between calls.
 */
#include "media/ProxyOrigin.h"

#include "media/FFmpegLocator.h"
#include "media/ProcessRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace ProxyOrigin {

namespace {

const QString prefix = u"Frameloom proxy of "_s;
const QString settingsPrefix = u"Frameloom settings: "_s;

std::optional<QString> madeWithOf(const QString& description)
{
    // A bare prefix names no settings and counts as no tag.
    if (!description.startsWith(settingsPrefix) || description.size() == settingsPrefix.size())
        return std::nullopt;
    return description.mid(settingsPrefix.size());
}

} // namespace

QStringList tagArguments(const QString& sourceFileName, const QString& madeWith)
{
    QStringList arguments{u"-metadata"_s, u"comment="_s + prefix + sourceFileName};
    // Without settings the description tag is left out rather than written as a bare prefix.
    if (!madeWith.isEmpty())
        arguments << u"-metadata"_s << u"description="_s + settingsPrefix + madeWith;
    return arguments;
}

std::optional<QString> fromComment(const QString& comment)
{
    if (!comment.startsWith(prefix) || comment.size() == prefix.size())
        return std::nullopt;
    return comment.mid(prefix.size());
}

Facts inspect(const QString& path, const StopToken* stop)
{
    // JSON keeps a name with line breaks or commas whole.
    const ToolRun run = ProcessRunner::run(FFmpegLocator::ffprobePath(),
                                           {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v"_s, u"-show_entries"_s,
                                            u"format=format_name:format_tags=comment,description:stream=codec_type"_s, u"-of"_s,
                                            u"json"_s, path},
                                           stop);
    // A failed run gives the default Facts: no proxy, no origin, no settings.
    if (!run.succeeded())
        return {};
    const QJsonObject answer = QJsonDocument::fromJson(run.stdoutText.toUtf8()).object();
    const QJsonObject format = answer.value(u"format"_s).toObject();
    Facts facts;
    // ffprobe names a demuxer by a comma-separated list, such as "mov,mp4,m4a", so whole entries
    // are compared.
    facts.isProxy = format.value(u"format_name"_s).toString().split(u',').contains(u"mp4"_s)
        && !answer.value(u"streams"_s).toArray().isEmpty();
    const QJsonObject tags = format.value(u"tags"_s).toObject();
    // A missing tag reads as an empty text, which lacks the prefix and so gives nothing.
    facts.origin = fromComment(tags.value(u"comment"_s).toString());
    facts.madeWith = madeWithOf(tags.value(u"description"_s).toString());
    return facts;
}

std::optional<QString> read(const QString& proxyPath, const StopToken* stop)
{
    return inspect(proxyPath, stop).origin;
}

} // namespace ProxyOrigin
