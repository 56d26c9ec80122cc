#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// Small media sources made on the spot with ffmpeg's lavfi generators, and
// ways to look into encoded files, for tests that run the real tools. Every
// helper prints ffmpeg's complaint when it fails.
namespace MediaFixtures {

struct SourceRecipe {
    // The extension picks the container and codecs: mov and mp4 get H.264 and
    // AAC, mxf gets MPEG-2 video and PCM audio at 48 kHz.
    QString fileName = QStringLiteral("clip.mov");
    double durationSeconds = 1.0;
    QSize size{160, 90};
    QString rate = QStringLiteral("10");
    int audioStreams = 0;
    bool hasVideo = true;
    // A lavfi video source with optional options, such as "color=c=black".
    QString picture = QStringLiteral("testsrc2");
    // Written with -timecode when not empty: MOV and MP4 keep it in a
    // timecode track (a stream tag), MXF at the format level.
    QString timecode;
    // Format-level tags. Any tag but creation_time makes MOV and MP4 write
    // all metadata as tags, the timecode included.
    QList<QPair<QString, QString>> tags;
    // An ffmpeg format name that overrides the extension's container.
    QString container;
    // Degrees the player turns the picture by (a display matrix), MOV and MP4 only.
    int rotation = 0;
    // Frames from one keyframe to the next; 0 is a second's worth, as
    // cameras write (chunks start on keyframes).
    int keyframeInterval = 0;
    // Each frame's number drawn large in the lower half of the picture, so
    // that neighbouring frames differ clearly there at any rate.
    bool frameNumbersDrawn = false;
};

// Makes the source in dir and returns its path; empty when ffmpeg failed.
QString makeSource(const QString& dir, const SourceRecipe& clip);

// Runs a tool of the system (ffmpeg, ffprobe) to its end; false when it could
// not start or exited with another status than 0. Standard output goes to output.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);

// ffprobe's bare answer ("-of default=nw=1:nk=1") for the entries, trimmed.
QString probeEntry(const QString& path, const QString& entries, const QString& streams = QString());

// What ffmpeg complains of while decoding the whole file; empty when it
// decodes cleanly.
QString decodeErrors(const QString& path);

// Video frames in the file, counted from its packets; -1 when unreadable.
qint64 videoFrameCount(const QString& path);

// The luma of the given region of the given frames (counted from 0), one
// frame after the other; empty when ffmpeg failed.
QByteArray grayFrames(const QString& path, const QRect& region, const QList<int>& frameNumbers);

// The number of pixels that differ by more than threshold between two equal-sized images.
qsizetype differingPixels(const QByteArray& first, const QByteArray& second, int threshold = 64);

} // namespace MediaFixtures
