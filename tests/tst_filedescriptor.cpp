/*
 * Checks that an owner of a file descriptor closes it exactly once, whichever object it was moved
 * to, and that copying is ruled out at compile time. The tests open real descriptors on /dev/null
 * and ask the kernel whether a number is still open, so they see the close itself and not only
 * what the owner reports.
 */
#include "TestEnvironment.h"

#include "platform/FileDescriptor.h"

#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <type_traits>
#include <unistd.h>

namespace {

int openNull()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

bool isOpenDescriptor(int fd)
{
    // F_GETFD only reads the descriptor flags, so asking changes nothing; it fails when the number
    // is not open.
    return ::fcntl(fd, F_GETFD) != -1;
}

} // namespace

// A copy would close its descriptor twice: the second close may hit a file
// another thread opened meanwhile under the same number.
static_assert(!std::is_copy_constructible_v<FileDescriptor> && !std::is_copy_assignable_v<FileDescriptor>);

class FileDescriptorTest : public QObject {
    Q_OBJECT

private slots:
    void closesOnceWhereverItWasMoved();
    void assigningClosesWhatWasHeld();
};

void FileDescriptorTest::closesOnceWhereverItWasMoved()
{
    const int fd = openNull();
    QVERIFY(fd >= 0);
    {
        FileDescriptor first(fd);
        FileDescriptor second(std::move(first));
        QVERIFY(!first.isOpen());
        QCOMPARE(second.get(), fd);
        {
            const FileDescriptor moved = std::move(second);
            QVERIFY(!second.isOpen());
            QVERIFY(isOpenDescriptor(fd));
        }
        QVERIFY(!isOpenDescriptor(fd));
        // The number may be taken again now; neither emptied owner closes it.
        const int reused = openNull();
        QVERIFY(reused >= 0);
        // open() returns the lowest free number, so this is normally fd again, and a stale close
        // would hit it.
        FileDescriptor holder(reused);
        first.close();
        second = FileDescriptor();
        QVERIFY(isOpenDescriptor(reused));
    }
}

void FileDescriptorTest::assigningClosesWhatWasHeld()
{
    const int old = openNull();
    const int fresh = openNull();
    QVERIFY(old >= 0 && fresh >= 0);
    FileDescriptor held(old);
    held = FileDescriptor(fresh);
    QVERIFY(!isOpenDescriptor(old));
    QCOMPARE(held.get(), fresh);
    // release() gives up the number without closing it, so the test has to close it at the end.
    const int handedOver = held.release();
    QCOMPARE(handedOver, fresh);
    QVERIFY(!held.isOpen());
    QVERIFY(isOpenDescriptor(fresh));
    ::close(handedOver);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    FileDescriptorTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_filedescriptor.moc"
