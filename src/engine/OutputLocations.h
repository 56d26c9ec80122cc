#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Where the run writes the proxy of one source: a "burnin_proxies" folder
// beside it, the proxy named after the source. Everything a job writes before
// its proxy is in place lies in the hidden work area ".frameloom" of that
// folder, a name no proxy can take (proxy names end in "_proxy.mp4"): the
// claim file, whose lock claims the work, and the job's private work folder,
// named the work prefix and six random characters. Earlier versions kept the
// temporary file, the chunk folder and the claim beside the proxy; those
// names are still known so that their leftovers are finished and removed. A
// hidden name that would pass the longest file name (255 bytes) is cut as the
// proxy's own name is (proxyFileName).
struct OutputLocations {
    QUrl outDir;
    QUrl finalOutput;
    // ".frameloom" in outDir.
    QUrl workArea;
    // The proxy's name without "_proxy.mp4", and ".claim", in the work area.
    QUrl claimFile;
    // The proxy's name without "_proxy.mp4", and ".": six random characters follow.
    QString workPrefix;
    // Earlier versions: ".tmp_" and the proxy's name.
    QUrl tmpOutput;
    // Earlier versions: ".chunks_" and the proxy's name without "_proxy.mp4".
    QUrl chunkFolder;
    // Earlier versions: ".claim_" and the proxy's name.
    QUrl earlierClaimFile;

    // With today's proxy name, proxyFileName().
    static OutputLocations forSource(const QUrl& source);
    static OutputLocations forProxyName(const QUrl& source, const QString& proxyName);

    QString proxyName() const { return finalOutput.fileName(); }
};

// The source's file name without its extension (the part from the last full
// stop on), followed by "_proxy.mp4": A001.MOV gives A001_proxy.mp4. A name
// that would pass 255 bytes keeps the most characters of the source's name
// that fit followed by "~", 8 hexadecimal digits of the SHA-1 of the whole
// name they were cut from, and "_proxy.mp4".
QString proxyFileName(const QString& sourceFileName);

// The proxy name of a source whose folder holds the files folderEntries, when
// the proxy of today's name there was made from plainProxyOrigin (nothing
// when there is no such proxy, or it does not say).
//
// A source keeps today's name unless another video file of its folder has the
// same name without extension, ignoring case (take.mov and take.mp4, a.mov and
// a.MOV), or that proxy was made from another source. Among such namesakes the
// name stays with the source whose proxy already has it; while there is none
// (or it does not say whose it is), with the namesake whose file name sorts
// first by character codes. Every other source is named after its whole file
// name: take.mp4 gives take.mp4_proxy.mp4. A name given once never changes as
// files are added, because the proxy under it says whose it is.
// Whether name is the proxy name one of the video files folderEntries is or
// could be given (its own name, or its whole name's).
bool isProxyNameOfAny(const QString& name, const QStringList& folderEntries);

QString chooseProxyFileName(const QString& sourceFileName, const QStringList& folderEntries,
                            const std::optional<QString>& plainProxyOrigin);
