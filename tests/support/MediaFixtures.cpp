#include "MediaFixtures.h"

#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

namespace MediaFixtures {

namespace {

QString lavfiSource(const QString& generator, const QString& options)
{
    return generator + (generator.contains(QLatin1Char('=')) ? QLatin1Char(':') : QLatin1Char('=')) + options;
}

QStringList codecArguments(const QString& extension, const SourceSpec& spec)
{
    if (extension == QLatin1String("mxf"))
        return {QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")};
    QStringList arguments = {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                             QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                             QStringLiteral("-c:a"), QStringLiteral("aac")};
    for (const auto& tag : spec.tags) {
        if (tag.first != QLatin1String("creation_time")) {
            arguments << QStringLiteral("-movflags") << QStringLiteral("use_metadata_tags");
            break;
        }
    }
    return arguments;
}

} // namespace

QString makeSource(const QString& dir, const SourceSpec& spec)
{
    const QString path = dir + QLatin1Char('/') + spec.fileName;
    const QString duration = QString::number(spec.durationSeconds, 'g', 17);
    QStringList arguments = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    QStringList maps;
    int input = 0;
    if (spec.hasVideo) {
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << lavfiSource(spec.picture, QStringLiteral("size=%1x%2:rate=%3:duration=%4")
                                                   .arg(spec.size.width())
                                                   .arg(spec.size.height())
                                                   .arg(spec.rate, duration));
        maps << QStringLiteral("-map") << QStringLiteral("%1:v").arg(input++);
    }
    for (int stream = 0; stream < spec.audioStreams; ++stream) {
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2").arg(330 + 110 * stream).arg(duration);
        maps << QStringLiteral("-map") << QStringLiteral("%1:a").arg(input++);
    }
    arguments << maps << codecArguments(QFileInfo(path).suffix().toLower(), spec);
    if (!spec.timecode.isEmpty())
        arguments << QStringLiteral("-timecode") << spec.timecode;
    for (const auto& tag : spec.tags)
        arguments << QStringLiteral("-metadata") << tag.first + QLatin1Char('=') + tag.second;
    if (!spec.container.isEmpty())
        arguments << QStringLiteral("-f") << spec.container;
    arguments << path;
    return runTool(QStringLiteral("ffmpeg"), arguments) ? path : QString();
}

bool runTool(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

QString probeEntry(const QString& path, const QString& entries, const QString& streams)
{
    QStringList arguments = {QStringLiteral("-v"), QStringLiteral("error")};
    if (!streams.isEmpty())
        arguments << QStringLiteral("-select_streams") << streams;
    arguments << QStringLiteral("-show_entries") << entries << QStringLiteral("-of")
              << QStringLiteral("default=nw=1:nk=1") << path;
    QByteArray output;
    if (!runTool(QStringLiteral("ffprobe"), arguments, &output))
        return QString();
    return QString::fromUtf8(output).trimmed();
}

qint64 videoFrameCount(const QString& path)
{
    QByteArray output;
    if (!runTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                  QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                  QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
                 &output))
        return -1;
    bool ok = false;
    const qint64 count = output.trimmed().toLongLong(&ok);
    return ok ? count : -1;
}

QByteArray grayFrames(const QString& path, const QRect& region, const QList<int>& frameNumbers)
{
    QStringList picks;
    for (const int number : frameNumbers)
        picks << QStringLiteral("eq(n\\,%1)").arg(number);
    const QString filter = QStringLiteral("select='%1',crop=%2:%3:%4:%5")
                               .arg(picks.join(QLatin1Char('+')))
                               .arg(region.width())
                               .arg(region.height())
                               .arg(region.x())
                               .arg(region.y());
    QByteArray output;
    if (!runTool(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-vf"), filter,
                  QStringLiteral("-vsync"), QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-")},
                 &output))
        return QByteArray();
    return output;
}

qsizetype differingPixels(const QByteArray& first, const QByteArray& second, int threshold)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < first.size() && i < second.size(); ++i) {
        if (std::abs(static_cast<unsigned char>(first[i]) - static_cast<unsigned char>(second[i])) > threshold)
            ++count;
    }
    return count;
}

} // namespace MediaFixtures
