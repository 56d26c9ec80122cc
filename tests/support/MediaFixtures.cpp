/*
 * Builds ffmpeg and ffprobe command lines, runs them to their end and turns the outcome into a
 * path, a text, a number or raw pixels. makeSource() lists the generated inputs first, then maps,
 * codecs and tags, and the output path last, because ffmpeg applies options to the file that
 * follows them. The helpers that start a tool go through runTool(), except decodeErrors(), which
 * needs the complaint itself. The bytes from two grayFrames() calls can be handed to
 * differingPixels().
 */
#include "MediaFixtures.h"

#include "media/FrameRate.h"
#include "media/FFmpegLocator.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

namespace MediaFixtures {

namespace {

QString lavfiSource(const QString& generator, const QString& options)
{
    // A filter's first option follows '=' and later ones ':'. So "testsrc2" becomes
    // "testsrc2=size=160x90:..." and "color=c=black" becomes "color=c=black:size=160x90:...".
    return generator + (generator.contains('=') ? ':' : '=') + options;
}

QStringList codecArguments(const QString& extension, const SourceRecipe& clip)
{
    if (extension == "mxf")
        return {"-c:v", "mpeg2video", "-c:a", "pcm_s16le"};
    QStringList arguments = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"};
    // One tag other than creation_time is enough, and the flag must be given only once, hence the
    // break.
    for (const auto& tag : clip.tags) {
        if (tag.first != "creation_time") {
            arguments << "-movflags" << "use_metadata_tags";
            break;
        }
    }
    return arguments;
}

} // namespace

QString makeSource(const QString& dir, const SourceRecipe& clip)
{
    const QString path = dir + '/' + clip.fileName;
    // 17 significant digits carry a double over exactly; the default of 6 would shorten a duration
    // such as 1.0010416.
    const QString duration = QString::number(clip.durationSeconds, 'g', 17);
    QStringList arguments = {"-v", "error", "-y"};
    QStringList maps;
    // Counts the -i inputs in the order they are added, so that each -map names its own: the
    // picture is 0 if there is one, and the tones follow.
    int input = 0;
    if (clip.hasVideo) {
        const QString options = QString("size=%1x%2:rate=%3:duration=%4")
                                    .arg(clip.size.width())
                                    .arg(clip.size.height())
                                    .arg(clip.rate, duration);
        QString picture = lavfiSource(clip.picture, options);
        // The %{n} is left alone by arg(), which replaces only numbered markers; drawtext expands
        // it to the frame number, from 0.
        if (clip.frameNumbersDrawn)
            picture += QString(",drawtext=fontfile='%1':text='%{n}':fontsize=h/4:fontcolor=white:box=1:"
                               "boxcolor=black:x=w/8:y=h*0.6")
                           .arg(FFmpegLocator::overlayFontPath());
        arguments << "-f" << "lavfi" << "-i" << picture;
        maps << "-map" << QString("%1:v").arg(input++);
    }
    for (int stream = 0; stream < clip.audioStreams; ++stream) {
        // Each stream gets its own pitch, so they can be told apart: 330, 440, 550 Hz and so on.
        // This arg() fills %1 only; the duration goes into %2 below.
        const QString tone = QString("sine=frequency=%1:sample_rate=48000:duration=%2").arg(330 + 110 * stream);
        arguments << "-f" << "lavfi" << "-i" << tone.arg(duration);
        maps << "-map" << QString("%1:a").arg(input++);
    }
    arguments << maps << codecArguments(QFileInfo(path).suffix().toLower(), clip);
    const std::optional<FrameRate> rate = FrameRate::parse(clip.rate);
    // A rate that does not parse gives 0 here, which leaves -g out and the interval to the
    // encoder.
    const qint64 keyframeInterval =
        clip.keyframeInterval > 0 ? clip.keyframeInterval : (rate ? rate->framesIn(1.0) : 0);
    if (clip.hasVideo && keyframeInterval > 0)
        arguments << "-g" << QString::number(keyframeInterval);
    if (!clip.timecode.isEmpty())
        arguments << "-timecode" << clip.timecode;
    for (const auto& tag : clip.tags)
        arguments << "-metadata" << tag.first + '=' + tag.second;
    if (!clip.container.isEmpty())
        arguments << "-f" << clip.container;
    // Without rotation one pass is enough. Otherwise the first pass writes an unturned file, and a
    // second one copies its streams unchanged while adding the tag.
    if (clip.rotation == 0) {
        arguments << path;
        return runTool("ffmpeg", arguments) ? path : QString();
    }
    // ffmpeg 5.1 writes the rotate tag as a display matrix only when copying streams.
    const QString unturned = dir + "/unturned_" + clip.fileName;
    arguments << unturned;
    if (!runTool("ffmpeg", arguments)
        || !runTool("ffmpeg", {"-v", "error", "-y", "-i", unturned, "-map", "0", "-c", "copy", "-metadata:s:v:0",
                               QString("rotate=%1").arg(clip.rotation), path}))
        return QString();
    QFile::remove(unturned);
    return path;
}

bool runTool(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    process.start(program, arguments);
    // There is no time limit, so a tool that hangs hangs the test. A program that cannot be
    // started also ends up here, because waitForFinished() then returns false.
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
    QStringList arguments = {"-v", "error"};
    // Without a stream choice ffprobe answers for every stream that has the entry, one value to a
    // line.
    if (!streams.isEmpty())
        arguments << "-select_streams" << streams;
    arguments << "-show_entries" << entries << "-of" << "default=nw=1:nk=1" << path;
    QByteArray output;
    if (!runTool("ffprobe", arguments, &output))
        return QString();
    return QString::fromUtf8(output).trimmed();
}

QString decodeErrors(const QString& path)
{
    QProcess process;
    // The null output decodes everything and keeps nothing. With "-v error" only real complaints
    // reach standard error, and these count even when ffmpeg exits with 0.
    process.start("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"});
    if (!process.waitForFinished(-1))
        return "ffmpeg did not finish";
    const QString complaint = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return "ffmpeg failed: " + complaint;
    return complaint;
}

