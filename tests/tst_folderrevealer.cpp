/*
 * Checks whom FolderRevealer asks to show a proxy or folder, using a recording file manager on the
 * session bus and a fake opener in place of the real ones. A test that wants a file manager starts
 * the recorder; one that leaves it stopped gets the fallback, which opens the nearest existing
 * folder. Answers arrive while the event loop runs, so the tests wait with the QTRY macros and
 * allow extra time before concluding that something did not happen. A fresh folder and opener are
 * made ahead of each test row.
 */
#include "FakeOpener.h"
#include "FileManagerRecorder.h"
#include "TestEnvironment.h"

#include "platform/FolderRevealer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Both names are relative to the test's temporary folder. The space in "Card A" makes the check of
// encoded addresses meaningful, as it must become %20.
const QString proxyName = QStringLiteral("Card A/burnin_proxies/A001_proxy.mp4");
const QString folderName = QStringLiteral("Card A/burnin_proxies");

// How the desktop hands a launched program the token of its launch.
const char* const waylandToken = "XDG_ACTIVATION_TOKEN";
const char* const x11StartupId = "DESKTOP_STARTUP_ID";

} // namespace

class FolderRevealerTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init and cleanup by these names around each test, and around each row of a
    // table.
    void init();
    void cleanup();
    void fileManagerShowsTheProxyOrTheFolder_data();
    void fileManagerShowsTheProxyOrTheFolder();
    void startupIdIsPassedOn_data();
    void startupIdIsPassedOn();
    void withoutAFileManagerTheFolderIsOpened_data();
    void withoutAFileManagerTheFolderIsOpened();
    void aRefusingFileManagerFallsBackToOpening();
    void anOpenerThatFailsCountsAsNothingOpened_data();
    void anOpenerThatFailsCountsAsNothingOpened();
    void nearestExistingFolder();

private:
    // Shows the proxy (proxyName), or else the folder (folderName), in the test's folder.
    void show(bool proxy, const std::function<void()>& nothingOpened = {});

    // Held by pointers so that init can replace them for each row. The recorder below lives as
    // long as the test object and is started and stopped instead.
    std::unique_ptr<QTemporaryDir> m_dir;
    FileManagerRecorder m_fileManager;
    std::unique_ptr<FakeOpener> m_opener;
};

void FolderRevealerTest::init()
{
    // A file manager of the user's own session must not be woken by a test.
    const QString whyNot = FileManagerRecorder::whyBusIsUnfit();
    // QSKIP in init skips the test body too, so nothing is shown on an unsuitable bus.
    if (!whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    // The desktop that started the tests may have set these variables; they would spoil the row
    // that expects no token.
    qunsetenv(waylandToken);
    qunsetenv(x11StartupId);
    // Assigning a new folder deletes the previous row's folder with its contents.
    m_dir = std::make_unique<QTemporaryDir>();
    // Made even for tests that expect the file manager, so that an unwanted fallback can be seen
    // in openedPaths().
    m_opener = std::make_unique<FakeOpener>();
}

void FolderRevealerTest::cleanup()
{
    m_opener.reset();
    m_fileManager.stop();
    qunsetenv(waylandToken);
    qunsetenv(x11StartupId);
}

// Without a callback an empty function is handed on. init must have run, since both paths are
// built from m_dir.
void FolderRevealerTest::show(bool proxy, const std::function<void()>& nothingOpened)
{
    if (proxy)
        FolderRevealer::showFile(QUrl::fromLocalFile(m_dir->filePath(proxyName)), nothingOpened);
    else
        FolderRevealer::showFolder(QUrl::fromLocalFile(m_dir->filePath(folderName)), nothingOpened);
}

void FolderRevealerTest::fileManagerShowsTheProxyOrTheFolder_data()
{
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("shown");
    // ShowItems opens the folder that holds the item, with the item selected.
    QTest::newRow("a proxy, selected in its folder") << true << "ShowItems" << proxyName;
    // Asked for even before a run has made the folder.
    QTest::newRow("a folder, opened") << false << "ShowFolders" << folderName;
}

void FolderRevealerTest::fileManagerShowsTheProxyOrTheFolder()
{
    QFETCH(bool, proxy);
    QFETCH(QString, method);
    QFETCH(QString, shown);
    if (!m_fileManager.start())
        QSKIP("No private session bus to stand in for the file manager on");
    show(proxy);
    // The call comes in over the bus, so it is waited for. An exact count of 1 also catches a
    // request sent twice, and calls must be empty at the start of each row.
    QTRY_COMPARE(m_fileManager.calls.size(), 1);
    QCOMPARE(m_fileManager.calls[0].method, method);
    QCOMPARE(m_fileManager.calls[0].uris,
             QStringList{QUrl::fromLocalFile(m_dir->filePath(shown)).toString(QUrl::FullyEncoded)});
    // Give a fallback the time it would take to show.
    QTest::qWait(100);
    QVERIFY(m_opener->openedPaths().isEmpty());
}

void FolderRevealerTest::startupIdIsPassedOn_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QByteArray>("startupId");
    QTest::addColumn<QString>("passedOn");
    QTest::newRow("none") << QByteArray() << QByteArray() << "";
    QTest::newRow("Wayland") << QByteArray("wayland-token-1") << QByteArray() << "wayland-token-1";
    QTest::newRow("X11") << QByteArray() << QByteArray("x11-id_TIME42") << "x11-id_TIME42";
    // With both variables set, the Wayland token wins and the X11 id is ignored.
    QTest::newRow("both: Wayland's") << QByteArray("wayland-token-1") << QByteArray("x11-id_TIME42")
                                     << "wayland-token-1";
}

