// Runs meet the folders a careful tester makes: namesakes, two programs at
// once, planted links, sources that are no files, tools that hang, a quit at
// the worst moment. Every source must come out with its own complete proxy,
// and nothing outside the output folder may be touched.
#include "FailingSystemCall.h"
#include "FakeTool.h"
#include "MediaFixtures.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"
#include "media/FFmpegLocator.h"

#include "engine/BurnInEngine.h"
#include "engine/ManifestLog.h"
#include "engine/OutputLocations.h"
#include "engine/RunController.h"
#include "engine/WorkClaim.h"
#include "media/MetadataProbe.h"
#include "media/ProcessRunner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace RunnerFixtures;

namespace {

// "name: status label" for every job, as the run_engine helper prints them.
QStringList outcomes(const BurnInEngine& engine)
{
    QStringList lines;
    for (const ProxyJob& job : engine.jobs())
        lines << job.sourceName() + ": " + job.status.label();
    return lines;
}

// The manifest's records after its header as "source -> proxy: status";
// nothing but "no CSV" when it is none.
QStringList loggedJobs(const RunFolder& folder)
{
    const std::optional<QList<QStringList>> records = folder.manifestRecords();
    if (!records)
        return {"no CSV"};
    QStringList jobs;
    for (const QStringList& record : records->mid(1))
        jobs << record.value(0) + " -> " + record.value(1) + ": " + record.value(7);
    jobs.sort();
    return jobs;
}

// What the output folder holds, hidden entries included.
QStringList outputEntries(const RunFolder& folder)
{
    // Hidden and System bring in names that start with a dot and entries such as dangling links.
    // Tests compare the whole list, so a work area, claim or temporary file left behind makes them
    // fail. Entries come sorted by name.
    return QDir(folder.outDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// An exclusive flock of a file, as another program holding it would have.
class HeldLock {
public:
    // The file is created if it is missing, but its folder must exist. A flock belongs to the open
    // file description, so this lock also stops an engine in the same process that opens the file
    // itself; that lets a test play the other program without starting one. O_CLOEXEC keeps
    // started tools from inheriting the descriptor, which would hold the lock on after release.
    explicit HeldLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        // flock waits here until the lock is free. If it fails, the descriptor is closed and set
        // to -1, so that isHeld reports the truth and the destructor has nothing to close.
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~HeldLock() { release(); }
    // A copy would own the same descriptor, and the first of the two to go would drop the lock for
    // both.
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool isHeld() const { return m_fd >= 0; }
    void release()
    {
        // Closing the only descriptor gives up the lock. Setting it to -1 afterwards lets the
        // destructor follow an explicit release without closing a number that may belong to
        // another file by then.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Starts the helper program on the sources and returns at once, so two of them can run side by
// side. The caller owns the process; destroying a QProcess that still runs kills it, so a check
// that fails early leaves no helper behind. Keeping the channels apart means messages on the error
// output cannot mix with the outcome lines on the standard output.
QProcess* startHelper(const QStringList& sources)
{
    auto* helper = new QProcess;
    helper->setProcessChannelMode(QProcess::SeparateChannels);
    helper->setReadChannel(QProcess::StandardOutput);
    helper->start(QStringLiteral(FRAMELOOM_RUN_ENGINE_HELPER), sources);
    return helper;
}

// An ffprobe that sees one packet more in every source than it holds, where
// the next frame would start: the job then expects a frame that its proxy
// cannot have, and fails once its encode is over.
QString ffprobeSeeingAFrameMore(const QString& folder)
{
    const QString oneMore = "sort -t, -k1 -g | awk -F, '{ before = last; last = $1 } "
                            "END { printf \"%.6f,__\\n\", 2 * last - before }'";
    // A query of the streams that lists their packets too lists one more of the picture's.
    const QString oneMoreListed =
        "python3 -c 'import json, sys\n"
        "d = json.load(sys.stdin)\n"
        "video = [s[\"index\"] for s in d[\"streams\"] if s[\"codec_type\"] == \"video\"][0]\n"
        "t = sorted(float(p[\"pts_time\"]) for p in d[\"packets\"] if p[\"stream_index\"] == video)\n"
        "d[\"packets\"].append({\"stream_index\": video, \"pts_time\": \"%.6f\" % (2 * t[-1] - t[-2]), "
        "\"flags\": \"__\"})\n"
        "json.dump(d, sys.stdout)'";
    return writeFakeTool(folder, "ffprobe",
                         QString("out=$('%1' \"$@\")\nstatus=$?\n"
                                 "case \"$*\" in *packet=stream_index*) printf '%s\\n' \"$out\" | %3;;\n"
                                 "*) printf '%s\\n' \"$out\";; esac\n"
                                 "case \"$*\" in *packet=pts_time,flags*) printf '%s\\n' \"$out\" | %2;; esac\n"
                                 "exit $status")
                             .arg(FFmpegLocator::ffprobePath(), oneMore, oneMoreListed));
}

// A 10-second clip at path of which only keptShare of the bytes are left, as
// a card pulled out while recording leaves it: its header comes first, as
// cameras write it, so the length it declares still stands.
bool makeCutShortClip(const QString& path, double keptShare)
{
    const QString whole = path + ".whole.mov";
    const QStringList headerFirst{"-v", "error", "-i", whole, "-c", "copy", "-movflags", "+faststart", path};
    if (!makeClip(whole, 10, 5) || !MediaFixtures::runTool("ffmpeg", headerFirst) || !QFile::remove(whole))
        return false;
    QFile clip(path);
    return clip.resize(qint64(double(clip.size()) * keptShare));
}

// The job of source after a run of its own into outputFolder (beside the
// source when none); nothing when the run did not end.
std::optional<ProxyJob> runAlone(const QUrl& source, const std::optional<QString>& outputFolder)
{
    BurnInEngine engine;
    engine.setOutputFolder(outputFolder);
    engine.enqueue({source});
    if (!runToEnd(engine))
        return std::nullopt;
    return engine.jobs().first();
}

ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

enum class Runs { twoPrograms, twoEngines, oneEngineTwoPaths };
enum class Link { chunkFolder, temporaryFile, manifest, proxy, outputFolder, workArea, claim, insideLeftover };
enum class Quit { engineDestroyed, programKilled, logCannotBeWritten };
enum class Plant { atTheProxyOnceClaimed, overTheWorkFolderOnceAPartIsThere };
enum class Fault { framesLost, cutShort };
enum class InTheWay { usersFile, link, anotherSourcesProxy };
enum class Planted { twoLines, madeUpValues, holdersOwnLine };

// An ffmpeg that waits a second before it starts, so that a test can act
// while the job is surely under way; the join (a concat) is the one held
// when joinOnly.
QString slowFFmpeg(const QString& folder, bool joinOnly)
{
    // The shell pattern looks for the word concat anywhere in the arguments. With joinOnly the
    // parts are therefore encoded at full speed and only the join waits.
    const QString wait = joinOnly ? QStringLiteral("case \"$*\" in *concat*) sleep 1;; esac\n")
                                  : QStringLiteral("sleep 1\n");
    // exec replaces the shell with the real ffmpeg, so a signal sent to the started process
    // reaches the tool itself. The real path is read while the script is written, before the
    // caller hands the script over as the override.
    return writeFakeTool(folder, "ffmpeg", wait + QStringLiteral("exec '%1' \"$@\"").arg(FFmpegLocator::ffmpegPath()));
}

// Runs frameloom-cli with arguments; its exit status, and its error output
// in errors. As root, asUser runs it as the user nobody, whom permissions
// stop. environment ("NAME=value") is added to this program's.
int runCli(const QStringList& arguments, QString* errors, bool asUser = false, const QStringList& environment = {})
{
    QProcess cli;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : environment)
        variables.insert(variable.section('=', 0, 0), variable.section('=', 1));
    cli.setProcessEnvironment(variables);
    if (asUser && geteuid() == 0)
        cli.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                         QStringLiteral(FRAMELOOM_CLI_PROGRAM)}
                                 + arguments);
    else
        cli.start(QStringLiteral(FRAMELOOM_CLI_PROGRAM), arguments);
    if (!cli.waitForFinished(120000))
        return -1;
    *errors = QString::fromUtf8(cli.readAllStandardError());
    return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

// Runs frameloom-cli with arguments under wrapper, a command line that ends
// in a bash script and its $0: the script gets scratch, a folder of its own,
// as $1, then the program's command line. The exit status, and the error
// output in errors.
int runCliWrapped(const QStringList& wrapper, const QString& scratch, const QStringList& arguments, QString* errors)
{
    QProcess cli;
    cli.start(wrapper.first(), wrapper.mid(1) + QStringList{scratch, QStringLiteral(FRAMELOOM_CLI_PROGRAM)} + arguments);
    if (!cli.waitForFinished(120000))
        return -1;
    *errors = QString::fromUtf8(cli.readAllStandardError());
    return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

// Why PID and mount namespaces cannot be made here, or an empty text.
QString whyNoNamespaces()
{
    const int status = QProcess::execute("unshare", {"--pid", "--fork", "--mount", "--mount-proc", "sh", "-c",
                                                     "command -v nsenter >/dev/null && command -v pgrep >/dev/null"});
    return status == 0 ? QString() : "unshare --pid --mount (as root), nsenter and pgrep are needed";
}

// The program in a PID namespace of its own, where it is process 1, under a
// /proc that counts the namespace above: there, process 1 is the script,
// which holds a decoy folder ($1/decoy) open under every number the program
// may give its work folder, and closes them for the program.
const QStringList underAnotherNamespacesProc{"unshare", "--pid", "--fork", "--mount", "--mount-proc", "bash", "-c",
                                             "cd \"$1/decoy\" || exit 99\n"
                                             "shift\n"
                                             "closed=\n"
                                             "for fd in $(seq 3 200); do\n"
                                             "    eval \"exec $fd<.\"\n"
                                             "    closed=\"$closed $fd<&-\"\n"
                                             "done\n"
                                             "eval unshare --pid --fork -- '\"$@\"' $closed\n",
                                             "holder"};

// The program under a /proc ($1/proc) of a PID namespace it is not in: there
// /proc/self is nobody.
const QStringList underAProcWithoutTheProgram{
    "unshare", "--mount", "--propagation", "private", "bash", "-c",
    "procs=$1/proc\n"
    "shift\n"
    "mkdir \"$procs\" || exit 99\n"
    "unshare --pid --fork sleep 120 &\n"
    "until inner=$(pgrep -P $!); do sleep 0.1; done\n"
    "nsenter --target \"$inner\" --pid mount -t proc proc \"$procs\" && mount --bind \"$procs\" /proc || exit 99\n"
    "\"$@\"\n"
    "status=$?\n"
    "kill -9 \"$inner\"\n"
    "exit $status\n",
    "holder"};

// What another user of a shared folder can do with read access alone: hold
// a lock of a file, as the user nobody, with flock(1) (its options, such as
// "-s", before the file) while command runs. Ended with all it started.
class LockOfNobody {
public:
    LockOfNobody(const QString& path, const QStringList& options, const QStringList& command)
        : m_path(path)
    {
        // A group of its own, so that the command flock starts ends with it.
        m_holder.setChildProcessModifier([] { ::setsid(); });
        m_holder.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "flock"} + options
                                      + QStringList{path} + command);
    }
    ~LockOfNobody() { release(); }
    LockOfNobody(const LockOfNobody&) = delete;
    LockOfNobody& operator=(const LockOfNobody&) = delete;

    // Whether the lock is held by now, waiting up to ten seconds for it.
    bool waitUntilHeld() const
    {
        for (int attempt = 0; attempt < 200 && m_holder.state() != QProcess::NotRunning; ++attempt) {
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
            const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (fd >= 0)
                ::close(fd);
            if (held)
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    qint64 pid() const { return m_holder.processId(); }
    void release()
    {
        if (m_holder.state() == QProcess::NotRunning)
            return;
        ::kill(-pid_t(m_holder.processId()), SIGKILL);
        m_holder.waitForFinished(10000);
    }

private:
    QString m_path;
    QProcess m_holder;
};

// Why running as another user cannot be tried here, or an empty text.
QString whyNoOtherUser()
{
    if (geteuid() != 0)
        return QStringLiteral("not running as root");
    if (QStandardPaths::findExecutable("setpriv").isEmpty() || QStandardPaths::findExecutable("flock").isEmpty())
        return QStringLiteral("setpriv or flock is missing");
    return QString();
}

qint64 modifiedNanoseconds(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Writes content to a new file at path as the user nobody when running as
// root, as anyone else who may work in a shared folder could; else as this
// user. True when it is written.
bool writeAsAnotherUser(const QString& path, const QByteArray& content)
{
    QProcess writer;
    const QStringList write{"sh", "-c", "umask 0 && cat > \"$0\"", path};
    if (geteuid() == 0)
        writer.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + write);
    else
        writer.start(write.first(), write.mid(1));
    if (!writer.waitForStarted())
        return false;
    writer.write(content);
    writer.closeWriteChannel();
    return writer.waitForFinished() && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
}

// The address space frameloom-cli gets where a test plants a file larger than
// that: reading it whole would end the program.
constexpr rlim_t cliMemoryLimit = rlim_t(1) << 30;

// Starts frameloom-cli with arguments in cli, within cliMemoryLimit.
void startWithinMemoryLimit(QProcess& cli, const QStringList& arguments)
{
    cli.setChildProcessModifier([] {
        const rlimit limit{cliMemoryLimit, cliMemoryLimit};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(125);
    });
    cli.start(QStringLiteral(FRAMELOOM_CLI_PROGRAM), arguments);
}

} // namespace

class RunSafetyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void proxyNameRule_data();
    void proxyNameRule();
    void sharedFolderProxyNameRule_data();
    void sharedFolderProxyNameRule();
    void namesakesGetTheirOwnProxies_data();
    void namesakesGetTheirOwnProxies();
    void twoRunsOnOneFolder_data();
    void twoRunsOnOneFolder();
    void claimedWorkWaitsAndItsLeftoversStay();
    void earlierVersionAtWorkIsWaitedFor();
    void linksAreNeverFollowed_data();
    void linksAreNeverFollowed();
    void onlyRegularFilesAreSources_data();
    void onlyRegularFilesAreSources();
    void toolMakingNoProgressFailsItsJob_data();
    void toolMakingNoProgressFailsItsJob();
    void proxyAndLogLineGoTogether_data();
    void proxyAndLogLineGoTogether();
    void anyNameIsEncodedAndJoined_data();
    void anyNameIsEncodedAndJoined();
    void truncatedSourceFailsWithWhatIsMissing_data();
    void truncatedSourceFailsWithWhatIsMissing();
    void failedProxyIsKeptAsideAndMadeAgain_data();
    void failedProxyIsKeptAsideAndMadeAgain();
    void failedProxyLeavesWhatIsAtItsNameAlone_data();
    void failedProxyLeavesWhatIsAtItsNameAlone();
    void stopDuringTheChecksKeepsOnlyTheParts();
    void sourceChangedDuringItsJobFails_data();
    void sourceChangedDuringItsJobFails();
    void linksPlantedDuringAJob_data();
    void linksPlantedDuringAJob();
    void sourcesNamedLikeWorkFiles();
    void hardLinkAtTheClaim();
    void claimLinesAreNeverCopiedIntoTheLog_data();
    void claimLinesAreNeverCopiedIntoTheLog();
    void hugeFilesAreNeverReadWhole_data();
    void hugeFilesAreNeverReadWhole();
    void leftoversGoBeforeAlreadyDone();
    void fileThatIsNotAProxyIsInTheWay();
    void unwritableLogFailsTheRunAndKeepsTheLine();
    void unwritableLogIsToldForAFailure();
    void fullDiskDuringTheJoinLeavesNothing();
    void outOfRangeTimecodeCountsAsNone();
    void permissionProblemsNameTheFolder_data();
    void permissionProblemsNameTheFolder();
    void workAreaThatCannotBeOpenedToOthers_data();
    void workAreaThatCannotBeOpenedToOthers();
    void workFilesStayInTheJobsOwnFolder_data();
    void workFilesStayInTheJobsOwnFolder();
    void failureDetailsNameTheWorkFolder_data();
    void failureDetailsNameTheWorkFolder();
    void locksOfAnotherUserEndTheirWait_data();
    void locksOfAnotherUserEndTheirWait();
    void heldClaimShowsItsHolderAtWork();
    void claimGivenUpMeanwhileIsTakenNotRefused();
    void workAreaMadeByAnotherUser_data();
    void workAreaMadeByAnotherUser();

private:
    QString clip(const QString& name) const { return m_clips.filePath(name); }

    // The clips are made once in initTestCase and shared by the tests, which encode copies of
    // them. A test that changes, cuts or replaces its source must do that to a copy, or later
    // tests would start from a different clip.
    QTemporaryDir m_clips;
};

void RunSafetyTest::initTestCase()
{
    // The engines created in this process run with the smallest preset; runs through the command
    // line name it themselves with --preset tiny.
    QualityPresets::setSaved(QualityPreset::tiny);
    QVERIFY(makeClip(clip("short.mov"), 2));
    // This is the clip for the tests that need an encode in chunks: they wait for part_0000.mp4 or
    // hold up the join of the parts. short.mov serves where one step is enough.
    QVERIFY(makeClip(clip("long.mov"), 91, 2, false));
}

// QTest calls this after every row, also after one that failed halfway. Without it the next row
// would go on using a fake tool whose temporary folder is already deleted, or the shortened stall
// limit.
void RunSafetyTest::cleanup()
{
    FFmpegLocator::overrideToolPathsForTesting(QString(), QString());
    ProcessRunner::setStallSecondsForTesting(60);
}

void RunSafetyTest::proxyNameRule_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("folder");
    // The source from which the proxy already at the plain name was made. An empty string stands
    // for none and becomes nullopt in the test body.
    QTest::addColumn<QString>("plainProxyOrigin");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no namesake") << "take.mov" << QStringList{"take.mov", "other.mov", "take.txt"} << ""
                                 << "take_proxy.mp4";
    // Of two namesakes, the one whose file name sorts first gets the plain name: "take.mov" comes
    // before "take.mp4" because o comes before p. The other keeps its extension inside the proxy
    // name, which tells the two apart.
    QTest::newRow("first of two namesakes") << "take.mov" << QStringList{"take.mov", "take.mp4"} << ""
                                            << "take_proxy.mp4";
    QTest::newRow("second of two namesakes") << "take.mp4" << QStringList{"take.mov", "take.mp4"} << ""
                                             << "take.mp4_proxy.mp4";
    QTest::newRow("capitals sort first") << "a.mov" << QStringList{"a.MOV", "a.mov"} << "" << "a.mov_proxy.mp4";
    // The names are namesakes although their capitals differ, so that their proxies would not
    // clash on a file system that ignores case. The order between them does heed case: "Take.mov"
    // comes first, and take.MP4 gets the longer name.
    QTest::newRow("case is ignored") << "take.MP4" << QStringList{"Take.mov", "take.MP4"} << ""
                                     << "take.MP4_proxy.mp4";
    // A proxy that exists outweighs the order. take.MOV sorts first, but the plain name already
    // holds the proxy of take.mov, which must go on finding it there.
    QTest::newRow("the proxy there is its own") << "take.mov" << QStringList{"take.MOV", "take.mov"} << "take.mov"
                                                << "take_proxy.mp4";
    QTest::newRow("the proxy there is another's")
        << "take.MOV" << QStringList{"take.MOV", "take.mov"} << "take.mov" << "take.MOV_proxy.mp4";
    // Having no namesake in the folder is not enough for the plain name: the proxy lying there was
    // made from take.mov, perhaps since removed, and must not be taken for this source's own.
    QTest::newRow("another's, without a namesake") << "take.mp4" << QStringList{"take.mp4"} << "take.mov"
                                                   << "take.mp4_proxy.mp4";
}

void RunSafetyTest::proxyNameRule()
{
    QFETCH(QString, source);
    QFETCH(QStringList, folder);
    QFETCH(QString, plainProxyOrigin);
    QFETCH(QString, expected);
    // The rule distinguishes a missing origin from a known one, so the empty table cell must not
    // reach it as an empty file name.
    const std::optional<QString> origin = plainProxyOrigin.isEmpty() ? std::nullopt : std::optional(plainProxyOrigin);
    QCOMPARE(chooseProxyFileName(source, folder, origin), expected);
}

void RunSafetyTest::sharedFolderProxyNameRule_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("sharing");
    QTest::addColumn<QString>("plainProxyOrigin");
    QTest::addColumn<QString>("expected");
    const QString a = "/media/phoneA/DCIM/IMG_0001.MOV";
    const QString b = "/media/phoneB/DCIM/IMG_0001.MOV";
    // Sources gathered from several folders can share the whole file name, so the extension cannot
    // tell them apart. The mark is a tilde and the first eight hex digits of the SHA-1 of the full
    // path, which stays the same from run to run as long as the path does.
    const QString markedB = "IMG_0001~" + QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha1).toHex().left(8)
        + "_proxy.mp4";
    QTest::newRow("alone") << a << QStringList{a} << "" << "IMG_0001_proxy.mp4";
    // The list names b first, yet a gets the plain name: the paths are compared, and the order in
    // which they were added plays no part.
    QTest::newRow("the first path of two namesakes") << a << QStringList{b, a} << "" << "IMG_0001_proxy.mp4";
    QTest::newRow("the second path") << b << QStringList{a, b} << "" << markedB;
    QTest::newRow("the proxy there is its own") << b << QStringList{a, b} << b << "IMG_0001_proxy.mp4";
    QTest::newRow("the proxy there is the other phone's") << b << QStringList{b} << a << markedB;
    // The origin may be a bare file name, as recorded by a proxy made beside its source. It is
    // matched with the file name of the path, so such a proxy is still recognised after it moved
    // to a shared folder.
    QTest::newRow("a proxy made beside its source, gathered here") << a << QStringList{a} << "IMG_0001.MOV"
                                                                    << "IMG_0001_proxy.mp4";
    // File names are compared before paths. /a/ sorts ahead of /z/, but "IMG_0001.MOV" comes
    // before "img_0001.mov", so the source in /z/ wins.
    QTest::newRow("a file name sorting first wins over paths")
        << "/z/IMG_0001.MOV" << QStringList{"/a/img_0001.mov", "/z/IMG_0001.MOV"} << "" << "IMG_0001_proxy.mp4";
}

