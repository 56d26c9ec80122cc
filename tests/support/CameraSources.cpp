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
    // QString::arg replaces only a % followed by a digit, so drawtext's own %{n}, the frame
    // number, passes through untouched.
    const QString number = QString(",drawtext=fontfile='%1':text='%{n}':fontsize=44:fontcolor=white:box=1:"
                                   "boxcolor=black:x=8:y=20")
                               .arg(FFmpegLocator::overlayFontPath());
    // The filters in after run last, on the picture that already carries its number; a flash made
    // there covers the number too.
    return {"-f", "lavfi", "-i",
            QString("testsrc2=size=160x90:rate=%1:duration=%2%3%4").arg(rate).arg(seconds).arg(number, after)};
}

QStringList quiet(const QStringList& arguments)
{
    // With -y ffmpeg overwrites an existing output instead of asking.
    return QStringList{"-v", "error", "-y"} + arguments;
}

// As a phone records: jittered frame intervals about 1/30 s apart, in a
// 1/90000 time base, with B-frames.
bool makeVariableRate(double seconds, int keyframeInterval, const QString& path)
{
    // settb stands first because setpts divides by TB, the time base then in force. Frames 0 to 3
    // fall at about 0, 0.042, 0.076 and 0.115 s: every third frame adds a delay of 0.4 of a frame,
    // and the sine changes a step by less than 0.3 of one, so the times still rise from frame to
    // frame.
    const QString jitteredTimes = ",settb=1/90000,setpts='(N+floor(N/3)*0.4+0.3*sin(N))/30/TB'";
    // passthrough keeps each frame with its own time, and the same fine time base in encoder and
    // track keeps the jitter from being rounded away.
    return runTool("ffmpeg", quiet(lavfiPicture("30", seconds, jitteredTimes) + QStringList{
                                       "-fps_mode", "passthrough", "-enc_time_base", "1/90000",
                                       "-video_track_timescale", "90000", "-c:v", "libx264", "-preset",
                                       "ultrafast", "-bf", "2", "-g", QString::number(keyframeInterval), path}));
}

struct PhoneClip {
    QString rate;
    // The track's own timescale: 600 on iPhones, 90000 on many Android phones.
    int timescale;
    QString codec;
    // Every frame at this place in a run of 53 is dropped, as a phone under load does.
    bool dropsFrames;
};

// As a phone records a short clip with sound: frame times jittered by a fifth
// of a frame on the track's timescale, B-frames, AAC at 44.1 kHz, under the
// length of one chunk. Frames keep the numbers drawn on them when some are
// dropped.
bool makePhoneClip(const PhoneClip& clip, double seconds, const QString& path)
{
    const QString timeBase = QString("1/%1").arg(clip.timescale);
    QString times = QString(",settb=%1,setpts='(N+0.2*sin(N))/(%2)/TB'").arg(timeBase, clip.rate);
    if (clip.dropsFrames)
        times += ",select='not(eq(mod(n\\,53)\\,52))'";
    const QString sound = QString("sine=f=440:sample_rate=44100:duration=%1").arg(seconds);
    QStringList encoder = {"-c:v", clip.codec, "-preset", "ultrafast", "-bf", "2", "-g", "60"};
    if (clip.codec == "libx265")
        encoder = {"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=error:bframes=2:keyint=60"};
    return runTool("ffmpeg", quiet(lavfiPicture(clip.rate, seconds, times)
                                   + QStringList{"-f", "lavfi", "-i", sound, "-map", "0:v", "-map", "1:a",
                                                 "-fps_mode", "passthrough", "-enc_time_base", timeBase,
                                                 "-video_track_timescale", QString::number(clip.timescale)}
                                   + encoder + QStringList{"-c:a", "aac", path}));
}

// A phone clip with another video stream written before its picture.
bool makeWithVideoBefore(const QStringList& otherStream, const QString& path)
{
    const QString picture = path + ".picture.mov";
    const QString other = path + ".other.mov";
    return makePhoneClip({"30", 600, "libx264", false}, 6, picture)
        && runTool("ffmpeg", quiet(otherStream + QStringList{other}))
        && runTool("ffmpeg", quiet({"-i", other, "-i", picture, "-map", "0:v", "-map", "1:v", "-map", "1:a", "-c",
                                    "copy", path}));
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
    if (kind == "iphone clip with sound, 1/600")
        return makePhoneClip({"30", 600, "libx264", false}, 6, path);
    if (kind == "android clip with sound, dropped frames, 1/90000")
        return makePhoneClip({"30", 90000, "libx264", true}, 6, path);
    if (kind == "hevc phone clip with sound, 1/600")
        return makePhoneClip({"30", 600, "libx265", false}, 6, path);
    if (kind == "60 fps phone clip with sound, 1/600")
        return makePhoneClip({"60", 600, "libx264", false}, 3, path);
    if (kind == "one-frame thumbnail before the picture")
        return makeWithVideoBefore({"-f", "lavfi", "-i", "color=c=red:size=160x120", "-frames:v", "1", "-c:v",
                                    "mjpeg"},
                                   path);
    if (kind == "small preview track before the picture")
        return makeWithVideoBefore({"-f", "lavfi", "-i", "mandelbrot=size=64x36:rate=30", "-t", "6", "-c:v",
                                    "libx264", "-preset", "ultrafast"},
                                   path);
    if (kind == "still picture track before the picture, in mkv")
        // Matroska keeps a picture file's single frame as a track of its own,
        // with a frame rate but no length but in a tag.
        return makeWithVideoBefore({"-f", "lavfi", "-i", "color=c=blue:size=160x120", "-frames:v", "1", "-c:v",
                                    "png", "-f", "image2pipe"},
                                   path);
    if (kind == "intra 29.97")
        return runTool("ffmpeg", quiet(lavfiPicture("30000/1001", 5) + QStringList{
                                           "-c:v", "libx264", "-preset", "ultrafast", "-g", "1", path}));
    return false;
}

bool makeFlashAndBeep(const QString& path, double soundLate, double streamStart, const QString& audioCodec,
                      std::optional<double> secondTrackLate)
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
    QStringList secondInput;
    QStringList secondMap;
    if (secondTrackLate) {
        const QString otherBeep = QString("sine=f=500:sample_rate=48000:duration=6,"
                                          "volume='if(between(mod(t,2),1.5,1.6),1,0)':eval=frame,"
                                          "asetpts=PTS+%1/TB")
                                      .arg(*secondTrackLate);
        secondInput = {"-f", "lavfi", "-i", otherBeep};
        secondMap = {"-map", "2:a"};
    }
    return runTool("ffmpeg", quiet(lavfiPicture("30000/1001", 6, flash) + QStringList{"-f", "lavfi", "-i", beep}
                                   + secondInput + QStringList{"-map", "0:v", "-map", "1:a"} + secondMap
                                   + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-g", "30",
                                                 "-c:a", audioCodec, "-copyts", "-output_ts_offset",
                                                 QString::number(streamStart), path}));
}

QList<double> onsets(const QString& path, bool ofSound, int soundTrack)
{
    QByteArray errors;
    QProcess process;
    const QStringList arguments =
        ofSound ? QStringList{"-hide_banner", "-copyts", "-i", path, "-map", QString("0:a:%1").arg(soundTrack), "-af",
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
