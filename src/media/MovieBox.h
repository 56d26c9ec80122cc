#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class StopToken;

// The movie box (moov) of a MOV or MP4 file, wherever it lies, read without
// the media data: the top-level boxes are walked from their headers to it,
// by pread from one opened descriptor, in a helper of StorageQuery's so that
// storage that stops answering holds no thread of the program.
namespace MovieBox {

// The most a movie box may hold to be read: far more than the tables of a
// day of pictures and sound.
constexpr qint64 largest = qint64(128) << 20;

struct Read {
    // What follows its header.
    QByteArray body;
    // The size of the file it was read from, which its tables point into.
    qint64 fileSize = 0;
};

// Its body; nothing when the file has none before
// a movie fragment (moof), is no MOV or MP4 file, a box's size runs past the
// end of the file, the box is larger than largest, or the storage does not
// answer. handedFolder: the descriptor path goes through, if it does
// (/proc/self/fd/<n>/...), kept open for the helper under the same number.
std::optional<Read> read(const QString& path, const StopToken* stop, int handedFolder = -1);

} // namespace MovieBox