void RunSafetyTest::sharedFolderProxyNameRule()
{
    QFETCH(QString, source);
    QFETCH(QStringList, sharing);
    QFETCH(QString, plainProxyOrigin);
    QFETCH(QString, expected);
    const std::optional<QString> origin = plainProxyOrigin.isEmpty() ? std::nullopt : std::optional(plainProxyOrigin);
    QCOMPARE(chooseSharedProxyFileName(source, sharing, origin), expected);
}

void RunSafetyTest::namesakesGetTheirOwnProxies_data()
{
    // A first run over some sources; then some are removed, and a second run
    // goes over the others. Every source is a second longer than the one
    // before it, so a proxy's length tells which source it was made from.
    QTest::addColumn<QStringList>("firstRun");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("secondRun");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("take.mov and take.mp4")
        << QStringList() << QStringList() << QStringList{"take.mov", "take.mp4"}
        << QStringList{"take.mov: Done -> take_proxy.mp4", "take.mp4: Done -> take.mp4_proxy.mp4"};
    // a.mov is queued first and still gets the longer name, since the sorted names decide and not
    // the order of the jobs.
    QTest::newRow("a.mov and a.MOV") << QStringList() << QStringList() << QStringList{"a.mov", "a.MOV"}
                                     << QStringList{"a.mov: Done -> a.mov_proxy.mp4", "a.MOV: Done -> a_proxy.mp4"};
    QTest::newRow("namesake added later sorts first")
        << QStringList{"take.mov"} << QStringList() << QStringList{"take.mov", "take.MOV"}
        << QStringList{"take.mov: Already done -> take_proxy.mp4", "take.MOV: Done -> take.MOV_proxy.mp4"};
    // The first proxy outlives its source. The second run must leave it as it is and choose
    // another name for take.mp4.
    QTest::newRow("proxy of a source that is gone")
        << QStringList{"take.mov"} << QStringList{"take.mov"} << QStringList{"take.mp4"}
        << QStringList{"take.mp4: Done -> take.mp4_proxy.mp4"};
}

