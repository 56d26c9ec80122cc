#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Storage that stops answering, as a hung network share does: the FUSE file
// system of helpers/stuck_fuse.py, mounted in a folder of its own while this
// lives, a minute at most. Where FUSE cannot be had, unavailable() says why.
class StuckStorage {
public:
    // How its clip stops answering.
    enum class ClipStall {
        // Once its folder was listed, nobody learns the clip's status any more.
        statusAfterListing,
        // ffmpeg's reads of it never answer; all else does.
        encoderReads,
        // Reads by anything but ffmpeg and ffprobe (the program's own) never answer.
        programReads,
        // ffmpeg reads it, but its closing never answers: ffmpeg cannot be
        // killed until the storage goes.
        encoderCloses,
    };

    // How the output folder "burnin_proxies" beside the clip stops answering.
    enum class OutputStall {
        // Every request for it never answers, from the start.
        atOnce,
        // Once ffmpeg wrote into it, every request for it never answers.
        onceWritten,
        // Everything answers; like FAT cards and many SMB shares, it holds no named pipes.
        never,
    };

    StuckStorage();
    // With clipFile(), a copy of the clip at clip that stops answering so.
    StuckStorage(const QString& clip, ClipStall stall);
    // With clipFile(), a copy of the clip at clip that always answers, in a
    // folder whose burnin_proxies stops answering so; everything else is
    // written to a folder of its own (written()), which stays readable.
    StuckStorage(const QString& clip, OutputStall stall);
    ~StuckStorage();

    // Why the file system could not be mounted, or empty once it is.
    const QString& unavailable() const { return m_unavailable; }
    // A file that reads but is never closed.
    QString stuckFile() const { return m_dir.filePath(QStringLiteral("stuck")); }
    // A folder that is never listed.
    QString silentFolder() const { return m_dir.filePath(QStringLiteral("silent")); }
    // The clip, when one was given.
    QString clipFile() const { return m_dir.filePath(QStringLiteral("clip.mov")); }
    // The clip in the folder that is never listed.
    QString clipInSilentFolder() const { return m_dir.filePath(QStringLiteral("silent/clip.mov")); }
    // The output folder beside the clip, with an OutputStall.
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("burnin_proxies")); }
    // With an OutputStall: where what is written to the storage really goes,
    // readable whatever the storage does.
    QString written(const QString& name) const { return m_backing.filePath(name); }
    // Whether a request for the clip, or the silent folder's listing, is
    // held, or was; with an OutputStall, any request. Never waits: the event
    // loop turning meanwhile brings the news.
    bool heldClip();
    // Waits until some process asks for the silent folder's listing; false
    // when none did within the time.
    bool waitForSilentListing(int milliseconds = 10000);
    // Ends the file system: whoever waits on it is answered with an error at
    // once, and the mount goes.
    void release();
    // Ends the file system, as a crash of its server does, and leaves it
    // mounted: every request, waiting or new, fails with "Transport endpoint
    // is not connected" until release().
    void abortConnection();

private:
    void mount(const QString& server, const QStringList& arguments);
    bool isMounted() const;
    // Waits until the file system printed text.
    bool waitForOutput(const QByteArray& text, int milliseconds);

    QTemporaryDir m_dir;
    QTemporaryDir m_backing;
    QProcess m_storage;
    QByteArray m_output;
    bool m_mounted = false;
    QString m_unavailable;
};
