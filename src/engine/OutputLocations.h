#pragma once

#include <QString>
#include <QUrl>

// Where the run writes the proxy of one source: a "burnin_proxies" folder
// beside it, the proxy named after the source, and a hidden temporary name
// the encoder writes to before the proxy is moved into place.
struct OutputLocations {
    QUrl outDir;
    QUrl finalOutput;
    QUrl tmpOutput;
    // The hidden folder of a chunked encode's parts: ".chunks_" and the source's name without its extension.
    QUrl chunkFolder;

    static OutputLocations forSource(const QUrl& source);
};

// The source's file name without its extension (the part from the last full
// stop on), followed by "_proxy.mp4": A001.MOV gives A001_proxy.mp4.
QString proxyFileName(const QString& sourceFileName);
