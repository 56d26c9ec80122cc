#pragma once

#include "media/ProxyFormat.h"

#include <QString>
#include <QStringList>

#include <optional>

// The ffmpeg argument lists of the encoder runs and of the join. Pure.
namespace EncoderArguments {

// How the proxy's picture keeps the source's frame times.
struct PictureTimes {
    // The source picture's time base (1/600); empty when unknown.
    QString timeBase;
    // The picture track's time scale, where the muxer's own would not hold
    // the whole source.
    std::optional<qint64> trackTimescale;
};

// What every encode of one source shares.
struct EncodeInput {
    QString sourcePath;
    QString filter;
    qint64 audioCount;
    ProxyFormat format;
    // What the origin tag names.
    QString originName;
    PictureTimes times = {};
    // The settings the proxy is made with, for its description tag; none when empty.
    QString madeWith = QString();
    // The picture's decoder and encoder threads; 0 for ffmpeg's own choice.
    int threads = 0;
};

// The whole source into one file that carries the source's start timecode
// and names the source it was made from.
QStringList singlePass(const EncodeInput& input, const QString& timecode, const QString& outputPath);
// The picture of one chunk into a part file: from the frame that starts at
// the seek text (from the start when none), for frameLimit frames (to the end
// when none).
QStringList videoChunk(const EncodeInput& input, const std::optional<QString>& seek,
                       const std::optional<qint64>& frameLimit, const QString& outputPath);
// The sound of the whole source through its filter (which sees the
// source's own times), written to the named pipe at pipePath with those
// times; soundEncode reads the pipe at once and encodes it into one file
// that keeps them.
QStringList soundFeed(const QString& sourcePath, const QString& soundFilter, const QString& pipePath);
QStringList soundEncode(const QString& pipePath, const ProxyFormat& format, const QString& outputPath);
// The sound file of a chunked source and where the join puts it: the parts
// start pictureDelay seconds into the proxy, and soundOffset is added to the
// sound file's own times.
struct SoundPlace {
    QString path;
    double pictureDelay;
    double soundOffset;
};

// The part files named in a concat list, with the sound when there is some,
// copied into one file without re-encoding, that names the source it was
// made from and the settings it was made with (none when madeWith is empty).
QStringList join(const QString& concatListPath, const std::optional<SoundPlace>& sound, const QString& timecode,
                 const QString& originName, const QString& madeWith, const std::optional<qint64>& trackTimescale,
                 const QString& outputPath);

} // namespace EncoderArguments