void FolderRevealerTest::startupIdIsPassedOn()
{
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, startupId);
    QFETCH(QString, passedOn);
    if (!m_fileManager.start())
        QSKIP("No private session bus to stand in for the file manager on");
    // An empty cell leaves the variable unset, which is not the same as setting it to an empty
    // value.
    if (!token.isEmpty())
        qputenv(waylandToken, token);
    if (!startupId.isEmpty())
        qputenv(x11StartupId, startupId);
    // Both ways of showing are tried in one row. The two calls expect the same token, so the first
    // must not use it up, and their order of arrival does not matter.
    show(true);
    show(false);
    QTRY_COMPARE(m_fileManager.calls.size(), 2);
    QCOMPARE(m_fileManager.calls[0].startupId, passedOn);
    QCOMPARE(m_fileManager.calls[1].startupId, passedOn);
}

void FolderRevealerTest::withoutAFileManagerTheFolderIsOpened_data()
{
    QTest::addColumn<bool>("proxy");
    QTest::newRow("a proxy: its folder") << true;
    QTest::newRow("a folder") << false;
}

void FolderRevealerTest::withoutAFileManagerTheFolderIsOpened()
{
    QFETCH(bool, proxy);
    // The folder has to exist before the file in it can be created. The recorder is not started
    // here, which leaves the bus without a file manager.
    QDir(m_dir->path()).mkpath(folderName);
    QFile file(m_dir->filePath(proxyName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    bool nothingOpened = false;
    show(proxy, [&nothingOpened] { nothingOpened = true; });
    // Both rows expect the same path: for a proxy the opener gets the folder around it, not the
    // file.
    QTRY_COMPARE(m_opener->openedPaths(), QStringList{m_dir->filePath(folderName)});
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
    // The folder was not created, so the opener is given the nearest one that exists, which is the
    // temporary folder itself.
    show(false, [&nothingOpened] { nothingOpened = true; });
    QTRY_VERIFY(nothingOpened);
    // A removed opener cannot record anything, so the path is checked just for the rows with an
    // exit code.
    if (exitCode >= 0)
        QCOMPARE(m_opener->openedPaths(), QStringList{m_dir->path()});
}

void FolderRevealerTest::aRefusingFileManagerFallsBackToOpening()
{
    if (!m_fileManager.start())
        QSKIP("No private session bus to stand in for the file manager on");
    m_fileManager.refuses = true;
    // Only the outer folder exists, so the fallback has to climb from the proxy past the missing
    // burnin_proxies to "Card A".
    QDir(m_dir->path()).mkpath("Card A");
    show(true);
    QTRY_COMPARE(m_opener->openedPaths(), QStringList{m_dir->filePath("Card A")});
    // The file manager was asked once, before the fallback, and not again after it refused.
    QCOMPARE(m_fileManager.calls.size(), 1);
}

void FolderRevealerTest::nearestExistingFolder()
{
    QDir(m_dir->path()).mkpath("Card A");
    QFile file(m_dir->filePath("Card A/A001_proxy.mp4"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const auto nearest = [this](const QString& name) {
        return FolderRevealer::nearestExistingFolder(QUrl::fromLocalFile(m_dir->filePath(name))).toLocalFile();
    };
    QCOMPARE(nearest("Card A"), m_dir->filePath("Card A"));
    // An existing file is not a folder, so the search goes on to its parent.
    QCOMPARE(nearest("Card A/A001_proxy.mp4"), m_dir->filePath("Card A"));
    QCOMPARE(nearest("Card A/burnin_proxies"), m_dir->filePath("Card A"));
    // Three missing levels are climbed in one call, from burnin_proxies through deeper and "Card
    // B".
    QCOMPARE(nearest("Card B/deeper/burnin_proxies"), m_dir->path());
    // The climb ends at the root, which exists, so even a path with no existing part below it has
    // an answer.
    QCOMPARE(FolderRevealer::nearestExistingFolder(QUrl::fromLocalFile("/no-such-folder-here/x")).toLocalFile(),
             QString("/"));
}

// The test object, with the recorder inside it, is built after the application and destroyed
// before it.
int main(int argc, char** argv)
{
    isolateTestSettings();
    QGuiApplication app(argc, argv);
    FolderRevealerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_folderrevealer.moc"
