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

    // The origin tag's text.
    QString originName() const;

    // What an encoder run of the whole source (picture and sound) needs, its
    // counters starting at srcTC and elapsedTC.
    EncoderArguments::EncodeInput wholeInput(const QString& srcTC, const QString& elapsedTC,
                                             const QString& fontPath) const;
    // The same for the picture alone.
    EncoderArguments::EncodeInput pictureInput(const QString& srcTC, const QString& elapsedTC,
                                               const QString& fontPath) const;
};
