#pragma once

#include <QList>
#include <QString>

// What ffprobe told about one source.
struct ProbedMetadata {
    QString tc;
    QString rate;
    // The rate of its timecode track as ffprobe prints it (30000/1001);
    // empty when it has none.
    QString timecodeRate;
    qint64 audioCount = 0;
    // The stream that is the picture, by its place among the file's video
    // streams (cover art counts as one): cover art, thumbnails and preview
    // tracks may come before it.
    qint64 videoStream = 0;
    // The picture's time base as ffprobe prints it (1/600, 1/90000); its
    // frames' times are exact in it. Empty when unknown.
    QString videoTimeBase;
    double duration = 0.0;
    // The picture's own length, as its header declares it; 0 when
    // it declares none. A stream may start well after the container's 0.
    double videoDuration = 0.0;
    QString fileDate;
    // The picture as ffmpeg decodes it, quarter turns of its rotation applied
    // (ffmpeg turns the picture upright); 0 when unknown.
    int width = 0;
    int height = 0;

    // The picture's frames, counted; 0 when unknown.
    qint64 frameCount = 0;
    // Where its first frame starts, in seconds from the point a seek counts
    // from (the container's start).
    double videoStart = 0.0;
    // The start of every frame, in presentation order, measured like
    // videoStart, for a source without a constant rate. Empty when the
    // constant rate gives every frame's start.
    QList<double> frameTimes;
    // The frames, counted in presentation order, that a decoder can start
    // from: where a chunk may begin.
    QList<qint64> keyFrames;
    // The container's start in the file's own seconds, and where the
    // earliest audio stream starts, measured like videoStart (videoStart
    // without sound).
    double containerStart = 0.0;
    double audioStart = 0.0;

    bool operator==(const ProbedMetadata&) const = default;
};
