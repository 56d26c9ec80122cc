#pragma once

#include "media/EncoderArguments.h"
#include "media/ProbedMetadata.h"
#include "media/ProxyFormat.h"

#include <QString>

// One source to encode into a proxy, with what the probe found out about it.
struct EncodeRequest {
    QString sourcePath;
    ProbedMetadata meta;
    ProxyFormat format;
    bool burnInEnabled;
    // What the proxy's origin tag names: empty for the source's file name.
    QString origin = QString();
    // The settings it is made with, for its description tag; none when empty.
    QString madeWith = QString();
    // The threads each of its encodes decodes and encodes the picture with;
    // 0 leaves them to ffmpeg, which takes as many as the machine has cores.
    int threads = 0;

    // The origin tag's text.
    QString originName() const;

    // What an encoder run of the whole source (picture and sound) needs,
    // SOURCE TC and CLIP ELAPSED following from each frame's time plus
    // elapsedOffset.
    EncoderArguments::EncodeInput wholeInput(double elapsedOffset, const QString& fontPath) const;
    // The same for the picture alone.
    EncoderArguments::EncodeInput pictureInput(double elapsedOffset, const QString& fontPath) const;
    // The sound of the whole source, mixed and normalised, for a run that
    // keeps the source's own times.
    QString soundFilter() const;
    // How the proxy's picture track counts time.
    EncoderArguments::PictureTimes pictureTimes() const;
};
