#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <optional>

// Where a run sends its proxies: a "burnin_proxies" folder beside each
// source, or one chosen folder for all of them. In a chosen folder sources of
// many folders meet, so there a source is known by its path: sharingSources
// are the paths of the sources whose proxies may go there too.
struct OutputTarget {
    std::optional<QString> folder;
    QStringList sharingSources;

    bool isShared() const { return folder.has_value(); }
    bool operator==(const OutputTarget&) const = default;
};

// Where the run writes the proxy of one source: its output folder, the proxy
// named after the source, and beside it the name a proxy that failed its
// checks is kept under ("_proxy.failed.mp4" in place of "_proxy.mp4", a name
// no proxy can have). Everything a job writes before its proxy is in
// place lies in the hidden work area ".frameloom" of that folder, a name no
// proxy can take (proxy names end in "_proxy.mp4"): the claim file, whose
// lock claims the work, and the job's private work folder, named the work
// prefix and six random characters. Earlier versions kept the temporary
// file, the chunk folder and the claim beside the proxy; those names are
// still known so that their leftovers are finished and removed. Any of these
// names that would pass the longest file name (255 bytes) is cut as the
// proxy's own name is (proxyFileName).
struct OutputLocations {
    QString outDir;
    QString finalOutput;
    // The proxy's name without "_proxy.mp4", and "_proxy.failed.mp4".
    QString failedOutput;
    // ".frameloom" in outDir.
    QString workArea;
    // The proxy's name without "_proxy.mp4", and ".claim", in the work area.
    QString claimFile;
    // The proxy's name without "_proxy.mp4", and ".": six random characters follow.
    QString workPrefix;
    // Earlier versions: ".tmp_" and the proxy's name.
    QString tmpOutput;
    // Earlier versions: ".chunks_" and the proxy's name without "_proxy.mp4".
    QString chunkFolder;
    // Earlier versions: ".claim_" and the proxy's name.
    QString earlierClaimFile;

    // With today's proxy name, proxyFileName(); into outputFolder when one is
    // chosen, else into burnin_proxies beside the source.
    static OutputLocations forSource(const QString& source, const std::optional<QString>& outputFolder = std::nullopt);
    static OutputLocations forProxyName(const QString& source, const QString& proxyName,
                                        const std::optional<QString>& outputFolder = std::nullopt);
    static QString outDirFor(const QString& source, const std::optional<QString>& outputFolder);

    QString proxyName() const { return QFileInfo(finalOutput).fileName(); }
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

// The same rule in a chosen output folder, where a source is known by its path
// (sourcePath) and its namesakes are the other sources among sharingSources
// (paths) whose names without extension are the same, ignoring case. Among
// namesakes the plain name goes to the one whose file name, then path, sorts
// first by character codes, unless its proxy says whose it is. Every other
// namesake's proxy carries 8 hexadecimal digits of the SHA-1 of its source's
// path: IMG_0001~1a2b3c4d_proxy.mp4.
QString chooseSharedProxyFileName(const QString& sourcePath, const QStringList& sharingSources,
                                  const std::optional<QString>& plainProxyOrigin);

// What the origin tag of a source's proxy names: its file name beside it, its
// path in a chosen output folder.
QString proxyOriginFor(const QString& sourcePath, bool shared);

// Whether a proxy whose tag names origin was made from the source at
// sourcePath. In a chosen folder a tag naming only a file name (a proxy made
// beside its source and gathered there) is taken at its word.
bool isOriginOf(const QString& origin, const QString& sourcePath, bool shared);
