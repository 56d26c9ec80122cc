// Private sources stay private: a proxy is no more readable than its
// source, and a link another user planted in a folder anyone may write to
// leads neither to a source nor to an output folder that user could not
// reach. The other user is nobody, run with setpriv; the runs are root's,
// whom permissions do not stop, as on a shared machine's render node.
#include "CliProcess.h"
#include "MediaFixtures.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace CliProcess;
using namespace RunnerFixtures;

namespace {

const QString program = QStringLiteral(FRAMELOOM_CLI_PROGRAM);
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

QStringList asNobody(const QStringList& command)
{
    return QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + command;
}

// Why another user cannot be tried here, or an empty text.
QString whyNoOtherUser()
{
    if (geteuid() != 0)
        return "not running as root";
    if (QStandardPaths::findExecutable("setpriv").isEmpty())
        return "setpriv is missing";
    return QString();
}

Finished runCli(const QStringList& arguments, const QString& workingFolder)
{
    QProcessEnvironment environment = headlessEnvironment();
    environment.insert("FRAMELOOM_PRESET", "tiny");
    return CliProcess::run(program, arguments, workingFolder, environment);
}

// Whether nobody can read the first byte of the file at path.
bool nobodyReads(const QString& path)
{
    return QProcess::execute("setpriv", asNobody({"head", "-c", "1", path})) == 0;
}

mode_t permissionsOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

bool setMode(const QString& path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

bool setOwner(const QString& path, uid_t owner, gid_t group)
{
    return ::chown(QFile::encodeName(path).constData(), owner, group) == 0;
}

// A link at link to target, made by owner (root, or nobody with setpriv) in
// a folder of folderMode, which lets everyone in while the link is made, as
// it did when the link was planted.
bool plantLink(const QString& target, const QString& link, uid_t owner, int folderMode)
{
    const QString folder = QFileInfo(link).path();
    bool made = false;
    if (owner == 0)
        made = QFile::link(target, link);
    else
        made = setMode(folder, 0777) && QProcess::execute("setpriv", asNobody({"ln", "-s", target, link})) == 0;
    return made && setMode(folder, folderMode);
}

// A source of every row's: a short clip with sound, header first.
bool makeSource(const QString& path)
{
    return makeClip(path, 1, 5);
}

// A clip whose header promises ten seconds of which half the bytes are
// there: its proxy fails its checks and is kept aside.
bool makeCutShortSource(const QString& path)
{
    const QString whole = path + ".whole.mov";
    if (!makeClip(whole, 10, 5)
        || !MediaFixtures::runTool("ffmpeg", {"-v", "error", "-i", whole, "-c", "copy", "-movflags", "+faststart", path})
        || !QFile::remove(whole))
        return false;
    QFile clip(path);
    return clip.resize(clip.size() / 2);
}

// Everything a folder holds, hidden entries too.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class CliPrivateSourcesTest : public QObject {
    Q_OBJECT

private slots:
    void proxyIsNoMoreReadableThanItsSource_data();
    void proxyIsNoMoreReadableThanItsSource();
    void anotherUsersProxyThatCannotBeRead();
    void sourceThroughAnotherUsersLink_data();
    void sourceThroughAnotherUsersLink();
    void outputFolderThroughAnotherUsersLink_data();
    void outputFolderThroughAnotherUsersLink();
    void chosenFolderThroughAnotherUsersLink();
};

void CliPrivateSourcesTest::proxyIsNoMoreReadableThanItsSource_data()
{
    // The source's mode, whether its group is not the proxy's (root's), the
    // umask, whether the source is cut short (its proxy kept aside), and the
    // proxy's mode.
    QTest::addColumn<int>("sourceMode");
    QTest::addColumn<bool>("sourceInNogroup");
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("cutShort");
    QTest::addColumn<int>("proxyMode");
    QTest::newRow("private source") << 0600 << false << 022 << false << 0600;
    QTest::newRow("private source, its failed proxy") << 0600 << false << 022 << true << 0600;
    QTest::newRow("its group may read") << 0640 << false << 022 << false << 0640;
    QTest::newRow("anyone may read") << 0644 << false << 022 << false << 0644;
    QTest::newRow("anyone may write, umask 002") << 0666 << false << 002 << false << 0664;
    QTest::newRow("anyone may read, umask 077") << 0644 << false << 077 << false << 0600;
    QTest::newRow("executable source") << 0755 << false << 022 << false << 0644;
    QTest::newRow("another group may read") << 0640 << true << 022 << false << 0600;
    QTest::newRow("another group, anyone may read") << 0604 << true << 022 << false << 0644;
}

void CliPrivateSourcesTest::proxyIsNoMoreReadableThanItsSource()
{
    QFETCH(int, sourceMode);
    QFETCH(bool, sourceInNogroup);
    QFETCH(int, mask);
    QFETCH(bool, cutShort);
    QFETCH(int, proxyMode);
    if (const QString whyNot = whyNoOtherUser(); !whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    QTemporaryDir base;
    QVERIFY(setMode(base.path(), 0755));
    const QString source = base.filePath("A001.MOV");
    QVERIFY(cutShort ? makeCutShortSource(source) : makeSource(source));
    QVERIFY(setMode(source, sourceMode));
    if (sourceInNogroup)
        QVERIFY(setOwner(source, 0, nogroup));
    const QString out = base.filePath("proxies");
    QVERIFY(QDir().mkdir(out));

    const mode_t given = ::umask(static_cast<mode_t>(mask));
    const Finished run = runCli({"-o", out, source}, base.path());
    ::umask(given);
    QCOMPARE(run.exitCode, cutShort ? 1 : 0);
    const QString proxy = out + (cutShort ? "/A001_proxy.failed.mp4" : "/A001_proxy.mp4");
    QVERIFY2(QFileInfo::exists(proxy), run.err.constData());
    QCOMPARE(QString::number(permissionsOf(proxy), 8), QString::number(proxyMode, 8));
    QCOMPARE(nobodyReads(proxy), (proxyMode & 0004) != 0);
}

void CliPrivateSourcesTest::anotherUsersProxyThatCannotBeRead()
{
    if (const QString whyNot = whyNoOtherUser(); !whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    // nobody reads the source through its group; root's proxy of it is root's group's.
    QTemporaryDir base;
    QVERIFY(setMode(base.path(), 0755));
    const QString source = base.filePath("A001.MOV");
    QVERIFY(makeSource(source) && setOwner(source, 0, nogroup) && setMode(source, 0640));
    const QString out = base.filePath("shared");
    QVERIFY(QDir().mkdir(out) && setMode(out, 0777));
    const Finished rootsRun = runCli({"-o", out, source}, base.path());
    QVERIFY2(rootsRun.exitCode == 0, rootsRun.err.constData());
    const QString proxy = out + "/A001_proxy.mp4";
    QVERIFY(!nobodyReads(proxy));
    const QByteArray before = readFile(proxy);

    QProcess nobodysRun;
    nobodysRun.setProcessEnvironment(headlessEnvironment());
    nobodysRun.setWorkingDirectory(base.path());
    nobodysRun.start("setpriv", asNobody({program, "-o", out, source}));
    QVERIFY(nobodysRun.waitForFinished(120000));
    const QByteArray errors = nobodysRun.readAllStandardError();
    QCOMPARE(nobodysRun.exitCode(), 1);
    QVERIFY2(errors.contains("cannot read the proxy A001_proxy.mp4: it is root's"), errors.constData());
    QCOMPARE(readFile(proxy), before);
}

void CliPrivateSourcesTest::sourceThroughAnotherUsersLink_data()
{
    // The folder that holds the link: its mode and whether nobody owns it;
    // who made the link; whether it leads to the source file itself or to
    // its folder on the way; whether it names its target relative to its own
    // folder; and whether it is followed.
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("nobodysFolder");
    QTest::addColumn<bool>("nobodysLink");
    QTest::addColumn<bool>("toTheFolder");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<bool>("followed");
    QTest::newRow("another user's, a folder anyone may write") << 0777 << false << true << false << false << false;
    QTest::newRow("another user's, a sticky folder") << 01777 << false << true << false << false << false;
    QTest::newRow("another user's, to the folder on the way") << 0777 << false << true << true << false << false;
    QTest::newRow("another user's, relative, to the folder") << 0777 << false << true << true << true << false;
    QTest::newRow("own link, a folder anyone may write") << 0777 << false << false << false << false << true;
    QTest::newRow("own link to the folder, a sticky folder") << 01777 << false << false << true << false << true;
    QTest::newRow("own link, relative") << 0777 << false << false << false << true << true;
    QTest::newRow("the folder owner's") << 0755 << true << true << false << false << true;
    QTest::newRow("another user's, a folder only its owner may write")
        << 0755 << false << true << false << false << true;
}

void CliPrivateSourcesTest::sourceThroughAnotherUsersLink()
{
    QFETCH(int, folderMode);
    QFETCH(bool, nobodysFolder);
    QFETCH(bool, nobodysLink);
    QFETCH(bool, toTheFolder);
    QFETCH(bool, relative);
    QFETCH(bool, followed);
    if (const QString whyNot = whyNoOtherUser(); !whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    // A private file in a private folder of root's, and a shared folder beside it.
    QTemporaryDir base;
    QVERIFY(setMode(base.path(), 0755));
    const QString privateFolder = base.filePath("private");
    QVERIFY(QDir().mkdir(privateFolder) && setMode(privateFolder, 0700));
    QVERIFY(makeSource(privateFolder + "/secret.mov") && setMode(privateFolder + "/secret.mov", 0600));
    const QString shared = base.filePath("shared");
    QVERIFY(QDir().mkdir(shared));
    if (nobodysFolder)
        QVERIFY(setOwner(shared, nobody, nogroup));
    const QString link = shared + (toTheFolder ? "/card" : "/A001.MOV");
    const QString target = (relative ? QString("../private") : privateFolder) + (toTheFolder ? "" : "/secret.mov");
    QVERIFY(plantLink(target, link, nobodysLink ? nobody : 0, folderMode));
    const QString source = toTheFolder ? link + "/secret.mov" : link;

    const Finished run = runCli({source}, base.path());
    const QString proxies = QFileInfo(source).path() + "/burnin_proxies";
    if (!followed) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QFile::encodeName("a link that nobody put in " + shared + " is not followed")),
                 run.err.constData());
        // Nothing was written, beside the link or where it leads.
        QCOMPARE(entriesOf(shared), QStringList{QFileInfo(link).fileName()});
        QCOMPARE(entriesOf(privateFolder), QStringList{"secret.mov"});
        return;
    }
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QString proxy = proxies + (toTheFolder ? "/secret_proxy.mp4" : "/A001_proxy.mp4");
    QCOMPARE(MediaFixtures::videoFrameCount(proxy), 5);
    QVERIFY(!nobodyReads(proxy));
}

void CliPrivateSourcesTest::outputFolderThroughAnotherUsersLink_data()
{
    // Who made the link in a folder anyone may write to, what is asked for
    // past it, and whether it is followed.
    QTest::addColumn<bool>("nobodysLink");
    QTest::addColumn<QString>("below");
    QTest::addColumn<bool>("followed");
    QTest::newRow("another user's link") << true << "" << false;
    QTest::newRow("another user's link, a folder to make past it") << true << "/day2" << false;
    QTest::newRow("own link") << false << "" << true;
    QTest::newRow("own link, a folder to make past it") << false << "/day2" << true;
}

void CliPrivateSourcesTest::outputFolderThroughAnotherUsersLink()
{
    QFETCH(bool, nobodysLink);
    QFETCH(QString, below);
    QFETCH(bool, followed);
    if (const QString whyNot = whyNoOtherUser(); !whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    QTemporaryDir base;
    QVERIFY(setMode(base.path(), 0755));
    const QString rootOnly = base.filePath("root-only");
    QVERIFY(QDir().mkdir(rootOnly) && setMode(rootOnly, 0700));
    const QString shared = base.filePath("shared");
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(plantLink(rootOnly, shared + "/out", nobodysLink ? nobody : 0, 0777));
    QVERIFY(makeSource(base.filePath("A001.MOV")));

    const Finished run = runCli({"-o", shared + "/out" + below, base.filePath("A001.MOV")}, base.path());
    if (!followed) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QFile::encodeName("a link that nobody put in " + shared)), run.err.constData());
        QCOMPARE(entriesOf(rootOnly), QStringList());
        QCOMPARE(entriesOf(shared), QStringList{"out"});
        return;
    }
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(MediaFixtures::videoFrameCount(rootOnly + below + "/A001_proxy.mp4"), 5);
}

