/*
 * Finds a file's movie box and brings its body back through a helper. read hands sendMovieBody to
 * StorageQuery; it walks the top-level headers and, at the movie box, lets sendBody write two
 * sizes and then the body. The helper reports no errors of its own: on failure it just stops
 * writing, and read recognises that by an answer that is too short for what it announces.
 */
#include "media/MovieBox.h"

#include "media/IsoBoxes.h"
#include "media/StopToken.h"
#include "platform/StorageQuery.h"

#include <cerrno>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace MovieBox {

namespace {

// A file with more top-level boxes before its movie box is not one worth walking.
constexpr int mostTopLevelBoxes = 4096;

// What the helper answers: the file's size and the body's, then the body, so
// that an answer cut short shows.
using BodySize = qint64;

// pread may return fewer bytes than asked, so it is repeated from where it stopped until size
// bytes are in. An interrupted call is tried again; the end of the file before that counts as
// failure, so a caller never uses a half-filled buffer.
bool readFully(int file, void* into, size_t size, off_t at)
{
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t got = ::pread(file, bytes, size, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= size_t(got);
        at += got;
    }
    return true;
}

quint64 bigEndian(const unsigned char* bytes, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// Box types are four printable letters; anything else is no box.
bool isBoxType(const unsigned char* letters)
{
    for (int i = 0; i < 4; ++i) {
        if (letters[i] < 0x20 || letters[i] > 0x7e)
            return false;
    }
    return true;
}

// Both sizes go out before the body, which follows in parts of at most 16 KiB from a stack buffer.
// A read that fails midway leaves the body shorter than the size already sent, which read then
// rejects.
void sendBody(int file, int answer, BodySize fileSize, off_t from, BodySize size)
{
    StorageQuery::writeAnswer(answer, &fileSize, sizeof fileSize);
    StorageQuery::writeAnswer(answer, &size, sizeof size);
    unsigned char part[16384];
    for (BodySize sent = 0; sent < size;) {
        const size_t wanted = size_t(std::min<BodySize>(BodySize(sizeof part), size - sent));
        if (!readFully(file, part, wanted, from + sent))
            return;
        StorageQuery::writeAnswer(answer, part, wanted);
        sent += BodySize(wanted);
    }
}

// Runs in the helper: async-signal-safe calls only, nothing allocated.
void sendMovieBody(int file, int answer)
{
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    const quint64 fileSize = quint64(status.st_size);
    quint64 at = 0;
    // The subtraction cannot wrap, since at only grows by a size checked against what is left.
    // Fewer than 8 bytes at the end cannot hold a header and end the walk without an answer.
    for (int box = 0; box < mostTopLevelBoxes && fileSize - at >= 8; ++box) {
        unsigned char header[16];
        if (!readFully(file, header, 8, off_t(at)) || !isBoxType(header + 4))
            return;
        quint64 size = bigEndian(header, 4);
        quint64 headerSize = 8;
        if (size == 1) {
            if (fileSize - at < 16 || !readFully(file, header + 8, 8, off_t(at + 8)))
                return;
            size = bigEndian(header + 8, 8);
            headerSize = 16;
        } else if (size == 0) {
            size = fileSize - at;
        }
        // A size below its header would let the walk stand still or step into the header itself.
        // This check also keeps size - headerSize below from wrapping.
        if (size < headerSize || size > fileSize - at)
            return;
        const quint32 type = quint32(bigEndian(header + 4, 4));
        if (type == IsoBoxes::type("moof"))
            return;
        if (type == IsoBoxes::type("moov")) {
            if (size - headerSize <= quint64(largest))
                sendBody(file, answer, BodySize(fileSize), off_t(at + headerSize), BodySize(size - headerSize));
            return;
        }
        at += size;
    }
}

// A size as the helper wrote it, at a place known to hold one.
BodySize sizeAt(const QByteArray& answer, qsizetype at)
{
    BodySize size = 0;
    // Copied byte by byte, as the place in the answer need not be aligned for a BodySize.
    std::copy_n(answer.constData() + at, sizeof size, reinterpret_cast<char*>(&size));
    return size;
}

} // namespace

std::optional<Read> read(const QString& path, const StopToken* stop, int handedFolder)
{
    const auto answer =
        StorageQuery::read(path, sendMovieBody, [stop] { return stop && stop->stopRequested(); }, handedFolder);
    const auto* reading = std::get_if<StorageQuery::Reading>(&answer);
    constexpr qsizetype sizes = 2 * sizeof(BodySize);
    // Both sizes must be there before sizeAt reads them, as it checks no bounds itself.
    if (!reading || reading->error != 0 || reading->bytes.size() < sizes)
        return std::nullopt;
    Read movie;
    movie.fileSize = sizeAt(reading->bytes, 0);
    const BodySize bodySize = sizeAt(reading->bytes, sizeof(BodySize));
    movie.body = reading->bytes.mid(sizes);
    // If 1000 bytes were announced and 600 arrived, the body was cut short and is not handed on.
    if (bodySize != movie.body.size())
        return std::nullopt;
    return movie;
}

} // namespace MovieBox