void RunSafetyTest::namesakesGetTheirOwnProxies()
{
    QFETCH(QStringList, firstRun);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, secondRun);
    QFETCH(QStringList, expected);
    RunFolder folder;
    QStringList names = firstRun;
    for (const QString& name : secondRun) {
        if (!names.contains(name))
            names << name;
    }
    const auto secondsOf = [&](const QString& name) { return 1.0 + double(names.indexOf(name)); };
    QStringList expectedLog;
    if (!firstRun.isEmpty()) {
        BurnInEngine engine;
        for (const QString& name : firstRun) {
            QVERIFY(makeClip(folder.path(name), secondsOf(name), 5, false));
            engine.enqueue({folder.url(name)});
            expectedLog << name + " -> " + proxyFileName(name) + ": done";
        }
        QVERIFY(runToEnd(engine));
    }
    const QByteArray firstProxy = readFile(folder.outPath("take_proxy.mp4"));
    for (const QString& name : removed)
        QVERIFY(QFile::remove(folder.path(name)));
    // Namesakes added after the first run.
    for (const QString& name : secondRun) {
        if (!QFileInfo::exists(folder.path(name)))
            QVERIFY(makeClip(folder.path(name), secondsOf(name), 5, false));
    }
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());

    BurnInEngine engine;
    for (const QString& name : secondRun)
        engine.enqueue({folder.url(name)});
    QVERIFY(runToEnd(engine));

    QStringList results;
    for (const ProxyJob& job : engine.jobs()) {
        const QString name = job.sourceName();
        const QString row = expected.filter(QRegularExpression("^" + QRegularExpression::escape(name) + ":")).value(0);
        const QString proxyName = row.section(" -> ", 1);
        results << name + ": " + job.status.label() + " -> " + proxyName;
        const QString proxy = folder.outPath(proxyName);
        QVERIFY2(MediaFixtures::decodeErrors(proxy).isEmpty(), qPrintable(proxy));
        // Each proxy is made from its own source.
        QVERIFY2(qAbs(MediaFixtures::probeEntry(proxy, "format=duration").toDouble() - secondsOf(name)) < 0.3,
                 qPrintable(name + " has " + proxyName));
        if (job.status == JobStatus::done())
            expectedLog << name + " -> " + proxyName + ": done";
    }
    QCOMPARE(results, expected);
    expectedLog.removeDuplicates();
    expectedLog.sort();
    // One line a source, in whichever run made it; a skip adds none.
    QCOMPARE(loggedJobs(folder), expectedLog);
    if (!removed.isEmpty())
        QCOMPARE(readFile(folder.outPath("take_proxy.mp4")), firstProxy);

    // Once made, every proxy keeps its name: the next run finds them all done.
    BurnInEngine again;
    for (const QString& name : secondRun)
        again.enqueue({folder.url(name)});
    QVERIFY(runToEnd(again));
    for (const ProxyJob& job : again.jobs())
        QCOMPARE(job.status, JobStatus::skipped());
    QCOMPARE(loggedJobs(folder), expectedLog);
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::twoRunsOnOneFolder_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<Runs>("runs");
    QTest::newRow("two programs, shared sources")
        << QStringList{"a.mov", "b.mov", "c.mov"} << QStringList{"a.mov", "b.mov", "c.mov"} << Runs::twoPrograms;
    QTest::newRow("two programs, different sources")
        << QStringList{"a.mov", "b.mov"} << QStringList{"c.mov", "d.mov"} << Runs::twoPrograms;
    QTest::newRow("two engines in one program, shared sources")
        << QStringList{"a.mov", "b.mov", "c.mov"} << QStringList{"c.mov", "b.mov", "a.mov"} << Runs::twoEngines;
    // The second list reaches the folder through a link to it: two jobs, one source.
    QTest::newRow("one engine, each source under two paths")
        << QStringList{"a.mov", "b.mov"} << QStringList{"a.mov", "b.mov"} << Runs::oneEngineTwoPaths;
}

void RunSafetyTest::twoRunsOnOneFolder()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(Runs, runs);
    RunFolder folder;
    QStringList names = first + second;
    names.removeDuplicates();
    for (const QString& name : names)
        QVERIFY(QFile::copy(clip("short.mov"), folder.path(name)));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    QTemporaryDir linkHolder;
    const QString linkedFolder = linkHolder.filePath("card");
    QVERIFY(QFile::link(folder.path(), linkedFolder));
    const auto paths = [&](const QStringList& list, const QString& base) {
        QStringList result;
        for (const QString& name : list)
            result << base + '/' + name;
        return result;
    };

    QStringList reported;
    if (runs == Runs::twoPrograms) {
        std::unique_ptr<QProcess> one(startHelper(paths(first, folder.path())));
        std::unique_ptr<QProcess> other(startHelper(paths(second, folder.path())));
        for (QProcess* helper : {one.get(), other.get()}) {
            QVERIFY(helper->waitForFinished(120000));
            QCOMPARE(helper->exitCode(), 0);
            reported << QString::fromUtf8(helper->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        }
    } else {
        BurnInEngine one;
        BurnInEngine other;
        BurnInEngine& forSecond = runs == Runs::twoEngines ? other : one;
        const QString secondBase = runs == Runs::twoEngines ? folder.path() : linkedFolder;
        for (const QString& path : paths(first, folder.path()))
            one.enqueue({QUrl::fromLocalFile(path)});
        for (const QString& path : paths(second, secondBase))
            forSecond.enqueue({QUrl::fromLocalFile(path)});
        RunController oneRunner(&one);
        RunController otherRunner(&other);
        oneRunner.start();
        otherRunner.start();
        QTRY_VERIFY_WITH_TIMEOUT(!one.isRunning() && !other.isRunning(), 120000);
        reported << outcomes(one) << outcomes(other);
    }

    // Each source is encoded once; a run that met it later finds it done.
    for (const QString& name : names) {
        QCOMPARE(reported.count(name + ": Done"), 1);
        QCOMPARE(reported.filter(name + ":").size(), first.count(name) + second.count(name));
        const QString proxy = folder.outPath(proxyFileName(name));
        QVERIFY2(MediaFixtures::decodeErrors(proxy).isEmpty(), qPrintable(MediaFixtures::decodeErrors(proxy)));
        QCOMPARE(MediaFixtures::videoFrameCount(proxy), MediaFixtures::videoFrameCount(clip("short.mov")));
    }
    const QList<QByteArray> lines = folder.manifestLines();
    QCOMPARE(lines.value(0) + '\n', ManifestLog::headerLine().toUtf8());
    QStringList expectedLog;
    for (const QString& name : names)
        expectedLog << name + " -> " + proxyFileName(name) + ": done";
    expectedLog.sort();
    QCOMPARE(loggedJobs(folder), expectedLog);
    QStringList expectedEntries{"manifest.csv"};
    for (const QString& name : names)
        expectedEntries << proxyFileName(name);
    expectedEntries.sort();
    QCOMPARE(outputEntries(folder), expectedEntries);
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::claimedWorkWaitsAndItsLeftoversStay()
{
    // Another program holds the claim on claimed.mov's proxy; what lies in
    // its work folder is that program's work in progress.
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("claimed.mov")));
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("free.mov")));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    QVERIFY(QDir().mkpath(folder.outPath(".frameloom/claimed.a1b2c3")));
    QVERIFY(writeFile(folder.outPath(".frameloom/claimed.a1b2c3/part_0000.mp4"), "being written elsewhere"));
    HeldLock claim(folder.outPath(".frameloom/claimed.claim"));
    QVERIFY(claim.isHeld());
    BurnInEngine engine;
    engine.enqueue({folder.url("claimed.mov")});
    engine.enqueue({folder.url("free.mov")});
    const QUuid claimed = engine.jobs().at(0).id;
    const QUuid free = engine.jobs().at(1).id;
    RunController runner(&engine);
    QSignalSpy finished(&runner, &RunController::runFinished);

    runner.start();
    // The run goes on with the next job meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(engine.job(free)->status, JobStatus::done(), 60000);
    QCOMPARE(engine.job(claimed)->status, JobStatus::queued());
    QVERIFY(engine.isRunning());
    QCOMPARE(readFile(folder.outPath(".frameloom/claimed.a1b2c3/part_0000.mp4")), QByteArray("being written elsewhere"));

    // The other program ends without a proxy: its leftovers are stale now.
    claim.release();
    QVERIFY(finished.wait(60000));
    QCOMPARE(engine.job(claimed)->status, JobStatus::done());
    QVERIFY(MediaFixtures::decodeErrors(folder.outPath("claimed_proxy.mp4")).isEmpty());
    QCOMPARE(outputEntries(folder), QStringList({"claimed_proxy.mp4", "free_proxy.mp4", "manifest.csv"}));
    QCOMPARE(loggedJobs(folder), QStringList({"claimed.mov -> claimed_proxy.mp4: done",
                                              "free.mov -> free_proxy.mp4: done"}));
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::earlierVersionAtWorkIsWaitedFor()
{
    // An earlier version, which kept its claim and work beside the proxy,
    // works on claimed.mov's proxy on another machine.
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("claimed.mov")));
    QVERIFY(QDir().mkpath(folder.outPath(".chunks_claimed")));
    QVERIFY(writeFile(folder.outPath(".tmp_claimed_proxy.mp4"), "being written elsewhere"));
    QVERIFY(writeFile(folder.outPath(".chunks_claimed/part_0000.mp4"), "being written elsewhere"));
    HeldLock claim(folder.outPath(".claim_claimed_proxy.mp4"));
    QVERIFY(claim.isHeld());
    BurnInEngine engine;
    engine.enqueue({folder.url("claimed.mov")});
    const QUuid claimed = engine.jobs().at(0).id;
    RunController runner(&engine);
    QSignalSpy finished(&runner, &RunController::runFinished);

    runner.start();
    QTest::qWait(1500);
    QCOMPARE(engine.job(claimed)->status, JobStatus::queued());
    QVERIFY(engine.isRunning());
    QCOMPARE(readFile(folder.outPath(".tmp_claimed_proxy.mp4")), QByteArray("being written elsewhere"));
    QCOMPARE(readFile(folder.outPath(".chunks_claimed/part_0000.mp4")), QByteArray("being written elsewhere"));

    // It ends without a proxy: its leftovers are stale now.
    claim.release();
    QVERIFY(finished.wait(60000));
    QCOMPARE(engine.job(claimed)->status, JobStatus::done());
    QCOMPARE(outputEntries(folder), QStringList({"claimed_proxy.mp4", "manifest.csv"}));
}

void RunSafetyTest::linksAreNeverFollowed_data()
{
    QTest::addColumn<Link>("link");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("linkName");
    // Says whether the link stops the job. Links at names a job has to use do; links at names it
    // no longer uses, or inside a leftover folder it only removes, do not.
    QTest::addColumn<bool>("failsTheJob");
    // Names of earlier versions: no longer used, left alone.
    QTest::newRow("earlier chunk folder") << Link::chunkFolder << "long.mov" << ".chunks_long" << false;
    QTest::newRow("earlier temporary file") << Link::temporaryFile << "clip.mov" << ".tmp_clip_proxy.mp4" << false;
    QTest::newRow("earlier claim file") << Link::claim << "clip.mov" << ".claim_clip_proxy.mp4" << false;
    // The name could write lines of its choosing into the link's target.
    QTest::newRow("manifest, source name with line breaks")
        << Link::manifest << "x\nroot,line\n.mov" << "manifest.csv" << true;
    QTest::newRow("proxy") << Link::proxy << "clip.mov" << "clip_proxy.mp4" << true;
    QTest::newRow("output folder") << Link::outputFolder << "clip.mov" << "burnin_proxies" << true;
    QTest::newRow("work area") << Link::workArea << "long.mov" << ".frameloom" << true;
    QTest::newRow("claim file") << Link::claim << "clip.mov" << ".frameloom/clip.claim" << true;
    // A leftover work folder is the run's own to remove, but not what its links point to.
    QTest::newRow("inside a leftover work folder")
        << Link::insideLeftover << "clip.mov" << ".frameloom/clip.x1y2z3/part_0000.mp4" << false;
}

void RunSafetyTest::linksAreNeverFollowed()
{
    QFETCH(Link, link);
    QFETCH(QString, source);
    QFETCH(QString, linkName);
    QFETCH(bool, failsTheJob);
    RunFolder folder;
    QVERIFY(QFile::copy(clip(source == "long.mov" ? "long.mov" : "short.mov"), folder.path(source)));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    // Somebody else's things, outside the output folder.
    QTemporaryDir elsewhere;
    QVERIFY(writeFile(elsewhere.filePath("precious.txt"), "keep me\n"));
    // Each link leads to the kind of thing expected at its name. A job that followed it would then
    // succeed in writing or deleting there, and the comparison of the target would show it.
    const bool targetIsFolder = link == Link::chunkFolder || link == Link::outputFolder || link == Link::workArea;
    const QString target = targetIsFolder ? elsewhere.path() : elsewhere.filePath("precious.txt");
    // When the output folder itself is the link, it must not be created first, since the link
    // takes its name.
    QVERIFY(QDir().mkpath(link == Link::outputFolder ? folder.path() : folder.outDir()));
    const QString linkPath = link == Link::outputFolder ? folder.outDir() : folder.outPath(linkName);
    QVERIFY(QDir().mkpath(QFileInfo(linkPath).path()));
    // A link to a folder lies in the leftover as well. A recursive removal that went down into it
    // would delete precious.txt, whereas removing the link itself leaves the target alone.
    if (link == Link::insideLeftover)
        QVERIFY(QFile::link(elsewhere.path(), folder.outPath(".frameloom/clip.x1y2z3/inner")));
    QVERIFY(QFile::link(target, linkPath));
    const QMap<QString, QByteArray> targetBefore = fileDigests(elsewhere.path());

    BurnInEngine engine;
    engine.enqueue({folder.url(source)});
    QVERIFY(runToEnd(engine));

    const ProxyJob job = engine.jobs().first();
    QCOMPARE(fileDigests(elsewhere.path()), targetBefore);
    QCOMPARE(readFile(elsewhere.filePath("precious.txt")), QByteArray("keep me\n"));
    QCOMPARE(fileDigests(folder.path()), sources);
    if (link == Link::insideLeftover) {
        QCOMPARE(job.status, JobStatus::done());
        QCOMPARE(outputEntries(folder), QStringList({"clip_proxy.mp4", "manifest.csv"}));
        return;
    }
    // The link itself stays too: it was neither removed nor replaced by a real file or folder.
    QCOMPARE(QFileInfo(linkPath).symLinkTarget(), target);
    if (!failsTheJob) {
        QCOMPARE(job.status, JobStatus::done());
        QCOMPARE(outputEntries(folder), QStringList({linkName, QFileInfo(source).completeBaseName() + "_proxy.mp4",
                                                     "manifest.csv"}));
        return;
    }
    // The reason names only the last part of the path, for example "clip.claim is a symbolic
    // link", while the detail gives the full path.
    QCOMPARE(job.status, JobStatus::failed(QFileInfo(linkName).fileName() + " is a symbolic link"));
    QVERIFY2(job.errorDetail && job.errorDetail->contains(linkPath), qPrintable(job.errorDetail.value_or("")));
    // These jobs fail before anything is logged. The two exceptions cannot be checked this way:
    // with them the path to the manifest itself leads through the planted link.
    if (link != Link::outputFolder && link != Link::manifest)
        QVERIFY(!QFileInfo::exists(folder.outPath("manifest.csv")));
}

