#include "media/EncoderArguments.h"

#include <charconv>
#include <optional>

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
    QStringList arguments = {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("warning"),
                             QStringLiteral("-stats")};
    if (span)
        arguments << QStringLiteral("-ss") << secondsText(span->offsetSeconds);
    arguments << QStringLiteral("-i") << input.sourcePath;
    if (span)
        arguments << QStringLiteral("-t") << secondsText(span->lengthSeconds);
    arguments << QStringLiteral("-filter_complex") << input.filter << QStringLiteral("-map") << QStringLiteral("[v]");
    const bool hasAudio = input.audioCount >= 1;
    if (hasAudio)
        arguments << QStringLiteral("-map") << QStringLiteral("[a]");
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("veryfast") << QStringLiteral("-b:v") << input.format.videoBitrate
              << QStringLiteral("-maxrate") << input.format.maxRate << QStringLiteral("-bufsize")
              << input.format.bufferSize << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    if (hasAudio) {
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
                  << input.format.audioBitrate << QStringLiteral("-ar") << QStringLiteral("48000")
                  << QStringLiteral("-ac") << QStringLiteral("2");
    }
    if (timecode)
        arguments << QStringLiteral("-timecode") << *timecode;
    arguments << QStringLiteral("-movflags") << QStringLiteral("+faststart") << outputPath;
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
    return {QStringLiteral("-y"),    QStringLiteral("-loglevel"), QStringLiteral("warning"), QStringLiteral("-f"),
            QStringLiteral("concat"), QStringLiteral("-safe"),    QStringLiteral("0"),       QStringLiteral("-i"),
            concatListPath,          QStringLiteral("-c"),        QStringLiteral("copy"),    QStringLiteral("-timecode"),
            timecode,                outputPath};
}

QString secondsText(double seconds)
{
    // Room for any double in fixed notation, the smallest denormal included.
    char buffer[400];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace EncoderArguments
