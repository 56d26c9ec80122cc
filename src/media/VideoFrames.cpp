#include "media/VideoFrames.h"

#include "media/FFmpegLocator.h"
#include "media/FrameRate.h"
#include "media/ProcessRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace VideoFrames {

namespace {

double seconds(const QJsonValue& value)
{
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

// What the container says of the first video stream: its stated frame count
// (0 when it states none), whether its rates agree, and where it starts.
struct StreamHeader {
    qint64 statedFrames = 0;
    bool ratesAgree = false;
    double start = 0.0;
    double containerStart = 0.0;
};

StreamHeader readHeader(const QString& path, const StopToken* stop)
{
    const ToolRun run = ProcessRunner::run(
        FFmpegLocator::ffprobePath(),
        {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
         u"stream=nb_frames,r_frame_rate,avg_frame_rate,start_time:format=start_time"_s, u"-of"_s, u"json"_s, path},
        stop);
    StreamHeader header;
    if (!run.succeeded())
        return header;
    const QJsonObject root = QJsonDocument::fromJson(run.stdoutText.toUtf8()).object();
    const QJsonObject stream = root.value(u"streams"_s).toArray().first().toObject();
    header.statedFrames = stream.value(u"nb_frames"_s).toString().toLongLong();
    header.ratesAgree = stream.value(u"r_frame_rate"_s) == stream.value(u"avg_frame_rate"_s);
    header.start = seconds(stream.value(u"start_time"_s));
    header.containerStart = seconds(root.value(u"format"_s).toObject().value(u"start_time"_s));
    return header;
}

QList<double> packetTimes(const QString& path, double containerStart, const StopToken* stop)
{
    const ToolRun run = ProcessRunner::run(FFmpegLocator::ffprobePath(),
                                           {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                                            u"packet=pts_time"_s, u"-of"_s, u"csv=p=0"_s, path},
                                           stop);
    QList<double> times;
    if (!run.succeeded())
        return times;
    for (const QStringView line : QStringView(run.stdoutText).split(u'\n', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double time = line.trimmed().toDouble(&ok);
        if (ok && std::isfinite(time))
            times.append(time - containerStart);
    }
    return times;
}

} // namespace

Frames read(const QString& path, const QString& rateText, const StopToken* stop)
{
    const StreamHeader header = readHeader(path, stop);
    Frames frames;
    if (header.statedFrames > 0 && header.ratesAgree && FrameRate::parse(rateText)) {
        frames.count = header.statedFrames;
        frames.start = header.start - header.containerStart;
        return frames;
    }
    // Packets come in decoding order; frames are shown in time order.
    frames.times = packetTimes(path, header.containerStart, stop);
    std::sort(frames.times.begin(), frames.times.end());
    frames.count = frames.times.size();
    frames.start = frames.times.isEmpty() ? 0.0 : frames.times.first();
    return frames;
}

qint64 count(const QString& path, const StopToken* stop)
{
    const ToolRun run = ProcessRunner::run(FFmpegLocator::ffprobePath(),
                                           {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-count_packets"_s,
                                            u"-show_entries"_s, u"stream=nb_read_packets"_s, u"-of"_s, u"csv=p=0"_s,
                                            path},
                                           stop);
    if (!run.succeeded())
        return 0;
    bool ok = false;
    const qint64 frames = run.stdoutText.trimmed().toLongLong(&ok);
    return ok ? frames : 0;
}

} // namespace VideoFrames