void RunSafetyTest::onlyRegularFilesAreSources_data()
{
    // The text does double duty: it selects what is created at clip.mov, and it is the wording
    // expected in the error detail.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("dropFolder");
    QTest::newRow("FIFO") << "a FIFO (named pipe)" << false;
    QTest::newRow("device, through a link") << "a device" << false;
    QTest::newRow("folder, in a dropped folder") << "a folder" << true;
}

void RunSafetyTest::onlyRegularFilesAreSources()
{
    QFETCH(QString, kind);
    QFETCH(bool, dropFolder);
    RunFolder folder;
    const QString odd = folder.path("clip.mov");
    if (kind == "a FIFO (named pipe)")
        QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0644), 0);
    else if (kind == "a device")
        QVERIFY(QFile::link("/dev/zero", odd));
    else
        QVERIFY(QDir().mkpath(odd));
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("good.mov")));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    BurnInEngine engine;
    if (dropFolder)
        engine.enqueue({QUrl::fromLocalFile(folder.path())});
    else
        engine.enqueue({QUrl::fromLocalFile(odd), folder.url("good.mov")});
    QCOMPARE(engine.jobs().size(), 2);

    QVERIFY(runToEnd(engine));

    for (const ProxyJob& job : engine.jobs()) {
        if (job.sourceName() == "good.mov") {
            QCOMPARE(job.status, JobStatus::done());
            continue;
        }
        QCOMPARE(job.status, JobStatus::failed("not a regular file"));
        QCOMPARE(job.progress, 0.0);
        QCOMPARE(*job.errorDetail, odd + " is " + kind + ", not a regular file: only files are encoded.");
    }
    QCOMPARE(loggedJobs(folder), QStringList({"clip.mov -> clip_proxy.mp4: failed: metadata",
                                              "good.mov -> good_proxy.mp4: done"}));
    if (kind == "a FIFO (named pipe)") {
        // Nobody is left reading it.
        QCOMPARE(::open(QFile::encodeName(odd).constData(), O_WRONLY | O_NONBLOCK), -1);
        QCOMPARE(errno, ENXIO);
    }
    QVERIFY(processesMentioning(folder.path()).isEmpty());
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::toolMakingNoProgressFailsItsJob_data()
{
    QTest::addColumn<QString>("silentTool");
    QTest::addColumn<QString>("reason");
    QTest::newRow("probe") << "ffprobe" << "could not read metadata: ffprobe made no progress";
    QTest::newRow("encoder") << "ffmpeg" << "encode error: ffmpeg made no progress";
}

void RunSafetyTest::toolMakingNoProgressFailsItsJob()
{
    QFETCH(QString, silentTool);
    QFETCH(QString, reason);
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    QTemporaryDir tools;
    // As a tool stuck on a dead network share would: nothing printed, no end.
    const QString silent = writeFakeTool(tools.path(), silentTool, "exec sleep 297");
    // Only one of the two tools is replaced. The empty path leaves the other at its default, so
    // the job gets as far as the silent one.
    FFmpegLocator::overrideToolPathsForTesting(silentTool == "ffmpeg" ? silent : QString(),
                                               silentTool == "ffprobe" ? silent : QString());
    // Long enough for every real query of a small clip, even on a busy machine.
    ProcessRunner::setStallSecondsForTesting(3);
    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});

    QVERIFY(runToEnd(engine));

    const ProxyJob job = engine.jobs().first();
    QCOMPARE(job.status, JobStatus::failed(reason));
    QVERIFY2(job.errorDetail && job.errorDetail->contains("made no progress"),
             qPrintable(job.errorDetail.value_or("")));
    // The silent tool must have been ended along with its job and not just abandoned.
    QVERIFY(processesMentioning("sleep 297").isEmpty());
    QVERIFY(!QFileInfo::exists(folder.outPath("clip_proxy.mp4")));
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::proxyAndLogLineGoTogether_data()
{
    QTest::addColumn<Quit>("quit");
    QTest::newRow("engine destroyed") << Quit::engineDestroyed;
    QTest::newRow("program killed") << Quit::programKilled;
    QTest::newRow("log cannot be written") << Quit::logCannotBeWritten;
}

void RunSafetyTest::proxyAndLogLineGoTogether()
{
    QFETCH(Quit, quit);
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    QVERIFY(QDir().mkpath(folder.outDir()));
    const QString log = folder.outPath("manifest.csv");
    const QString proxy = folder.outPath("clip_proxy.mp4");

    if (quit == Quit::logCannotBeWritten) {
        // A full disk: the log has room for no more line.
        const QByteArray earlier = ManifestLog::headerLine().toUtf8() + QByteArray("an earlier line\n").repeated(12000);
        QVERIFY(writeFile(log, earlier));
        {
            FileSizeLimit full(earlier.size() + 40);
            BurnInEngine engine;
            engine.enqueue({folder.url("clip.mov")});
            QVERIFY(runToEnd(engine));
            const JobStatus status = engine.jobs().first().status;
            QVERIFY2(status.isFailed() && status.reason().startsWith("manifest.csv could not be written: "),
                     qPrintable(status.label()));
        }
        QCOMPARE(readFile(log), earlier);
    } else {
        // Another program holds the log while the proxy is moved into place;
        // the quit comes then.
        QVERIFY(writeFile(log, QByteArray()));
        HeldLock logLock(log);
        QVERIFY(logLock.isHeld());
        if (quit == Quit::programKilled) {
            std::unique_ptr<QProcess> helper(startHelper({folder.path("clip.mov")}));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(proxy) || helper->state() == QProcess::NotRunning, 60000);
            QVERIFY(helper->state() == QProcess::Running);
            ::kill(static_cast<pid_t>(helper->processId()), SIGKILL);
            QVERIFY(helper->waitForFinished());
        } else {
            auto engine = std::make_unique<BurnInEngine>();
            engine->enqueue({folder.url("clip.mov")});
            auto runner = std::make_unique<RunController>(engine.get());
            runner->start();
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(proxy), 60000);
            QVERIFY(engine->isRunning());
            runner.reset();
            engine.reset();
        }
        logLock.release();
        QCOMPARE(readFile(log), QByteArray());
    }
    QVERIFY(MediaFixtures::decodeErrors(proxy).isEmpty());

    // The next run meets the proxy and finishes its log line.
    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});
    QVERIFY(runToEnd(engine));
    QCOMPARE(engine.jobs().first().status, JobStatus::skipped());
    QCOMPARE(folder.manifestLines().value(0) + '\n', ManifestLog::headerLine().toUtf8());
    const std::optional<QList<QStringList>> records = folder.manifestRecords();
    QVERIFY(records);
    QCOMPARE(records->last().mid(0, 2), QStringList({"clip.mov", "clip_proxy.mp4"}));
    QCOMPARE(records->last().value(7), QString("done"));
    const auto isClipRecord = [](const QStringList& record) { return record.value(0) == "clip.mov"; };
    QCOMPARE(std::count_if(records->cbegin(), records->cend(), isClipRecord), 1);
    QCOMPARE(outputEntries(folder), QStringList({"clip_proxy.mp4", "manifest.csv"}));
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::anyNameIsEncodedAndJoined_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("clipName");
    // A line break cannot stand in the join's list of parts.
    QTest::newRow("line break, chunked") << "take\none.mov" << "long.mov";
    // 251 bytes: the proxy's own name and every hidden name would pass 255 bytes.
    QTest::newRow("251 bytes, chunked") << QString(247, 'x') + ".mov" << "long.mov";
    // Each of the 123 characters takes two bytes in UTF-8: 246 bytes, and "x.mov" makes 251. The
    // proxy would need 247 + 10 = 257 bytes, so the name has to be shortened by bytes, not by
    // characters.
    QTest::newRow("251 bytes of two-byte characters") << QString(123, QChar(0xe9)) + "x.mov" << "short.mov";
}

void RunSafetyTest::anyNameIsEncodedAndJoined()
{
    QFETCH(QString, name);
    QFETCH(QString, clipName);
    RunFolder folder;
    QVERIFY(QFile::copy(clip(clipName), folder.path(name)));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    BurnInEngine engine;
    engine.enqueue({folder.url(name)});
    QVERIFY(runToEnd(engine));

    const ProxyJob job = engine.jobs().first();
    QVERIFY2(job.status == JobStatus::done(), qPrintable(job.status.label() + ": " + job.errorDetail.value_or("")));
    const QString proxyName = proxyFileName(name);
    QVERIFY(QFile::encodeName(proxyName).size() <= 255);
    const QString proxy = folder.outPath(proxyName);
    QVERIFY2(MediaFixtures::decodeErrors(proxy).isEmpty(), qPrintable(proxy));
    QCOMPARE(MediaFixtures::videoFrameCount(proxy), MediaFixtures::videoFrameCount(folder.path(name)));
    QStringList expectedEntries{proxyName, "manifest.csv"};
    expectedEntries.sort();
    QCOMPARE(outputEntries(folder), expectedEntries);
    // The name is one field of one record, whatever it holds.
    QCOMPARE(loggedJobs(folder), QStringList({name + " -> " + proxyName + ": done"}));
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::truncatedSourceFailsWithWhatIsMissing_data()
{
    QTest::addColumn<double>("keptShare");
    QTest::addColumn<bool>("isShort");
    QTest::newRow("whole") << 1.0 << false;
    QTest::newRow("half the file") << 0.5 << true;
}

void RunSafetyTest::truncatedSourceFailsWithWhatIsMissing()
{
    QFETCH(double, keptShare);
    QFETCH(bool, isShort);
    RunFolder folder;
    QVERIFY(makeCutShortClip(folder.path("clip.mov"), keptShare));
    QCOMPARE(MediaFixtures::probeEntry(folder.path("clip.mov"), "format=duration").toDouble(), 10.0);
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());

    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});
    QVERIFY(runToEnd(engine));
    const ProxyJob job = engine.jobs().first();
    // What was made stays either way, whole to its last readable frame.
    const QString made = folder.outPath(isShort ? "clip_proxy.failed.mp4" : "clip_proxy.mp4");
    QVERIFY2(MediaFixtures::decodeErrors(made).isEmpty(), qPrintable(made));
    const double madeSeconds = MediaFixtures::probeEntry(made, "format=duration").toDouble();
    if (isShort) {
        const QRegularExpressionMatch reason =
            QRegularExpression("^proxy is (\\d+\\.\\d) s short of the source$").match(job.status.reason());
        QVERIFY2(job.status.isFailed() && reason.hasMatch(), qPrintable(job.status.label()));
        QVERIFY(qAbs(reason.captured(1).toDouble() - (10.0 - madeSeconds)) <= 0.1);
        QVERIFY(madeSeconds < 7.0);
        QVERIFY(job.errorDetail && job.errorDetail->contains("truncated"));
    } else {
        QCOMPARE(job.status, JobStatus::done());
    }
    QCOMPARE(loggedJobs(folder),
             QStringList({isShort ? "clip.mov -> clip_proxy.mp4: failed: encode error" : "clip.mov -> clip_proxy.mp4: done"}));
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::failedProxyIsKeptAsideAndMadeAgain_data()
{
    // Each way a job fails once its encode is over, with a proxy to show for
    // it: frames lost on the way, a fault of this run only, so the next run
    // makes the proxy; or a source cut short, which fails the next run too.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("clipName");
    QTest::addColumn<bool>("chosenFolder");
    QTest::newRow("frames lost, one step") << Fault::framesLost << "short.mov" << false;
    QTest::newRow("frames lost, chunked") << Fault::framesLost << "long.mov" << false;
    QTest::newRow("frames lost, into a chosen folder") << Fault::framesLost << "short.mov" << true;
    QTest::newRow("source cut short") << Fault::cutShort << QString() << false;
}

