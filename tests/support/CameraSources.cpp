#include "CameraSources.h"

#include "MediaFixtures.h"

#include "media/FFmpegLocator.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

using MediaFixtures::runTool;

namespace CameraSources {

namespace {

// A moving test picture with its frame number drawn large, so that every
// frame differs clearly from its neighbours at any rate.
QStringList lavfiPicture(const QString& rate, double seconds, const QString& after = QString())
{
    const QString number = QString(",drawtext=fontfile='%1':text='%{n}':fontsize=44:fontcolor=white:box=1:"
                                   "boxcolor=black:x=8:y=20")
                               .arg(FFmpegLocator::overlayFontPath());
    return {"-f", "lavfi", "-i",
            QString("testsrc2=size=160x90:rate=%1:duration=%2%3%4").arg(rate).arg(seconds).arg(number, after)};
}

QStringList quiet(const QStringList& arguments)
{
    return QStringList{"-v", "error", "-y"} + arguments;
}

// As a phone records: jittered frame intervals about 1/30 s apart, in a
// 1/90000 time base, with B-frames.
bool makeVariableRate(double seconds, int keyframeInterval, const QString& path)
{
    const QString jitteredTimes = ",settb=1/90000,setpts='(N+floor(N/3)*0.4+0.3*sin(N))/30/TB'";
    return runTool("ffmpeg", quiet(lavfiPicture("30", seconds, jitteredTimes) + QStringList{
                                       "-fps_mode", "passthrough", "-enc_time_base", "1/90000",
                                       "-video_track_timescale", "90000", "-c:v", "libx264", "-preset",
                                       "ultrafast", "-bf", "2", "-g", QString::number(keyframeInterval), path}));
}

} // namespace

bool make(const QString& kind, const QString& path)
{
    if (kind == "h264 open GOP, keyframe one after a boundary")
        // 2 s at 29.97 is 60 frames: the keyframes at 61 and 122 come one frame
        // after each boundary, and the frames just before them are their leading frames.
        return runTool("ffmpeg", quiet(lavfiPicture("30000/1001", 7) + QStringList{
                                           "-c:v", "libx264", "-bf", "3", "-x264-params",
                                           "open-gop=1:keyint=1000:scenecut=0", "-force_key_frames",
                                           "expr:eq(n,61)+eq(n,122)+eq(n,185)", path}));
    if (kind == "h264 intra refresh")
        // As some cameras, drones and streaming encoders write: an IDR frame
        // only at the start, then a recovery point every second, from which a
        // decoder rebuilds the picture over the frames that follow.
        return runTool("ffmpeg", quiet(lavfiPicture("30000/1001", 7) + QStringList{
                                           "-c:v", "libx264", "-preset", "ultrafast", "-x264-params",
                                           "intra-refresh=1:keyint=30", path}));
    if (kind == "hevc x265 defaults, 23.976")
        return runTool("ffmpeg", quiet(lavfiPicture("24000/1001", 12) + QStringList{
                                           "-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-x265-params",
                                           "log-level=error", path}));
    if (kind == "mpeg-2 long GOP in MOV" || kind == "mpeg-2 long GOP in MXF")
        return runTool("ffmpeg", quiet(lavfiPicture("30000/1001", 7) + QStringList{
                                           "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-q:v", "4", path}));
    if (kind == "vfr phone file, turned") {
        // ffmpeg 5.1 writes the rotate tag as a display matrix only when copying streams.
        const QString unturned = path + ".unturned.mp4";
        return makeVariableRate(7, 25, unturned)
            && runTool("ffmpeg", quiet({"-i", unturned, "-c", "copy", "-metadata:s:v:0", "rotate=90", path}));
    }
    if (kind == "vfr with an edit list") {
        // A cut without re-encoding keeps the packets from the keyframe before
        // the cut; the edit list drops them.
        const QString whole = path + ".whole.mp4";
        return makeVariableRate(8, 40, whole)
            && runTool("ffmpeg", quiet({"-ss", "0.9", "-i", whole, "-c", "copy", path}));
    }
    if (kind == "closed GOP 59.94")
        return runTool("ffmpeg", quiet(lavfiPicture("60000/1001", 5) + QStringList{
                                           "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", path}));
    if (kind == "intra 29.97")
        return runTool("ffmpeg", quiet(lavfiPicture("30000/1001", 5) + QStringList{
                                           "-c:v", "libx264", "-preset", "ultrafast", "-g", "1", path}));
    return false;
}

bool makeFlashAndBeep(const QString& path, double soundLate, double streamStart, const QString& audioCodec)
{
    const double pictureDelay = std::max(0.0, -soundLate);
    const double soundDelay = std::max(0.0, soundLate);
    const QString flash =
        QString(",geq=lum='if(between(mod(T+%1\\,2)\\,1\\,1.1)\\,235\\,lum(X\\,Y))':cb='cb(X,Y)':cr='cr(X,Y)',"
                "setpts=PTS+%1/TB")
            .arg(pictureDelay);
    const QString beep = QString("sine=f=1000:sample_rate=48000:duration=6,"
                                 "volume='if(between(mod(t+%1,2),1,1.1),1,0)':eval=frame,asetpts=PTS+%1/TB")
                             .arg(soundDelay);
    return runTool("ffmpeg", quiet(lavfiPicture("30000/1001", 6, flash)
                                   + QStringList{"-f", "lavfi", "-i", beep, "-map", "0:v", "-map", "1:a", "-c:v",
                                                 "libx264", "-preset", "ultrafast", "-bf", "2", "-g", "30", "-c:a",
                                                 audioCodec, "-copyts", "-output_ts_offset",
                                                 QString::number(streamStart), path}));
}

QList<double> onsets(const QString& path, bool ofSound)
{
    QByteArray errors;
    QProcess process;
    const QStringList arguments =
        ofSound ? QStringList{"-hide_banner", "-copyts", "-i", path, "-map", "0:a:0", "-af",
                              "silencedetect=n=-30dB:d=0.05", "-f", "null", "-"}
                : QStringList{"-hide_banner", "-copyts", "-i", path, "-map", "0:v:0", "-vf",
                              "signalstats,metadata=print:key=lavfi.signalstats.YAVG", "-f", "null", "-"};
    process.start("ffmpeg", arguments);
    process.waitForFinished(60000);
    const QString log = QString::fromUtf8(process.readAllStandardError());
    QList<double> times;
    if (ofSound) {
        static const QRegularExpression end("silence_end: ([0-9.]+)");
        for (auto match = end.globalMatch(log); match.hasNext();)
            times.append(match.next().captured(1).toDouble());
        return times;
    }
    static const QRegularExpression frame("pts_time:([0-9.]+)\\s*\\n[^\\n]*YAVG=([0-9.]+)");
    bool wasBright = false;
    for (auto match = frame.globalMatch(log); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const bool bright = found.captured(2).toDouble() > 200;
        if (bright && !wasBright)
            times.append(found.captured(1).toDouble());
        wasBright = bright;
    }
    return times;
}

} // namespace CameraSources
