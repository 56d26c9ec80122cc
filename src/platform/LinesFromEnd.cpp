/*
 * Walks back through the file, cutting pieces at line feeds and carrying each piece's unfinished
 * front in rest until the start of that line turns up. With "ab\ncd\nef" it skips ef, hands over
 * cd, then ab after the loop.
 */
#include "platform/LinesFromEnd.h"

#include "platform/NoFollow.h"

#include <algorithm>

namespace LinesFromEnd {

namespace {

constexpr qint64 pieceSize = 64 * 1024;

} // namespace

void read(int fd, qint64 size, qsizetype longest, const std::function<bool(const QByteArray&)>& line)
{
    // The bytes between the piece just read and the next line feed after it.
    QByteArray rest;
    bool pastLastLineFeed = false;
    bool tooLong = false;
    qint64 pieceEnd = size;
    while (pieceEnd > 0) {
        const qint64 pieceStart = std::max<qint64>(0, pieceEnd - pieceSize);
        const QByteArray piece = NoFollow::readAt(fd, pieceStart, pieceEnd - pieceStart);
        if (piece.size() != pieceEnd - pieceStart)
            return;
        pieceEnd = pieceStart;
        qsizetype end = piece.size();
        // Given -1, lastIndexOf would start at the piece's last byte again, so a line feed at
        // index 0 must end the search.
        for (qsizetype lineFeed = piece.lastIndexOf('\n', end - 1); end > 0 && lineFeed >= 0;
             lineFeed = end > 0 ? piece.lastIndexOf('\n', end - 1) : -1) {
            const qsizetype lineSize = end - lineFeed - 1 + rest.size();
            const bool wanted = pastLastLineFeed && !tooLong && lineSize <= longest;
            if (wanted && !line(piece.mid(lineFeed + 1, end - lineFeed - 1) + rest))
                return;
            pastLastLineFeed = true;
            tooLong = false;
            rest.clear();
            end = lineFeed;
        }
        // Once a line is too long its bytes are dropped, so rest never outgrows longest; the flag
        // lasts until the line's start is found.
        tooLong = tooLong || rest.size() + end > longest;
        rest = tooLong ? QByteArray() : piece.left(end) + rest;
    }
    if (pastLastLineFeed && !tooLong)
        line(rest);
}

} // namespace LinesFromEnd