void RunSafetyTest::failedProxyIsKeptAsideAndMadeAgain()
{
    QFETCH(Fault, fault);
    QFETCH(QString, clipName);
    QFETCH(bool, chosenFolder);
    RunFolder folder;
    const QString source = folder.path("clip.mov");
    if (fault == Fault::cutShort)
        QVERIFY(makeCutShortClip(source, 0.5));
    else
        QVERIFY(QFile::copy(clip(clipName), source));
    const qint64 sourceFrames = MediaFixtures::videoFrameCount(source);
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    const std::optional<QString> outputFolder = chosenFolder ? std::optional(folder.outDir()) : std::nullopt;
    const QString proxy = folder.outPath("clip_proxy.mp4");
    const QString kept = folder.outPath("clip_proxy.failed.mp4");
    const QString failedLine = "clip.mov -> clip_proxy.mp4: failed: encode error";

    QTemporaryDir tools;
    if (fault == Fault::framesLost)
        FFmpegLocator::overrideToolPathsForTesting(QString(), ffprobeSeeingAFrameMore(tools.path()));
    const std::optional<ProxyJob> first = runAlone(folder.url("clip.mov"), outputFolder);
    FFmpegLocator::overrideToolPathsForTesting(QString(), QString());
    QVERIFY(first);
    QVERIFY2(first->status.isFailed(), qPrintable(first->status.label()));
    if (fault == Fault::framesLost)
        QCOMPARE(first->status.reason(),
                 QString("proxy has %1 of the source's %2 frames").arg(sourceFrames).arg(sourceFrames + 1));
    else
        QVERIFY2(first->status.reason().endsWith(" s short of the source"), qPrintable(first->status.reason()));
    // Nothing is at the proxy's name; what was made is where the detail says, whole.
    QCOMPARE(outputEntries(folder), QStringList({"clip_proxy.failed.mp4", "manifest.csv"}));
    QVERIFY2(first->errorDetail && first->errorDetail->contains(kept), qPrintable(first->errorDetail.value_or("")));
    QVERIFY2(MediaFixtures::decodeErrors(kept).isEmpty(), qPrintable(kept));
    if (fault == Fault::framesLost)
        QCOMPARE(MediaFixtures::videoFrameCount(kept), sourceFrames);
    QCOMPARE(loggedJobs(folder), QStringList({failedLine}));
    const ino_t firstKept = inodeOf(kept);

    // A later run (in a later second than the failure's line: the log keeps
    // its times to the second) does not find the source done, and encodes it again.
    QTest::qWait(1100);
    const std::optional<ProxyJob> second = runAlone(folder.url("clip.mov"), outputFolder);
    QVERIFY(second);
    if (fault == Fault::framesLost) {
        QVERIFY2(second->status == JobStatus::done(), qPrintable(second->status.label()));
        QVERIFY2(MediaFixtures::decodeErrors(proxy).isEmpty(), qPrintable(proxy));
        QCOMPARE(MediaFixtures::videoFrameCount(proxy), sourceFrames);
        // The whole proxy takes the place of what was kept of the failed one.
        QCOMPARE(outputEntries(folder), QStringList({"clip_proxy.mp4", "manifest.csv"}));
        QCOMPARE(loggedJobs(folder), QStringList({"clip.mov -> clip_proxy.mp4: done", failedLine}));
    } else {
        QCOMPARE(second->status, first->status);
        // The new failed proxy replaced the last one; a skip would have logged nothing.
        QCOMPARE(outputEntries(folder), QStringList({"clip_proxy.failed.mp4", "manifest.csv"}));
        QVERIFY(inodeOf(kept) != firstKept);
        QVERIFY2(MediaFixtures::decodeErrors(kept).isEmpty(), qPrintable(kept));
        QCOMPARE(loggedJobs(folder), QStringList({failedLine, failedLine}));
    }
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::failedProxyLeavesWhatIsAtItsNameAlone_data()
{
    QTest::addColumn<InTheWay>("inTheWay");
    QTest::newRow("a file of the user's") << InTheWay::usersFile;
    QTest::newRow("a symbolic link") << InTheWay::link;
    QTest::newRow("another source's proxy") << InTheWay::anotherSourcesProxy;
}

void RunSafetyTest::failedProxyLeavesWhatIsAtItsNameAlone()
{
    // Something that is not this source's own failed proxy is at the name
    // a failed proxy is kept under: it stays as it is, and the failed proxy
    // goes with the job's work.
    QFETCH(InTheWay, inTheWay);
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    QVERIFY(QDir().mkpath(folder.outDir()));
    const QString failedName = folder.outPath("clip_proxy.failed.mp4");
    QTemporaryDir elsewhere;
    const QString precious = elsewhere.filePath("precious.mp4");
    QVERIFY(writeFile(precious, "keep me\n"));
    switch (inTheWay) {
    case InTheWay::usersFile:
        QVERIFY(writeFile(failedName, "keep me\n"));
        break;
    case InTheWay::link:
        QVERIFY(QFile::link(precious, failedName));
        break;
    case InTheWay::anotherSourcesProxy:
        QVERIFY(MediaFixtures::runTool("ffmpeg", {"-v", "error", "-i", clip("short.mov"), "-c", "copy", "-metadata",
                                                  "comment=Frameloom proxy of other.mov", failedName}));
        break;
    }
    const QByteArray before = readFile(failedName);
    QTemporaryDir tools;
    FFmpegLocator::overrideToolPathsForTesting(QString(), ffprobeSeeingAFrameMore(tools.path()));

    const std::optional<ProxyJob> job = runAlone(folder.url("clip.mov"), std::nullopt);
    QVERIFY(job);
    QVERIFY2(job->status.reason().startsWith("proxy has "), qPrintable(job->status.label()));
    QVERIFY2(job->errorDetail && job->errorDetail->contains("something else is at " + failedName),
             qPrintable(job->errorDetail.value_or("")));
    QCOMPARE(readFile(failedName), before);
    if (inTheWay == InTheWay::link)
        QCOMPARE(QFileInfo(failedName).symLinkTarget(), precious);
    QCOMPARE(readFile(precious), QByteArray("keep me\n"));
    QCOMPARE(outputEntries(folder), QStringList({"clip_proxy.failed.mp4", "manifest.csv"}));
    QCOMPARE(loggedJobs(folder), QStringList({"clip.mov -> clip_proxy.mp4: failed: encode error"}));
}

void RunSafetyTest::stopDuringTheChecksKeepsOnlyTheParts()
{
    // The run is stopped while the joined proxy is checked against its
    // source: a check cut short shows nothing, so the proxy is no more done
    // than one whose encode was stopped.
    RunFolder folder;
    QVERIFY(QFile::copy(clip("long.mov"), folder.path("long.mov")));
    QTemporaryDir tools;
    const QString checking = tools.filePath("checking");
    const QString ffprobe = writeFakeTool(
        tools.path(), "ffprobe",
        QString("case \"$*\" in *count_packets*joined.mp4*) touch '%2'; exec sleep 60;; esac\nexec '%1' \"$@\"")
            .arg(FFmpegLocator::ffprobePath(), checking));
    // The joined proxy loses its last byte, so that its own index does not
    // vouch for it and the check asks ffprobe.
    const QString ffmpeg = writeFakeTool(
        tools.path(), "ffmpeg",
        QString("'%1' \"$@\" || exit\ncase \"$*\" in *concat*) for last; do :; done; truncate -s -1 \"$last\";; esac")
            .arg(FFmpegLocator::ffmpegPath()));
    FFmpegLocator::overrideToolPathsForTesting(ffmpeg, ffprobe);

    BurnInEngine engine;
    engine.enqueue({folder.url("long.mov")});
    RunController runner(&engine);
    QSignalSpy finished(&runner, &RunController::runFinished);
    runner.start();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(checking) || !engine.isRunning(), 60000);
    QVERIFY2(engine.isRunning(), "the run ended before its check");
    runner.stop();
    QVERIFY(finished.wait(20000));
    FFmpegLocator::overrideToolPathsForTesting(QString(), QString());
    const JobStatus stopped = engine.jobs().first().status;
    QVERIFY2(stopped == JobStatus::queued(), qPrintable(stopped.label()));
    // Nothing of it is left but its finished parts, kept in the work area
    // for the next run; not even a line in the log.
    QCOMPARE(outputEntries(folder), QStringList{".frameloom"});
    const QDir workArea(folder.outPath(".frameloom"));
    QCOMPARE(workArea.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"long.kept"});

    const std::optional<ProxyJob> again = runAlone(folder.url("long.mov"), std::nullopt);
    QVERIFY(again);
    QCOMPARE(again->status, JobStatus::done());
    QVERIFY(!QFileInfo::exists(workArea.filePath("long.kept")));
    QCOMPARE(MediaFixtures::videoFrameCount(folder.outPath("long_proxy.mp4")),
             MediaFixtures::videoFrameCount(folder.path("long.mov")));
}

void RunSafetyTest::sourceChangedDuringItsJobFails_data()
{
    // Done to the source by a stand-in for ffmpeg once the first step of its
    // job is over, or before any step reads the source: then the second
    // chunk starts past the end of the new, shorter file and fails itself.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("clipName");
    QTest::addColumn<bool>("beforeAnyStep");
    const QString replace = "cp '<other>' '<source>.new' && mv '<source>.new' '<source>'";
    QTest::newRow("replaced by another file, chunked") << replace << "long.mov" << false;
    QTest::newRow("replaced before any step reads it, chunked") << replace << "long.mov" << true;
    QTest::newRow("grown") << "printf x >> '<source>'" << "short.mov" << false;
    QTest::newRow("touched") << "touch -d 2001-01-01 '<source>'" << "short.mov" << false;
    // Only the status change time tells.
    QTest::newRow("rewritten in place, its size and time put back")
        << "cp -p '<source>' '<source>.before' && printf xxxx | dd of='<source>' bs=1 seek=100 conv=notrunc "
           "2>/dev/null && touch -r '<source>.before' '<source>' && rm '<source>.before'"
        << "short.mov" << false;
}

void RunSafetyTest::sourceChangedDuringItsJobFails()
{
    QFETCH(QString, change);
    QFETCH(QString, clipName);
    QFETCH(bool, beforeAnyStep);
    RunFolder folder;
    const QString source = folder.path("clip.mov");
    QVERIFY(QFile::copy(clip(clipName), source));
    QTemporaryDir tools;
    const QString marker = tools.filePath("changed");
    const QString changeText = change.replace("<other>", clip("short.mov")).replace("<source>", source);
    // Before: the first step to start makes the change, and every step waits for it.
    const QString script = beforeAnyStep
        ? QString("if mkdir '%2.taken' 2>/dev/null; then %3; touch '%2'; fi\n"
                  "while [ ! -e '%2' ]; do sleep 0.05; done\n"
                  "exec '%1' \"$@\"")
        : QString("'%1' \"$@\"; status=$?\n"
                  "if [ ! -e '%2' ]; then touch '%2'; %3; fi\n"
                  "exit $status");
    FFmpegLocator::overrideToolPathsForTesting(
        writeFakeTool(tools.path(), "ffmpeg", script.arg(FFmpegLocator::ffmpegPath(), marker, changeText)), QString());

    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});
    QVERIFY(runToEnd(engine));
    QVERIFY(QFileInfo::exists(marker));
    const ProxyJob job = engine.jobs().first();
    QCOMPARE(job.status, JobStatus::failed("source changed during encode"));
    QVERIFY(job.errorDetail && job.errorDetail->contains(source));
    // Nothing made of the mixed source is kept.
    QCOMPARE(outputEntries(folder), QStringList({"manifest.csv"}));
    QCOMPARE(loggedJobs(folder), QStringList({"clip.mov -> clip_proxy.mp4: failed: encode error"}));
    // The source is as the change left it, nothing more.
    QByteArray expected = readFile(clip(clipName.startsWith("long") ? "short.mov" : clipName));
    if (change.startsWith("printf"))
        expected += 'x';
    if (change.contains("dd of="))
        expected.replace(100, 4, "xxxx");
    QCOMPARE(readFile(source), expected);
}

void RunSafetyTest::linksPlantedDuringAJob_data()
{
    QTest::addColumn<Plant>("plant");
    QTest::newRow("at the proxy's name, once the claim appears") << Plant::atTheProxyOnceClaimed;
    QTest::newRow("over the work folder, once the first part appears") << Plant::overTheWorkFolderOnceAPartIsThere;
}

