/*
 * Checks how a folder is revealed: a file manager on D-Bus is asked first, then an opener program
 * gets the nearest folder that exists, and a callback tells when nothing could be opened. A
 * recorder on the session bus plays the file manager, and a fake opener stands in for xdg-open and
 * notes the paths it is given. Each test starts with no file manager on the bus and registers the
 * recorder itself if it needs one.
 */
#include "FakeOpener.h"
#include "TestEnvironment.h"

#include "platform/FolderRevealer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.FileManager1");
const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");

} // namespace

// Stands in for the desktop's file manager on the test's private session bus.
class FileManagerRecorder : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shownItems;
    bool refuses = false;

public slots:
    // D-Bus finds this slot by its name and argument types, a string list and a string, so the
    // unused startup id has to stay in the signature.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        shownItems.append(uris);
        // The request is recorded before it is refused, so a test can tell a refusal from a call
        // that never came. The error is sent in place of the normal reply.
        if (refuses)
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
    }
};


class FolderRevealerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileManagerShowsTheFolder();
    void withoutAFileManagerTheFolderIsOpened();
    void aRefusingFileManagerFallsBackToOpening();
    void anOpenerThatFailsCountsAsNothingOpened_data();
    void anOpenerThatFailsCountsAsNothingOpened();
    void nearestExistingFolder();

private:
    bool registerFileManager();

    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared by all the tests, unlike the directory and the opener, which init() makes anew;
    // cleanup() therefore has to reset it.
    FileManagerRecorder m_fileManager;
    std::unique_ptr<FakeOpener> m_opener;
};

void FolderRevealerTest::init()
{
    // A file manager of the user's own session must not be woken by a test.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusConnectionInterface* daemon = bus.interface();
        // A service that is merely activatable counts too, as the bus would start it on the first
        // call.
        if (daemon->isServiceRegistered(serviceName)
            || daemon->activatableServiceNames().value().contains(serviceName))
            QSKIP("A file manager is on this session bus; run the test on a private bus");
    }
    m_dir = std::make_unique<QTemporaryDir>();
    m_opener = std::make_unique<FakeOpener>();
}

void FolderRevealerTest::cleanup()
{
    m_opener.reset();
    // The bus connection outlives a single test, so a recorder left registered would answer in the
    // next one. Tests that never registered it come through here as well, and then this has no
    // effect.
    QDBusConnection::sessionBus().unregisterObject(objectPath);
    QDBusConnection::sessionBus().unregisterService(serviceName);
    m_fileManager.shownItems.clear();
    m_fileManager.refuses = false;
}

bool FolderRevealerTest::registerFileManager()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes up before the name is claimed, so whoever finds the service finds the object
    // as well.
    return bus.isConnected() && bus.registerObject(objectPath, &m_fileManager, QDBusConnection::ExportAllSlots)
        && bus.registerService(serviceName);
}

void FolderRevealerTest::fileManagerShowsTheFolder()
{
    if (!registerFileManager())
        QSKIP("No private session bus to stand in for the file manager on");
    // Asked for even before a run has made the folder.
    const QUrl folder = QUrl::fromLocalFile(m_dir->filePath("Card A/burnin_proxies"));
    FolderRevealer::reveal(folder);
    // The call comes back to this same process, so the event loop has to run before the recorder
    // sees it.
    QTRY_COMPARE(m_fileManager.shownItems.size(), 1);
    // The file manager gets an encoded URI, not a path: the space in "Card A" arrives as %20.
    QCOMPARE(m_fileManager.shownItems[0], QStringList{folder.toString(QUrl::FullyEncoded)});
    // Give a fallback the time it would take to show.
    QTest::qWait(100);
    QVERIFY(m_opener->openedPaths().isEmpty());
}

void FolderRevealerTest::withoutAFileManagerTheFolderIsOpened()
{
    QDir(m_dir->path()).mkpath("Card A/burnin_proxies");
    const QUrl folder = QUrl::fromLocalFile(m_dir->filePath("Card A/burnin_proxies"));
    bool nothingOpened = false;
    FolderRevealer::reveal(folder, [&nothingOpened] { nothingOpened = true; });
    QTRY_COMPARE(m_opener->openedPaths(), QStringList{folder.toLocalFile()});
    // Its success is waited for: give a failure the time it would take.
    QTest::qWait(100);
    QVERIFY(!nothingOpened);
}

void FolderRevealerTest::anOpenerThatFailsCountsAsNothingOpened_data()
{
    QTest::addColumn<int>("exitCode");
    // -1: no xdg-open at all.
    QTest::newRow("no method available") << 3;
    QTest::newRow("the action failed") << 4;
    QTest::newRow("no xdg-open") << -1;
}

void FolderRevealerTest::anOpenerThatFailsCountsAsNothingOpened()
{
    QFETCH(int, exitCode);
    if (exitCode < 0)
        m_opener->remove();
    else
        m_opener->setExitCode(exitCode);
    bool nothingOpened = false;
    FolderRevealer::reveal(QUrl::fromLocalFile(m_dir->filePath("Card A/burnin_proxies")),
                           [&nothingOpened] { nothingOpened = true; });
    QTRY_VERIFY(nothingOpened);
    // A removed opener cannot record anything. Otherwise the path is the temporary directory
    // itself, since neither "Card A" nor the folder in it was made.
    if (exitCode >= 0)
        QCOMPARE(m_opener->openedPaths(), QStringList{m_dir->path()});
}

void FolderRevealerTest::aRefusingFileManagerFallsBackToOpening()
{
    if (!registerFileManager())
        QSKIP("No private session bus to stand in for the file manager on");
    m_fileManager.refuses = true;
    QDir(m_dir->path()).mkpath("Card A");
    FolderRevealer::reveal(QUrl::fromLocalFile(m_dir->filePath("Card A/burnin_proxies")));
    // Only "Card A" exists, so that is opened and not the missing folder inside it.
    QTRY_COMPARE(m_opener->openedPaths(), QStringList{m_dir->filePath("Card A")});
    // The file manager was asked once before the fallback, and not again after refusing.
    QCOMPARE(m_fileManager.shownItems.size(), 1);
}

void FolderRevealerTest::nearestExistingFolder()
{
    QDir(m_dir->path()).mkpath("Card A");
    const auto nearest = [this](const QString& name) {
        return FolderRevealer::nearestExistingFolder(QUrl::fromLocalFile(m_dir->filePath(name))).toLocalFile();
    };
    QCOMPARE(nearest("Card A"), m_dir->filePath("Card A"));
    QCOMPARE(nearest("Card A/burnin_proxies"), m_dir->filePath("Card A"));
    // All three levels are missing, so the search climbs to the temporary directory.
    QCOMPARE(nearest("Card B/deeper/burnin_proxies"), m_dir->path());
    QCOMPARE(FolderRevealer::nearestExistingFolder(QUrl::fromLocalFile("/no-such-folder-here/x")).toLocalFile(),
             QString("/"));
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QGuiApplication app(argc, argv);
    FolderRevealerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_folderrevealer.moc"
