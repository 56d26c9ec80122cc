#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

#include <sys/resource.h>

class BurnInEngine;

// Sources and faults for runs of the engine in tests.
namespace RunnerFixtures {

// A source folder of a test, and the output folder a run makes beside the sources.
class RunFolder {
public:
    QString path(const QString& name = QString()) const { return name.isEmpty() ? m_dir.path() : m_dir.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }
    QString outDir() const { return m_dir.filePath("burnin_proxies"); }
    QString outPath(const QString& name) const { return outDir() + '/' + name; }
    // The manifest's lines without their line feeds; empty when there is no manifest.
    QList<QByteArray> manifestLines() const;
    // The manifest's records, the header first, as CsvReader reads them, each
    // field's value as it was before it was escaped (ManifestLog::fieldValue);
    // none when there is no manifest, nothing when it is no CSV.
    std::optional<QList<QStringList>> manifestRecords() const;
    // The private work folders of the jobs whose proxy is stem + "_proxy.mp4".
    QStringList workFolders(const QString& stem) const;
    // Whether one of them holds name.
    bool workFileExists(const QString& stem, const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// A small generated clip at path: a 160x90 test picture at fps frames a
// second, with one tone unless silent. Keep clips short; a "long" clip (over
// 90 seconds, for chunked encodes) should be silent at 1 or 2 fps.
bool makeClip(const QString& path, double seconds, int fps = 5, bool withAudio = true);

bool writeFile(const QString& path, const QByteArray& content);
QByteArray readFile(const QString& path);

// A digest of every regular file directly in folder, by name, the output
// folder left out; links, FIFOs
// and the like are named but never opened. Equal before and after a run when
// the run left every source as it was.
QMap<QString, QByteArray> fileDigests(const QString& folder);

// Starts a run with a runner of its own and lets the event loop turn until it has ended.
bool runToEnd(BurnInEngine& engine, int timeoutMs = 120000);

// Processes whose command line mentions text (other than this one).
QList<qint64> processesMentioning(const QString& text);

// Makes an existing folder read-only for this process and the tools it starts
// (a read-only tmpfs over it in a mount namespace of the process's own when
// running as root, whom permissions do not stop; else its write permission is
// taken away). Returns why that was not possible, or an empty text.
QString makeReadOnly(const QString& folder);
// The same, keeping what the folder holds: a read-only bind mount of it over
// itself when running as root, as a write-protected card or share would be.
QString makeContentReadOnly(const QString& folder);
// Undoes makeReadOnly and makeContentReadOnly, so the folder can be removed.
void makeWritable(const QString& folder);
// The file at path made read-only, for root too: a read-only bind mount of
// it over itself in the process's own mount namespace (as root), or its
// write permission taken away. Why that was not possible, or an empty text.
// makeWritable undoes it.
QString makeFileReadOnly(const QString& path);
// An empty file system of bytes mounted at folder (a tmpfs in the process's
// own mount namespace), so that writes there meet a full disk. Needs root;
// why that was not possible, or an empty text. makeWritable undoes it.
QString mountSmallDisk(const QString& folder, qint64 bytes);

// Caps the size of every file this process and the tools it starts from now
// on write, as a full disk would, until destroyed. A write beyond the cap
// fails with "File too large" instead of ending the writer.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

} // namespace RunnerFixtures