void RunSafetyTest::linksPlantedDuringAJob()
{
    // Somebody who may write to the output folder plants links while a job
    // runs, at every name there they can reach: nothing is written through
    // them, and nothing outside the output folder changes.
    QFETCH(Plant, plant);
    const bool chunked = plant == Plant::overTheWorkFolderOnceAPartIsThere;
    RunFolder folder;
    const QString source = chunked ? "long.mov" : "clip.mov";
    const QString stem = QFileInfo(source).completeBaseName();
    QVERIFY(QFile::copy(clip(chunked ? "long.mov" : "short.mov"), folder.path(source)));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    QTemporaryDir elsewhere;
    QVERIFY(writeFile(elsewhere.filePath("precious.txt"), "keep me\n"));
    const QString precious = elsewhere.filePath("precious.txt");
    // A folder of links to it, named like the files a job writes.
    QVERIFY(QDir().mkpath(elsewhere.filePath("trap")));
    for (const QString& name : QStringList{"proxy.mp4", "part_0000.mp4", "part_0001.mp4", "concat.txt", "joined.mp4"})
        QVERIFY(QFile::link(precious, elsewhere.filePath("trap/" + name)));
    QTemporaryDir tools;
    FFmpegLocator::overrideToolPathsForTesting(slowFFmpeg(tools.path(), chunked), QString());

    BurnInEngine engine;
    engine.enqueue({folder.url(source)});
    RunController runner(&engine);
    QSignalSpy finished(&runner, &RunController::runFinished);
    runner.start();
    if (plant == Plant::atTheProxyOnceClaimed) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder.outPath(".frameloom/clip.claim")) || !engine.isRunning(),
                                 60000);
        QVERIFY(engine.isRunning());
        QVERIFY(QFile::link(precious, folder.outPath("clip_proxy.mp4")));
        QVERIFY(QFile::link(precious, folder.outPath(".tmp_clip_proxy.mp4")));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(folder.workFileExists(stem, "part_0000.mp4") || !engine.isRunning(), 60000);
        QVERIFY(engine.isRunning());
        const QString work = folder.workFolders(stem).value(0);
        // The work folder swapped for a link to the trap, as the owner of a
        // shared work area could; the old names of the chunk folder too.
        QVERIFY(QFile::rename(work, folder.outPath(".frameloom/moved-away")));
        QVERIFY(QFile::link(elsewhere.filePath("trap"), work));
        QVERIFY(QFile::link(elsewhere.filePath("trap"), folder.outPath(".chunks_long")));
    }
    QVERIFY(finished.wait(120000));

    QCOMPARE(readFile(precious), QByteArray("keep me\n"));
    QCOMPARE(QFileInfo(precious).size(), qint64(8));
    QCOMPARE(fileDigests(folder.path()), sources);
    const ProxyJob job = engine.jobs().first();
    if (plant == Plant::atTheProxyOnceClaimed) {
        // The move never replaces what is at the proxy's name.
        QCOMPARE(job.status, JobStatus::failed("encode error"));
        QVERIFY2(job.errorDetail && job.errorDetail->contains("something else was put at that name meanwhile"),
                 qPrintable(job.errorDetail.value_or("")));
        QCOMPARE(QFileInfo(folder.outPath("clip_proxy.mp4")).symLinkTarget(), precious);
        QVERIFY(!QFileInfo::exists(folder.outPath(".frameloom")));
    } else {
        // The job wrote on into its own folder, wherever that now is.
        QCOMPARE(job.status, JobStatus::done());
        QCOMPARE(MediaFixtures::videoFrameCount(folder.outPath("long_proxy.mp4")),
                 MediaFixtures::videoFrameCount(folder.path("long.mov")));
        QVERIFY(MediaFixtures::decodeErrors(folder.outPath("long_proxy.mp4")).isEmpty());
        QCOMPARE(QDir(folder.outPath(".frameloom/moved-away")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }
}

void RunSafetyTest::sourcesNamedLikeWorkFiles()
{
    // Sources whose proxies take the names earlier versions gave a.mov's
    // claim and temporary file.
    RunFolder folder;
    // The proxies of the second and third source are .claim_a_proxy.mp4 and .tmp_a_proxy.mp4,
    // exactly the old claim and temporary file of a.mov. Clearing leftovers for a.mov must tell
    // these videos from real leftovers.
    const QStringList names{"a.mov", ".claim_a.mov", ".tmp_a.mov"};
    for (const QString& name : names)
        QVERIFY(makeClip(folder.path(name), 1.0 + names.indexOf(name)));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    // Each call uses a fresh engine, as a new start of the program would. A run that does not end
    // gives an empty list, which fails the comparison.
    const auto runAll = [&] {
        BurnInEngine engine;
        for (const QString& name : names)
            engine.enqueue({folder.url(name)});
        return runToEnd(engine) ? outcomes(engine) : QStringList();
    };
    const QStringList proxies{"a_proxy.mp4", ".claim_a_proxy.mp4", ".tmp_a_proxy.mp4"};

    QCOMPARE(runAll(), QStringList({"a.mov: Done", ".claim_a.mov: Done", ".tmp_a.mov: Done"}));
    const QMap<QString, QByteArray> made = fileDigests(folder.outDir());
    QCOMPARE(runAll(), QStringList({"a.mov: Already done", ".claim_a.mov: Already done", ".tmp_a.mov: Already done"}));
    QCOMPARE(fileDigests(folder.outDir()), made);

    // The user removes one proxy; the others stay as they are.
    QVERIFY(QFile::remove(folder.outPath("a_proxy.mp4")));
    QCOMPARE(runAll(), QStringList({"a.mov: Done", ".claim_a.mov: Already done", ".tmp_a.mov: Already done"}));
    QMap<QString, QByteArray> after = fileDigests(folder.outDir());
    for (const QString& proxy : QStringList{".claim_a_proxy.mp4", ".tmp_a_proxy.mp4"})
        QCOMPARE(after.value(proxy), made.value(proxy));
    // The sources last 1, 2 and 3 seconds at five frames a second, so the proxies must have 5, 10
    // and 15 frames. A proxy overwritten with another's content would show the wrong number.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(MediaFixtures::videoFrameCount(folder.outPath(proxies[i])), 5 * (1 + i));
    QCOMPARE(outputEntries(folder), QStringList({".claim_a_proxy.mp4", ".tmp_a_proxy.mp4", "a_proxy.mp4", "manifest.csv"}));
    const QByteArray log = readFile(folder.outPath("manifest.csv"));
    // An old claim file can hold a log line to be finished. Taking the proxy .claim_a_proxy.mp4
    // for such a claim would copy a video into the log.
    QVERIFY2(log.size() < 2048, "the log holds lines, not video");
    // a.mov appears twice because it was encoded twice; the skipped jobs added no lines.
    QCOMPARE(loggedJobs(folder), QStringList({".claim_a.mov -> .claim_a_proxy.mp4: done",
                                              ".tmp_a.mov -> .tmp_a_proxy.mp4: done", "a.mov -> a_proxy.mp4: done",
                                              "a.mov -> a_proxy.mp4: done"}));
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::hardLinkAtTheClaim()
{
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    QVERIFY(writeFile(folder.path("precious.txt"), "keep me\n"));
    QVERIFY(QDir().mkpath(folder.outPath(".frameloom")));
    // A hard link is the same file under another name, so a check for symbolic links does not
    // notice it. Writing to the claim would change precious.txt itself.
    QVERIFY(::link(QFile::encodeName(folder.path("precious.txt")).constData(),
                   QFile::encodeName(folder.outPath(".frameloom/clip.claim")).constData())
            == 0);
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});
    QVERIFY(runToEnd(engine));

    const ProxyJob job = engine.jobs().first();
    QCOMPARE(job.status, JobStatus::failed("clip.claim is a hard link"));
    QCOMPARE(readFile(folder.path("precious.txt")), QByteArray("keep me\n"));
    QCOMPARE(fileDigests(folder.path()), sources);
    QVERIFY(!QFileInfo::exists(folder.outPath("clip_proxy.mp4")));
    // The job stops before it writes a proxy or opens the log.
    QVERIFY(!QFileInfo::exists(folder.outPath("manifest.csv")));
}

void RunSafetyTest::claimLinesAreNeverCopiedIntoTheLog_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::newRow("a done line, then another source's line") << Planted::twoLines;
    QTest::newRow("one done line with made-up values") << Planted::madeUpValues;
    // Another user's run, cut short between moving its proxy and logging it.
    QTest::newRow("the line its holder made") << Planted::holdersOwnLine;
}

void RunSafetyTest::claimLinesAreNeverCopiedIntoTheLog()
{
    QFETCH(Planted, planted);
    if (geteuid() == 0 && QStandardPaths::findExecutable("setpriv").isEmpty())
        QSKIP("Running as root without setpriv: the claim cannot be written as another user");
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("A001.MOV")));
    QString errors;
    QCOMPARE(runCli({"--preset", "tiny", folder.path("A001.MOV")}, &errors), 0);
    const QString log = folder.outPath("manifest.csv");
    const QByteArray header = ManifestLog::headerLine().toUtf8();
    const QByteArray logged = readFile(log);
    const QByteArray madeLine = logged.mid(header.size());
    QVERIFY(madeLine.startsWith("A001.MOV,A001_proxy.mp4,"));

    const QByteArray forgedTime = "2030-01-01T00:00:00Z";
    const QByteArray forged = "A001.MOV,A001_proxy.mp4,=1+2,@SUM(1),1.0,9,\x1b]0;owned\x07,done," + forgedTime + '\n';
    const QByteArray anotherSources =
        "EVIL.mov,EVIL_proxy.mp4,=HYPERLINK(\"http://evil.example\",\"y\"),25/1,1.0,0,x,done," + forgedTime + '\n';
    QByteArray content = forged;
    QByteArray expected = logged;
    switch (planted) {
    case Planted::twoLines:
        content = forged + anotherSources;
        break;
    case Planted::madeUpValues:
        // The source's own line, made anew: only its time is the claim's.
        expected += madeLine.left(madeLine.lastIndexOf(',') + 1) + forgedTime + '\n';
        break;
    case Planted::holdersOwnLine:
        content = madeLine;
        QVERIFY(writeFile(log, header));
        break;
    }
    // The work area as a run makes it in an output folder everyone may write to.
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder.outDir()).constData(), 0777) == 0);
    QVERIFY(QDir().mkdir(folder.outPath(".frameloom")));
    QVERIFY(::chmod(QFile::encodeName(folder.outPath(".frameloom")).constData(), 01777) == 0);
    QVERIFY(writeAsAnotherUser(folder.outPath(".frameloom/A001.claim"), content));

    QCOMPARE(runCli({"--preset", "tiny", folder.path("A001.MOV")}, &errors), 0);
    QCOMPARE(readFile(log), expected);
    QCOMPARE(outputEntries(folder), QStringList({"A001_proxy.mp4", "manifest.csv"}));
}

void RunSafetyTest::hugeFilesAreNeverReadWhole_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("claim") << ".frameloom/A004.claim";
    QTest::newRow("claim of an earlier version") << ".claim_A004_proxy.mp4";
    // Read to append each line, and by the second job, which looks for a
    // failure the log took during the run.
    QTest::newRow("manifest") << "manifest.csv";
}

void RunSafetyTest::hugeFilesAreNeverReadWhole()
{
    QFETCH(QString, planted);
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer needs far more address space than this test leaves the program");
#endif
    RunFolder folder;
    // Silent: ffmpeg's loudness filter alone asks for more than the limit.
    QVERIFY(makeClip(folder.path("A004.MOV"), 1, 5, false));
    QVERIFY(QFile::copy(folder.path("A004.MOV"), folder.path("A005.MOV")));
    const QString path = folder.outPath(planted);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    const bool isLog = planted == "manifest.csv";
    QVERIFY(writeFile(path, isLog ? ManifestLog::headerLine().toUtf8() : QByteArray()));
    // Sparse: it takes no room on disk.
    QVERIFY(QFile::resize(path, qint64(4 * cliMemoryLimit)));

    QProcess cli;
    startWithinMemoryLimit(cli, {"--preset", "tiny", folder.path("A004.MOV"), folder.path("A005.MOV")});
    QVERIFY(cli.waitForFinished(120000));
    const QByteArray errors = cli.readAllStandardError();
    QVERIFY2(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0, errors.constData());
    QVERIFY(MediaFixtures::decodeErrors(folder.outPath("A004_proxy.mp4")).isEmpty());
    QVERIFY(MediaFixtures::decodeErrors(folder.outPath("A005_proxy.mp4")).isEmpty());
    QFile logFile(folder.outPath("manifest.csv"));
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    QVERIFY(logFile.seek(std::max<qint64>(0, logFile.size() - 4096)));
    const QByteArray logEnd = logFile.read(4096);
    QVERIFY2(logEnd.contains("\nA004.MOV,A004_proxy.mp4,") && logEnd.contains("\nA005.MOV,A005_proxy.mp4,"),
             logEnd.constData());
}