void CliPrivateSourcesTest::chosenFolderThroughAnotherUsersLink()
{
    if (const QString whyNot = whyNoOtherUser(); !whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    QTemporaryDir base;
    QVERIFY(setMode(base.path(), 0755));
    const QString rootOnly = base.filePath("root-only");
    QVERIFY(QDir().mkdir(rootOnly) && setMode(rootOnly, 0700));
    const QString shared = base.filePath("shared");
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(plantLink(rootOnly, shared + "/out", nobody, 0777));
    QVERIFY(makeSource(base.filePath("A001.MOV")));

    // The window hands the folder as chosen, link and all; a link at the
    // folder itself is refused as any link where Frameloom writes.
    BurnInEngine engine;
    engine.setOutputFolder(shared + "/out/day2");
    engine.enqueue({QUrl::fromLocalFile(base.filePath("A001.MOV"))});
    QVERIFY(runToEnd(engine));
    const ProxyJob job = engine.jobs().first();
    QVERIFY(job.status.isFailed());
    QCOMPARE(job.status.reason(), "cannot write to " + shared + "/out/day2: a link that nobody put in " + shared
                                      + " is not followed");
    QCOMPARE(entriesOf(rootOnly), QStringList());
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    CliPrivateSourcesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cliprivatesources.moc"
