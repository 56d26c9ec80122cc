#include "media/EncoderArguments.h"

#include "media/DecimalText.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace EncoderArguments {

namespace {

struct Span {
    double offsetSeconds;
    double lengthSeconds;
};

// A chunk seeks before the input and limits its length right after it, and
// leaves the timecode to the join.
QStringList encode(const EncodeInput& input, const std::optional<Span>& span, const std::optional<QString>& timecode,
                   const QString& outputPath)
{
    QStringList arguments = {u"-y"_s, u"-loglevel"_s, u"warning"_s, u"-stats"_s};
    if (span)
        arguments << u"-ss"_s << DecimalText::shortest(span->offsetSeconds);
    arguments << u"-i"_s << input.sourcePath;
    if (span)
        arguments << u"-t"_s << DecimalText::shortest(span->lengthSeconds);
    arguments << u"-filter_complex"_s << input.filter << u"-map"_s << u"[v]"_s;
    const bool hasAudio = input.audioCount >= 1;
    if (hasAudio)
        arguments << u"-map"_s << u"[a]"_s;
    arguments << u"-c:v"_s << u"libx264"_s << u"-preset"_s << u"veryfast"_s << u"-b:v"_s << input.format.videoBitrate
              << u"-maxrate"_s << input.format.maxRate << u"-bufsize"_s << input.format.bufferSize << u"-pix_fmt"_s
              << u"yuv420p"_s;
    if (hasAudio) {
        arguments << u"-c:a"_s << u"aac"_s << u"-b:a"_s << input.format.audioBitrate << u"-ar"_s << u"48000"_s
                  << u"-ac"_s << u"2"_s;
    }
    if (timecode)
        arguments << u"-timecode"_s << *timecode;
    arguments << u"-movflags"_s << u"+faststart"_s << outputPath;
    return arguments;
}

} // namespace

QStringList singlePass(const EncodeInput& input, const QString& timecode, const QString& outputPath)
{
    return encode(input, std::nullopt, timecode, outputPath);
}

QStringList chunk(const EncodeInput& input, double offsetSeconds, double lengthSeconds, const QString& outputPath)
{
    return encode(input, Span{offsetSeconds, lengthSeconds}, std::nullopt, outputPath);
}

QStringList join(const QString& concatListPath, const QString& timecode, const QString& outputPath)
{
    return {u"-y"_s, u"-loglevel"_s, u"warning"_s, u"-f"_s, u"concat"_s, u"-safe"_s, u"0"_s, u"-i"_s, concatListPath,
            u"-c"_s, u"copy"_s, u"-timecode"_s, timecode, outputPath};
}

} // namespace EncoderArguments