void RunSafetyTest::leftoversGoBeforeAlreadyDone()
{
    // A run was killed after its proxy was moved into place, before it
    // cleaned up and logged: its work folder, and an earlier version's
    // leftovers with the line it meant to log, are still there.
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    {
        // A normal run supplies a real proxy and the exact line that belongs to it. The state
        // after the kill is then built by hand around them.
        BurnInEngine engine;
        engine.enqueue({folder.url("clip.mov")});
        QVERIFY(runToEnd(engine));
        QCOMPARE(engine.jobs().first().status, JobStatus::done());
    }
    const QByteArray line = folder.manifestLines().value(1) + '\n';
    QVERIFY(QFile::remove(folder.outPath("manifest.csv")));
    QVERIFY(QDir().mkpath(folder.outPath(".frameloom/clip.q1w2e3")));
    QVERIFY(writeFile(folder.outPath(".frameloom/clip.q1w2e3/part_0000.mp4"), "a part"));
    QVERIFY(QDir().mkpath(folder.outPath(".chunks_clip")));
    QVERIFY(writeFile(folder.outPath(".chunks_clip/part_0000.mp4"), "a part"));
    QVERIFY(writeFile(folder.outPath(".tmp_clip_proxy.mp4"), "half a proxy"));
    // The earlier version kept the line it was about to log in its claim file. Nobody holds a lock
    // on it, which marks it as stale.
    QVERIFY(writeFile(folder.outPath(".claim_clip_proxy.mp4"), line));

    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});
    QVERIFY(runToEnd(engine));
    QCOMPARE(engine.jobs().first().status, JobStatus::skipped());
    // Finding the proxy finished must not cut the job short: both kinds of leftovers have to be
    // cleared and the line written before the job counts as skipped.
    QCOMPARE(outputEntries(folder), QStringList({"clip_proxy.mp4", "manifest.csv"}));
    QCOMPARE(folder.manifestLines().size(), 2);
    // The line is the same byte for byte as the one logged by the run that made the proxy.
    QCOMPARE(folder.manifestLines().value(1) + '\n', line);
}

void RunSafetyTest::fileThatIsNotAProxyIsInTheWay()
{
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    QVERIFY(QDir().mkpath(folder.outDir()));
    const QByteArray notes = QByteArray("shot list, take 3\n").repeated(230);
    QVERIFY(writeFile(folder.outPath("clip_proxy.mp4"), notes));
    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});
    QVERIFY(runToEnd(engine));

    const ProxyJob job = engine.jobs().first();
    QCOMPARE(job.status, JobStatus::failed("a file that is not a proxy is in the way: clip_proxy.mp4"));
    QCOMPARE(readFile(folder.outPath("clip_proxy.mp4")), notes);
    // The user's file keeps its name and content. The job leaves neither a log nor a work area
    // beside it.
    QCOMPARE(outputEntries(folder), QStringList({"clip_proxy.mp4"}));
}

void RunSafetyTest::unwritableLogFailsTheRunAndKeepsTheLine()
{
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    QVERIFY(QDir().mkpath(folder.outDir()));
    const QString log = folder.outPath("manifest.csv");
    QVERIFY(writeFile(log, ManifestLog::headerLine().toUtf8()));
    const QString whyNot = makeFileReadOnly(log);
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("A read-only manifest cannot be made here: " + whyNot));
    QString errors;
    const int status = runCli({"--preset", "tiny", folder.path("clip.mov")}, &errors);
    makeWritable(log);
    QCOMPARE(status, 1);
    QVERIFY2(errors.contains("clip.mov: failed: manifest.csv could not be written: Read-only file system"), qPrintable(errors));
    // The proxy is complete and stays; the line waits in the claim.
    QVERIFY(MediaFixtures::decodeErrors(folder.outPath("clip_proxy.mp4")).isEmpty());
    QCOMPARE(folder.manifestLines().size(), 1);

    QCOMPARE(runCli({"--preset", "tiny", folder.path("clip.mov")}, &errors), 0);
    QCOMPARE(loggedJobs(folder), QStringList({"clip.mov -> clip_proxy.mp4: done"}));
    QCOMPARE(outputEntries(folder), QStringList({"clip_proxy.mp4", "manifest.csv"}));
}

void RunSafetyTest::unwritableLogIsToldForAFailure()
{
    RunFolder folder;
    QVERIFY(writeFile(folder.path("bad.mov"), "not a movie"));
    QVERIFY(QDir().mkpath(folder.outDir()));
    const QString log = folder.outPath("manifest.csv");
    QVERIFY(writeFile(log, ManifestLog::headerLine().toUtf8()));
    const QString whyNot = makeFileReadOnly(log);
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("A read-only manifest cannot be made here: " + whyNot));
    QString errors;
    const int status = runCli({"--preset", "tiny", folder.path("bad.mov")}, &errors);
    makeWritable(log);
    QCOMPARE(status, 1);
    // The failure, then that the log misses its line.
    QVERIFY2(errors.contains("bad.mov: failed: could not read metadata: not a video file\n"
                             "    note: Its line is missing from the log: manifest.csv could not be written: "
                             "Read-only file system."),
             qPrintable(errors));
    QCOMPARE(folder.manifestLines().size(), 1);
}

void RunSafetyTest::fullDiskDuringTheJoinLeavesNothing()
{
    // A disk with room for the parts but not for the joined file as well.
    RunFolder folder;
    QVERIFY(QFile::copy(clip("long.mov"), folder.path("long.mov")));
    qint64 proxySize = 0;
    {
        RunFolder measure;
        QVERIFY(QFile::copy(clip("long.mov"), measure.path("long.mov")));
        BurnInEngine engine;
        engine.enqueue({measure.url("long.mov")});
        QVERIFY(runToEnd(engine));
        proxySize = QFileInfo(measure.outPath("long_proxy.mp4")).size();
    }
    QVERIFY(proxySize > 0);
    QVERIFY(QDir().mkpath(folder.outDir()));
    const QString whyNot = mountSmallDisk(folder.outDir(), proxySize * 3 / 2 + 64 * 1024);
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("A small disk cannot be made here: " + whyNot));
    QString joinStarted = folder.path("join-started");
    FFmpegLocator::overrideToolPathsForTesting(
        writeFakeTool(folder.path(), "ffmpeg",
                      QString("case \"$*\" in *concat*) touch '%1';; esac\nexec '%2' \"$@\"")
                          .arg(joinStarted, FFmpegLocator::ffmpegPath())),
        QString());
    BurnInEngine engine;
    engine.enqueue({folder.url("long.mov")});
    const bool ended = runToEnd(engine);
    const QStringList left = outputEntries(folder);
    const std::optional<QList<QStringList>> log = folder.manifestRecords();
    makeWritable(folder.outDir());
    QVERIFY(ended);

    QVERIFY(QFileInfo::exists(joinStarted));
    const ProxyJob job = engine.jobs().first();
    // The cause where the user reads it, ffmpeg's words in the detail.
    QCOMPARE(job.status, JobStatus::failed("encode error: disk full: no space left in " + folder.outDir()));
    QCOMPARE(job.failureKind, std::optional(FailureKind::diskFull));
    QVERIFY2(job.errorDetail && job.errorDetail->contains("No space left on device"),
             qPrintable(job.errorDetail.value_or("")));
    // Neither the parts nor the part of the joined file stay behind.
    QCOMPARE(left, QStringList({"manifest.csv"}));
    QVERIFY(log);
    QCOMPARE(log->size(), 2);
    QCOMPARE(log->at(1).value(7), QString("failed: encode error"));
}

void RunSafetyTest::outOfRangeTimecodeCountsAsNone()
{
    // A camera's tag that no clock can show; the tool would carry it on as 26:02:42:24.
    RunFolder folder;
    MediaFixtures::SourceRecipe outOfRange;
    outOfRange.durationSeconds = 1.0;
    outOfRange.rate = "25";
    outOfRange.tags = {{"timecode", "25:61:99:99"}, {"title", "take 3"}};
    const QString source = MediaFixtures::makeSource(folder.path(), outOfRange);
    QVERIFY(!source.isEmpty());
    QCOMPARE(std::get<ProbedMetadata>(MetadataProbe::probe(source)).tc, QString("25:61:99:99"));
    BurnInEngine engine;
    engine.enqueue({QUrl::fromLocalFile(source)});
    QVERIFY(runToEnd(engine));

    const ProxyJob job = engine.jobs().first();
    QCOMPARE(job.status, JobStatus::done());
    // A note, not a failure: shown with the job, and its status stays done.
    QCOMPARE(job.notes.size(), 1);
    QVERIFY2(job.notes.first().contains("25:61:99:99") && job.notes.first().contains("00:00:00:00"),
             qPrintable(job.notes.first()));
    QVERIFY(!job.errorDetail);
    const std::optional<QList<QStringList>> records = folder.manifestRecords();
    QVERIFY(records);
    QCOMPARE(records->value(1).value(2), QString("00:00:00:00"));
    QCOMPARE(MediaFixtures::probeEntry(folder.outPath("clip_proxy.mp4"), "stream_tags=timecode", "v"), "00:00:00:00");
}

void RunSafetyTest::permissionProblemsNameTheFolder_data()
{
    // The modes of the source folder and of the output folder (-1: none yet).
    QTest::addColumn<int>("sourceFolderMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("readOnlyLog");
    QTest::addColumn<QString>("reason");
    // Without the execute bit a folder's names may be listed, but nothing inside can be opened or
    // created.
    QTest::newRow("output folder without execute permission")
        << 0755 << 0666 << false << "cannot write to <out>: Permission denied";
    // With 0111 the program can open clip.mov by its name but can neither list the folder nor
    // create the output folder in it. The message still names the output folder.
    QTest::newRow("source folder that can only be passed through")
        << 0111 << -1 << false << "cannot write to <out>: Permission denied";
    // The folder lets anyone write, so the proxy can be made; only the log refuses.
    QTest::newRow("manifest without write permission")
        << 0755 << 0777 << true << "manifest.csv could not be written: Permission denied";
}

void RunSafetyTest::permissionProblemsNameTheFolder()
{
    QFETCH(int, sourceFolderMode);
    QFETCH(int, folderMode);
    QFETCH(bool, readOnlyLog);
    QFETCH(QString, reason);
    // Without setpriv a test started by root could not give up its rights, and each write would
    // succeed.
    if (geteuid() == 0 && QStandardPaths::findExecutable("setpriv").isEmpty())
        QSKIP("Running as root without setpriv: permissions cannot stop the program here");
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    if (folderMode >= 0)
        QVERIFY(QDir().mkpath(folder.outDir()));
    // The log is written before the modes change, since afterwards the test itself might not be
    // able to create it.
    if (readOnlyLog) {
        QVERIFY(writeFile(folder.outPath("manifest.csv"), ManifestLog::headerLine().toUtf8()));
        QVERIFY(QFile::setPermissions(folder.outPath("manifest.csv"),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), sourceFolderMode) == 0);
    if (folderMode >= 0)
        QVERIFY(::chmod(QFile::encodeName(folder.outDir()).constData(), folderMode) == 0);
    QString errors;
    // The modes are put back right after the run and before any check. Otherwise an ordinary user
    // could neither read the log below nor delete the temporary folder.
    const int status = runCli({"--preset", "tiny", folder.path("clip.mov")}, &errors, true);
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    if (folderMode >= 0)
        ::chmod(QFile::encodeName(folder.outDir()).constData(), 0755);

    QCOMPARE(status, 1);
    const QString expected = "clip.mov: failed: " + reason.replace("<out>", folder.outDir());
    QVERIFY2(errors.contains(expected), qPrintable(errors));
    // The comparison covers both cases: where no log existed, none was made, and the read-only log
    // still holds just its header.
    QCOMPARE(readFile(folder.outPath("manifest.csv")), readOnlyLog ? ManifestLog::headerLine().toUtf8() : QByteArray());
}

void RunSafetyTest::workAreaThatCannotBeOpenedToOthers_data()
{
    // The output folder's mode, the error the system gives for any change of
    // a mode, and the job's failure (none: it is done).
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("failure");
    QTest::newRow("folder others may work in")
        << 0755 << EIO << "cannot write to <out>: the work area's permissions cannot be set: Input/output error";
    // As on a card whose file system fixes the permissions at its mount: the
    // area already lets in whoever the folder lets in.
    QTest::newRow("private folder") << 0700 << EPERM << "";
}

void RunSafetyTest::workAreaThatCannotBeOpenedToOthers()
{
    QFETCH(int, folderMode);
    QFETCH(int, error);
    QFETCH(QString, failure);
    const QString whyNot = FailingSystemCall::whyUnavailable();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("A failing fchmod cannot be made here: " + whyNot));
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    QVERIFY(QDir().mkdir(folder.outDir()));
    QVERIFY(::chmod(QFile::encodeName(folder.outDir()).constData(), folderMode) == 0);

    QProcess cli;
    cli.setChildProcessModifier(FailingSystemCall::failing({__NR_fchmod}, error));
    cli.start(QStringLiteral(FRAMELOOM_CLI_PROGRAM), {"--preset", "tiny", folder.path("clip.mov")});
    QVERIFY(cli.waitForFinished(120000));
    const QString errors = QString::fromUtf8(cli.readAllStandardError());

    if (failure.isEmpty()) {
        QVERIFY2(cli.exitCode() == 0, qPrintable(errors));
        QCOMPARE(outputEntries(folder), QStringList({"clip_proxy.mp4", "manifest.csv"}));
        return;
    }
    QCOMPARE(cli.exitCode(), 1);
    const QString expected = "clip.mov: failed: " + failure.replace("<out>", folder.outDir());
    QVERIFY2(errors.contains(expected), qPrintable(errors));
    // The area that stayed private is gone again, and nothing else was made.
    QCOMPARE(outputEntries(folder), QStringList());
}

