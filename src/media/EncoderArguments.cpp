#include "media/EncoderArguments.h"

#include "media/DecimalText.h"
#include "media/ProxyOrigin.h"

using namespace Qt::Literals::StringLiterals;

namespace EncoderArguments {

namespace {

QStringList videoCodec(const ProxyFormat& format)
{
    return {u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"veryfast"_s, u"-b:v"_s, format.videoBitrate,
            u"-maxrate"_s, format.maxRate, u"-bufsize"_s, format.bufferSize, u"-pix_fmt"_s, u"yuv420p"_s};
}

QStringList audioCodec(const ProxyFormat& format)
{
    return {u"-c:a"_s, u"aac"_s, u"-b:a"_s, format.audioBitrate, u"-ar"_s, u"48000"_s, u"-ac"_s, u"2"_s};
}

const QStringList preamble = {u"-y"_s, u"-loglevel"_s, u"warning"_s, u"-stats"_s};

QStringList timescaleOption(const std::optional<qint64>& scale)
{
    if (!scale)
        return {};
    return {u"-video_track_timescale"_s, QString::number(*scale)};
}

// Every source frame becomes one proxy frame with its own time: a
// constant-rate output would repeat or drop frames to fill its grid, after a
// seek as well as on a source whose frames come irregularly. The encoder
// counts in the source picture's own time base, named outright: ffmpeg 5.1
// gives passthrough alone a time base of one over the average rate, and
// "-enc_time_base -1" (the input's) finds no input stream once the graph
// has a second input, such as the sound, and falls back to the same. Frames
// then land on that grid, several on one tick (a jittered 1/600 phone clip
// with sound: 567 of 601 frame times moved).
QStringList framesAsTheyCome(const PictureTimes& times)
{
    QStringList arguments = {u"-fps_mode"_s, u"passthrough"_s, u"-enc_time_base:v"_s,
                             times.timeBase.isEmpty() ? u"-1"_s : times.timeBase};
    arguments << timescaleOption(times.trackTimescale);
    return arguments;
}

// The threads of the filter graph and of the picture's decoder, given before
// the input. Left to itself, each ffmpeg starts threads for every core in the
// decoder, the filters and the encoder: several encodes at once then spend
// much of a short clip's time starting and feeding threads that the other
// encodes leave no core for.
QStringList inputThreads(int threads)
{
    if (threads <= 0)
        return {};
    return {u"-filter_complex_threads"_s, QString::number(threads), u"-threads"_s, QString::number(threads)};
}

// The encoder's threads, given before the output.
QStringList encoderThreads(int threads)
{
    if (threads <= 0)
        return {};
    return {u"-threads"_s, QString::number(threads)};
}

} // namespace

QStringList singlePass(const EncodeInput& input, const QString& timecode, const QString& outputPath)
{
    QStringList arguments = preamble;
    arguments << inputThreads(input.threads) << u"-i"_s << input.sourcePath << u"-filter_complex"_s << input.filter
              << u"-map"_s << u"[v]"_s;
    const bool hasAudio = input.audioCount >= 1;
    if (hasAudio)
        arguments << u"-map"_s << u"[a]"_s;
    arguments << videoCodec(input.format) << encoderThreads(input.threads) << framesAsTheyCome(input.times);
    if (hasAudio)
        arguments << audioCodec(input.format);
    arguments << u"-timecode"_s << timecode << ProxyOrigin::tagArguments(input.originName, input.madeWith)
              << u"-movflags"_s << u"+faststart"_s << outputPath;
    return arguments;
}

// A seek before the input lands on the first frame at or after it; the frame
// limit then ends the part on a frame boundary. A limit of time would count
// from the first frame kept, not from the seek, and overlap or leave holes.
QStringList videoChunk(const EncodeInput& input, const std::optional<QString>& seek,
                       const std::optional<qint64>& frameLimit, const QString& outputPath)
{
    QStringList arguments = preamble;
    if (seek)
        arguments << u"-ss"_s << *seek;
    arguments << inputThreads(input.threads) << u"-i"_s << input.sourcePath;
    if (frameLimit)
        arguments << u"-frames:v"_s << QString::number(*frameLimit);
    arguments << u"-filter_complex"_s << input.filter << u"-map"_s << u"[v]"_s << videoCodec(input.format)
              << encoderThreads(input.threads) << framesAsTheyCome(input.times) << u"-movflags"_s << u"+faststart"_s
              << outputPath;
    return arguments;
}

// The sound pass runs as two ffmpeg at once: one ffmpeg filters and encodes
// on one thread, and the loudness filter alone keeps it busy. NUT keeps the
// source's times (-copyts), so a sound that starts before or after the
// picture stays in place; 32-bit float at the proxy's rate and channels is
// what the encoder would be given in one process, so the sound is the same.
QStringList soundFeed(const QString& sourcePath, const QString& soundFilter, const QString& pipePath)
{
    QStringList arguments = {u"-y"_s, u"-loglevel"_s, u"warning"_s, u"-nostats"_s};
    arguments << u"-copyts"_s << u"-i"_s << sourcePath << u"-filter_complex"_s << soundFilter << u"-map"_s << u"[a]"_s
              << u"-c:a"_s << u"pcm_f32le"_s << u"-ar"_s << u"48000"_s << u"-ac"_s << u"2"_s << u"-f"_s << u"nut"_s
              << pipePath;
    return arguments;
}

// Its progress is the step's: ffmpeg 5.1 shows no time for what it writes
// to NUT, so the feed prints none.
QStringList soundEncode(const QString& pipePath, const ProxyFormat& format, const QString& outputPath)
{
    QStringList arguments = preamble;
    arguments << u"-copyts"_s << u"-f"_s << u"nut"_s << u"-i"_s << pipePath << u"-map"_s << u"0:a:0"_s << u"-c:a"_s
              << u"aac"_s << u"-b:a"_s << format.audioBitrate << outputPath;
    return arguments;
}

// Input times are kept as they are and each input is placed by its own
// offset: the parts count from the first frame, the sound file from the
// source's start, and the sound's encoder priming must stay where the encoder
// put it. Left to ffmpeg, each input would start at 0 and the proxy would
// lose a sound that starts before or after the picture.
QStringList join(const QString& concatListPath, const std::optional<SoundPlace>& sound, const QString& timecode,
                 const QString& originName, const QString& madeWith, const std::optional<qint64>& trackTimescale,
                 const QString& outputPath)
{
    // A copy prints nothing at this log level; its progress on standard
    // output shows it is alive while a slow disk takes its time.
    QStringList arguments = {u"-y"_s, u"-loglevel"_s, u"warning"_s, u"-progress"_s, u"pipe:1"_s};
    if (sound)
        arguments << u"-copyts"_s << u"-itsoffset"_s << DecimalText::shortest(sound->pictureDelay);
    arguments << u"-f"_s << u"concat"_s << u"-safe"_s << u"0"_s << u"-i"_s << concatListPath;
    if (sound)
        arguments << u"-itsoffset"_s << DecimalText::shortest(sound->soundOffset) << u"-i"_s << sound->path
                  << u"-map"_s << u"0:v:0"_s << u"-map"_s << u"1:a:0"_s;
    arguments << u"-c"_s << u"copy"_s << timescaleOption(trackTimescale) << u"-timecode"_s << timecode
              << ProxyOrigin::tagArguments(originName, madeWith)
              << u"-movflags"_s << u"+faststart"_s << outputPath;
    return arguments;
}

} // namespace EncoderArguments
