#pragma once

#include "media/ProxyFormat.h"

#include <QString>
#include <QStringList>

// The ffmpeg argument lists of the encoder runs and of the join. Pure.
namespace EncoderArguments {

// What every encode of one source shares.
struct EncodeInput {
    QString sourcePath;
    QString filter;
    qint64 audioCount;
    ProxyFormat format;
};

// The whole source into one file that carries the source's start timecode.
QStringList singlePass(const EncodeInput& input, const QString& timecode, const QString& outputPath);
// offset and length seconds of the source into one part file.
QStringList chunk(const EncodeInput& input, double offsetSeconds, double lengthSeconds, const QString& outputPath);
// The part files named in a concat list, copied into one file without re-encoding.
QStringList join(const QString& concatListPath, const QString& timecode, const QString& outputPath);

} // namespace EncoderArguments