qint64 videoFrameCount(const QString& path)
{
    QByteArray output;
    // Counting packets reads the file without decoding it, so damaged picture data does not show
    // here; decodeErrors() finds that.
    if (!runTool("ffprobe",
                 {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries", "stream=nb_read_packets",
                  "-of", "csv=p=0", path},
                 &output))
        return -1;
    bool ok = false;
    const qint64 count = output.trimmed().toLongLong(&ok);
    return ok ? count : -1;
}

QByteArray grayFrames(const QString& path, const QRect& region, const QList<int>& frameNumbers)
{
    // Frames 0 and 5 become eq(n\,0)+eq(n\,5), which is non-zero for exactly those two. The
    // escaped comma stays inside the expression. Frames come out in file order and once each,
    // whatever the order or repeats in the list.
    QStringList picks;
    for (const int number : frameNumbers)
        picks << QString("eq(n\\,%1)").arg(number);
    const QString filter = QString("select='%1',crop=%2:%3:%4:%5")
                               .arg(picks.join('+'))
                               .arg(region.width())
                               .arg(region.height())
                               .arg(region.x())
                               .arg(region.y());
    QByteArray output;
    // Passthrough keeps ffmpeg from filling the gaps between the picked frames with duplicates.
    // Gray is one byte per pixel, so each frame takes width times height bytes.
    if (!runTool("ffmpeg",
                 {"-v", "error", "-i", path, "-vf", filter, "-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt",
                  "gray", "-"},
                 &output))
        return QByteArray();
    return output;
}

qsizetype differingPixels(const QByteArray& first, const QByteArray& second, int threshold)
{
    qsizetype count = 0;
    // Stops at the end of the shorter image; surplus bytes are not counted, so compare the sizes
    // first where they may differ.
    for (qsizetype i = 0; i < first.size() && i < second.size(); ++i) {
        // Plain char may be signed: 127 and 128 would then differ by 255 instead of 1. A
        // difference equal to the threshold does not count.
        if (std::abs(static_cast<unsigned char>(first[i]) - static_cast<unsigned char>(second[i])) > threshold)
            ++count;
    }
    return count;
}

} // namespace MediaFixtures