void RunSafetyTest::workFilesStayInTheJobsOwnFolder_data()
{
    QTest::addColumn<QStringList>("wrapper");
    QTest::addColumn<QString>("failure");
    QTest::newRow("/proc of the namespace above, its process 1 holding a decoy") << underAnotherNamespacesProc << "";
    QTest::newRow("/proc of a namespace the program is not in")
        << underAProcWithoutTheProgram
        << "cannot write to <out>/.frameloom: its folders cannot be reached through /proc/self/fd";
}

void RunSafetyTest::workFilesStayInTheJobsOwnFolder()
{
    // Containers nest PID namespaces and do not always mount a /proc of their
    // own: a work folder named by the program's process number there may be
    // another process's folder. Its files go into the job's own folder, or
    // the job fails; never anywhere else.
    QFETCH(QStringList, wrapper);
    QFETCH(QString, failure);
    const QString whyNot = whyNoNamespaces();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("Namespaces cannot be made here: " + whyNot));
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    QTemporaryDir scratch;
    QVERIFY(QDir(scratch.path()).mkdir("decoy"));
    // A whole proxy of another program's, of other frames: neither written
    // to nor taken for this job's own when it is checked.
    const QString decoyProxy = scratch.filePath("decoy/proxy.mp4");
    QCOMPARE(QProcess::execute(FFmpegLocator::ffmpegPath(),
                               {"-v", "error", "-f", "lavfi", "-i", "testsrc=d=0.3:s=64x36:r=10", "-c:v", "libx264",
                                "-movflags", "+faststart", decoyProxy}),
             0);
    const QByteArray decoy = readFile(decoyProxy);

    QString errors;
    const int status = runCliWrapped(wrapper, scratch.path(), {"--preset", "tiny", folder.path("clip.mov")}, &errors);

    QCOMPARE(readFile(decoyProxy), decoy);
    QCOMPARE(QDir(scratch.filePath("decoy")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"proxy.mp4"}));
    if (failure.isEmpty()) {
        QVERIFY2(status == 0, qPrintable(errors));
        QCOMPARE(outputEntries(folder), QStringList({"clip_proxy.mp4", "manifest.csv"}));
        return;
    }
    QCOMPARE(status, 1);
    const QString expected = "clip.mov: failed: " + failure.replace("<out>", folder.outDir());
    QVERIFY2(errors.contains(expected), qPrintable(errors));
    QCOMPARE(outputEntries(folder), QStringList());
}

void RunSafetyTest::failureDetailsNameTheWorkFolder_data()
{
    // The source, which ffmpeg run fails, and the file it was writing.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("file");
    QTest::newRow("single pass") << "short.mov" << "*" << "proxy.mp4";
    QTest::newRow("join of a chunked encode") << "long.mov" << "*concat*" << "joined.mp4";
}

void RunSafetyTest::failureDetailsNameTheWorkFolder()
{
    // The tools reach the work folder through the program's descriptor; the
    // user reads where it is.
    QFETCH(QString, source);
    QFETCH(QString, failing);
    QFETCH(QString, file);
    RunFolder folder;
    QVERIFY(QFile::copy(clip(source), folder.path("clip.mov")));
    // ffmpeg's words on a write that failed: the file's path as it was given.
    FFmpegLocator::overrideToolPathsForTesting(
        writeFakeTool(folder.path(), "ffmpeg",
                      QString("case \"$*\" in %1) for last; do :; done\n"
                              "printf '%s: Input/output error\\n' \"$last\" >&2; exit 1;; esac\nexec '%2' \"$@\"")
                          .arg(failing, FFmpegLocator::ffmpegPath())),
        QString());
    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});
    QVERIFY(runToEnd(engine));

    const ProxyJob job = engine.jobs().first();
    QVERIFY(job.status.isFailed());
    const QString detail = job.errorDetail.value_or("");
    const QRegularExpression named(QRegularExpression::escape(folder.outDir() + "/.frameloom/") + "clip\\.[^/]{6}/"
                                   + QRegularExpression::escape(file + ": Input/output error"));
    QVERIFY2(named.match(detail).hasMatch(), qPrintable(detail));
    QVERIFY2(!detail.contains("/proc/"), qPrintable(detail));
}

void RunSafetyTest::locksOfAnotherUserEndTheirWait_data()
{
    // The file the user nobody locks (in the output folder), how, what runs
    // while it is held, the limits of the run that meets it, and its failure.
    QTest::addColumn<QString>("locked");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("limits");
    QTest::addColumn<QString>("failure");
    // The log is 0644: a shared lock needs no more than read access.
    QTest::newRow("shared lock of the manifest")
        << "manifest.csv" << QStringList{"-s"} << QStringList{"sleep", "1000"}
        << QStringList{"FRAMELOOM_LOCK_WAIT_SECONDS=2"}
        << "manifest.csv could not be written: it stayed locked by another process (pid <pid>, user nobody) for 2 s";
    QTest::newRow("claim taken before the source starts, by no run")
        << ".frameloom/clip.claim" << QStringList() << QStringList{"sleep", "1000"}
        << QStringList{"FRAMELOOM_CLAIM_SILENCE_SECONDS=2"}
        << "clip.claim is held by another process (pid <pid>, user nobody) that has shown no sign of work for 2 s";
    // Anyone can make a file of their own look busy: the wait ends all the same.
    QTest::newRow("claim whose holder keeps touching it")
        << ".frameloom/clip.claim" << QStringList()
        << QStringList{"sh", "-c", "while :; do touch \"$0\"; sleep 0.2; done", "<claim>"}
        << QStringList{"FRAMELOOM_CLAIM_SILENCE_SECONDS=5", "FRAMELOOM_CLAIM_WAIT_SECONDS=8"}
        << "clip.claim has been held by another process (pid <pid>, user nobody) for 8 s";
}

void RunSafetyTest::locksOfAnotherUserEndTheirWait()
{
    QFETCH(QString, locked);
    QFETCH(QStringList, options);
    QFETCH(QStringList, command);
    QFETCH(QStringList, limits);
    QFETCH(QString, failure);
    const QString whyNot = whyNoOtherUser();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("Another user's lock cannot be held here: " + whyNot));
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0755) == 0);
    QVERIFY(QDir().mkpath(folder.outDir()));
    QVERIFY(writeFile(folder.outPath("manifest.csv"), ManifestLog::headerLine().toUtf8()));
    // A work area shared the way the program makes one: open to all, sticky.
    QVERIFY(QDir().mkdir(folder.outPath(".frameloom")));
    QVERIFY(::chmod(QFile::encodeName(folder.outPath(".frameloom")).constData(), 01777) == 0);
    const QString lockedPath = folder.outPath(locked);
    command.replaceInStrings("<claim>", lockedPath);
    LockOfNobody lock(lockedPath, options, command);
    QVERIFY(lock.waitUntilHeld());

    QString errors;
    const int status = runCli({"--preset", "tiny", folder.path("clip.mov")}, &errors, false, limits);
    QCOMPARE(status, 1);
    const QString expected = "clip.mov: failed: " + failure.replace("<pid>", QString::number(lock.pid()));
    QVERIFY2(errors.contains(expected), qPrintable(errors));
    const bool claimHeld = locked.endsWith(".claim");
    // Nothing is taken from the holder: a held claim's proxy is not made; a
    // finished proxy's line waits in its claim.
    QCOMPARE(QFileInfo::exists(folder.outPath("clip_proxy.mp4")), !claimHeld);
    QCOMPARE(folder.manifestLines().size(), 1);
    QVERIFY(QFileInfo::exists(folder.outPath(".frameloom/clip.claim")));

    lock.release();
    QCOMPARE(runCli({"--preset", "tiny", folder.path("clip.mov")}, &errors), 0);
    QCOMPARE(loggedJobs(folder), QStringList({"clip.mov -> clip_proxy.mp4: done"}));
    QCOMPARE(outputEntries(folder), QStringList({"clip_proxy.mp4", "manifest.csv"}));
}

void RunSafetyTest::heldClaimShowsItsHolderAtWork()
{
    QTemporaryDir out;
    const QString claimFile = out.filePath("clip.claim");
    qputenv("FRAMELOOM_CLAIM_SILENCE_SECONDS", "1");
    WorkClaim claim = WorkClaim::take(out.path(), claimFile);
    qunsetenv("FRAMELOOM_CLAIM_SILENCE_SECONDS");
    QCOMPARE(claim.state(), WorkClaim::State::held);
    // Set far back, as a holder that stopped would leave it: the holder touches it again.
    const timespec longAgo[2] = {{1000, 0}, {1000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(claimFile).constData(), longAgo, 0) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(modifiedNanoseconds(claimFile) > 1000'000000000LL, 10000);
    // And again, as long as it is held.
    const qint64 touched = modifiedNanoseconds(claimFile);
    QTRY_VERIFY_WITH_TIMEOUT(modifiedNanoseconds(claimFile) > touched, 10000);
    claim.release();
    QVERIFY(!QFileInfo::exists(claimFile));
}

void RunSafetyTest::claimGivenUpMeanwhileIsTakenNotRefused()
{
    // One taker keeps giving the claim up (its file removed) while the other
    // takes it: a file removed between being opened and looked at is one to
    // try again, never one with "more than one link".
    QTemporaryDir out;
    const QString claimFile = out.filePath("clip.claim");
    std::atomic<bool> refused = false;
    const auto takeAndGiveUp = [&] {
        for (int round = 0; round < 20000 && !refused; ++round) {
            WorkClaim claim = WorkClaim::take(out.path(), claimFile);
            if (claim.state() == WorkClaim::State::refused)
                refused = true;
        }
    };
    std::thread other(takeAndGiveUp);
    takeAndGiveUp();
    other.join();
    QVERIFY(!refused);
}

void RunSafetyTest::workAreaMadeByAnotherUser_data()
{
    // Who makes the work area before the run (nobody, or the runner), its
    // mode, the run's failure (none: done) and the area's mode afterwards.
    QTest::addColumn<bool>("byNobody");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("modeAfter");
    // Anyone could remove the claims in it, so two runs would make one proxy.
    QTest::newRow("another user's, open to all, not sticky")
        << true << 0777
        << "cannot write to <out>: the work area belongs to nobody and others may remove what is in it (it is "
           "not sticky)"
        << 0777;
    QTest::newRow("another user's, open to all, sticky") << true << 01777 << "" << 01777;
    QTest::newRow("another user's, open to its owner only") << true << 0755 << "" << 0755;
    QTest::newRow("the runner's own, open to all, not sticky") << false << 0777 << "" << 01777;
}

void RunSafetyTest::workAreaMadeByAnotherUser()
{
    QFETCH(bool, byNobody);
    QFETCH(int, mode);
    QFETCH(QString, failure);
    QFETCH(int, modeAfter);
    const QString whyNot = whyNoOtherUser();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("Another user's folder cannot be made here: " + whyNot));
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0755) == 0);
    QVERIFY(QDir().mkpath(folder.outDir()));
    QVERIFY(::chmod(QFile::encodeName(folder.outDir()).constData(), 0777) == 0);
    const QString area = folder.outPath(".frameloom");
    const QString modeText = QString::number(mode, 8);
    if (byNobody) {
        QCOMPARE(QProcess::execute("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "mkdir", "-m",
                                               modeText, area}),
                 0);
    } else {
        QVERIFY(QDir().mkdir(area));
        QVERIFY(::chmod(QFile::encodeName(area).constData(), mode) == 0);
    }
    // Something of its maker's own keeps the area there after the run.
    QVERIFY(writeFile(area + "/notes.txt", "kept"));

    QString errors;
    const int status = runCli({"--preset", "tiny", folder.path("clip.mov")}, &errors);
    struct stat after {};
    QVERIFY(::stat(QFile::encodeName(area).constData(), &after) == 0);
    QCOMPARE(int(after.st_mode & 07777), modeAfter);
    QCOMPARE(after.st_uid, byNobody ? uid_t(65534) : uid_t(0));
    if (failure.isEmpty()) {
        QVERIFY2(status == 0, qPrintable(errors));
        QCOMPARE(loggedJobs(folder), QStringList({"clip.mov -> clip_proxy.mp4: done"}));
        return;
    }
    QCOMPARE(status, 1);
    const QString expected = "clip.mov: failed: " + failure.replace("<out>", folder.outDir());
    QVERIFY2(errors.contains(expected), qPrintable(errors));
    // Nothing was put in it or beside it.
    QCOMPARE(outputEntries(folder), QStringList({".frameloom"}));
    QCOMPARE(QDir(area).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"notes.txt"}));
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    RunSafetyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_runsafety.moc"
