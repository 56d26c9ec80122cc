// How fast the real window answers its File menu during a long run, and how
// much memory it holds, for one or two builds side by side: under Xvfb with
// openbox, each build's window is started on a folder of 300 two-second
// 320x180 clips at 30000/1001 with sound, Go is pressed, and while the run
// goes on Alt+F opens the File menu again and again; each answer is the time
// from the key until the menu's window is mapped. The window's VmRSS and
// VmHWM are read before the run, during it and after. Builds alternate
// (A B A B) and medians are printed, with the ratios second/first.
//
//   bench_menu OLD/bin/frameloom NEW/bin/frameloom

#include "BenchRuns.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include <csignal>

#include <unistd.h>

namespace {

// Sets the length of the generated stream as well as the number of proxies that measureRun waits
// for.
constexpr int clipCount = 300;
constexpr int rounds = 2;
// Counted from the Return key for each run, not for the whole benchmark.
constexpr int runTimeoutSeconds = 900;

void sleepMilliseconds(int milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

// Thrown, so that the display and the windows started so far are ended.
[[noreturn]] void fail(const QString& why)
{
    throw std::runtime_error(why.toStdString());
}

bool toolsArePresent()
{
    const QList<std::pair<QString, QString>> tools{{"Xvfb", "xvfb"},
                                                   {"openbox", "openbox"},
                                                   {"xdotool", "xdotool"},
                                                   {"ffmpeg", "ffmpeg"}};
    // The loop goes on after a missing tool, so that one start names all the packages to install.
    bool present = true;
    for (const auto& [tool, package] : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            std::fprintf(stderr, "bench_menu: %s is missing (install the Debian package %s)\n", qPrintable(tool),
                         qPrintable(package));
            present = false;
        }
    }
    return present;
}

// 300 clips cut from one made stream, keyframes every two seconds.
QString makeClips(const QTemporaryDir& scratch)
{
    const QString folder = scratch.filePath("clips");
    QDir().mkpath(folder);
    // 2 * 300 = 600 seconds of stream, enough for 300 segments of two seconds. The segment muxer
    // cuts only at keyframes, so the forced ones at 0, 2, 4 ... seconds are what keeps the clips
    // to that length.
    const QString seconds = QString::number(2 * clipCount);
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg",
                 {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30000/1001",
                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", seconds, "-c:v", "libx264",
                  "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-force_key_frames", "expr:gte(t,n_forced*2)",
                  "-c:a", "aac", "-f", "segment", "-segment_time", "2", "-reset_timestamps", "1",
                  QDir(folder).filePath("C%04d.MP4")});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0)
        fail("ffmpeg could not make the clips");
    // Fewer clips would leave measureRun waiting for proxies that can never come, until its
    // timeout.
    const auto made = QDir(folder).entryList({"*.MP4"}, QDir::Files).size();
    if (made < clipCount)
        fail(QString("ffmpeg made %1 clips, not %2").arg(made).arg(clipCount));
    return folder;
}

// A private X server with its window manager, shared by all the rounds. The constructor returns
// only when both have been started; the destructor ends them.
struct Display {
    QString name;
    QProcess server;
    QProcess windowManager;

    Display()
    {
        // Starts between 300 and 699 depending on the process id, so that benchmarks running at
        // once tend to try different displays: id 12345 gives 300 + 345 = 645. Numbers whose
        // socket already exists are stepped over.
        int number = 300 + getpid() % 400;
        while (QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number)))
            ++number;
        name = QString(":%1").arg(number);
        server.start("Xvfb", {name, "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
        QElapsedTimer waited;
        waited.start();
        // The socket appears once the server is up; a client started before that would find no
        // display to connect to.
        while (!QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number))) {
            if (waited.elapsed() > 10000)
                fail("Xvfb did not start");
            sleepMilliseconds(50);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", name);
        windowManager.setProcessEnvironment(environment);
        windowManager.start("openbox", {"--sm-disable"});
        if (!windowManager.waitForStarted())
            fail("openbox did not start");
        // waitForStarted only tells that the process exists. The pause gives openbox time to take
        // over the display before a window is opened and activated on it.
        sleepMilliseconds(1000);
    }

    ~Display()
    {
        // The window manager goes first, while the server it is connected to still runs.
        windowManager.terminate();
        windowManager.waitForFinished();
        server.terminate();
        server.waitForFinished();
    }
};

// xdotool's answer on the display, its lines.
QStringList xdotool(const QString& display, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    process.setProcessEnvironment(environment);
    process.start("xdotool", arguments);
    // Waits up to QProcess's default of 30 seconds. The exit code is not looked at: a search
    // without a match gives an empty list, which the callers count or test.
    process.waitForFinished();
    return QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// An open menu is an X window of its own, so it shows up as a rise in this count.
qsizetype visibleWindowsOf(const QString& display, qint64 pid)
{
    return xdotool(display, {"search", "--onlyvisible", "--pid", QString::number(pid)}).size();
}

// A line of /proc/<pid>/status in MiB.
double statusMiB(qint64 pid, const QByteArray& field)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The colon makes the whole field name match, not just its beginning. A process that is
        // gone, or a field that is absent, gives 0.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

bool isZombie(const QByteArray& pid)
{
    QFile status("/proc/" + QString::fromLatin1(pid) + "/status");
    // A status that cannot be opened counts as ended too: the process may vanish between being
    // listed and being looked at.
    return !status.open(QIODevice::ReadOnly) || status.readAll().contains("State:\tZ");
}

// Whether the window has a living child: a tool of the run.
bool hasChildren(qint64 pid)
{
    const QDir tasks(QString("/proc/%1/task").arg(pid));
    // The kernel lists children by the thread that started them, so every thread is asked, not
    // only the main one.
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + "/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> pids = children.readAll().simplified().split(' ');
        // Splitting an empty list still gives one empty item, which must not count as a child. A
        // zombie has ended and only waits to be collected by its parent.
        const auto isLiving = [](const QByteArray& child) { return !child.isEmpty() && !isZombie(child); };
        if (std::any_of(pids.begin(), pids.end(), isLiving))
            return true;
    }
    return false;
}

// The figures of one run of one build, memory in MiB. rssDuringMax is the highest of the samples
// taken between menu answers, while hwmAfter is the peak the kernel itself recorded, so it also
// covers moments between samples.
struct Measured {
    QList<double> answerMilliseconds;
    double rssBefore = 0.0;
    double rssDuringMax = 0.0;
    double rssAfter = 0.0;
    double hwmAfter = 0.0;
    double runSeconds = 0.0;
};

qsizetype proxiesMade(const QString& clips)
{
    // Names starting with a dot are not listed without QDir::Hidden, so a hidden temporary file is
    // not counted. A folder that does not exist yet gives 0.
    return QDir(QDir(clips).filePath("burnin_proxies")).entryList({"*_proxy.mp4"}, QDir::Files).size();
}

// One Alt+F: milliseconds until the menu is mapped, then Escape closes it.
std::optional<double> openFileMenu(const QString& display, qint64 pid, qsizetype shownAlone)
{
    QElapsedTimer answer;
    answer.start();
    xdotool(display, {"key", "alt+f"});
    // There is no sleep here, as it would blur the time; starting xdotool for each look is pause
    // enough. The clock started before the key was sent, so the answer includes the tool's own
    // cost.
    while (visibleWindowsOf(display, pid) <= shownAlone) {
        if (answer.elapsed() > 10000)
            return std::nullopt;
    }
    const double milliseconds = answer.nsecsElapsed() / 1e6;
    xdotool(display, {"key", "Escape"});
    // The menu must be gone before the next Alt+F, or the count would already be above shownAlone
    // and the next answer would seem immediate. The limit of 20 seconds runs from the key press.
    while (visibleWindowsOf(display, pid) > shownAlone && answer.elapsed() < 20000)
        sleepMilliseconds(5);
    return milliseconds;
}

// What a key and one look cost through xdotool with no window to answer:
// the part of each answer time that is the tool's, not the window's.
double xdotoolFloorMilliseconds(const QString& display)
{
    // Shift alone opens nothing, and this process has no window, so each sample is one key and one
    // search. The result is printed for comparison and not subtracted from the answers.
    QList<double> floors;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer look;
        look.start();
        xdotool(display, {"key", "shift"});
        visibleWindowsOf(display, QCoreApplication::applicationPid());
        floors.append(look.nsecsElapsed() / 1e6);
    }
    return BenchRuns::median(floors);
}

// Starts the window, presses Return, measures the menu until all the proxies exist, then ends the
// window. Any step that fails throws, and no figures are returned for that run.
Measured measureRun(const QString& program, const Display& display, const QString& clips)
{
    // The end of the run is told by counting proxies, so those of an earlier run would end the
    // measuring loop at once.
    QDir(QDir(clips).filePath("burnin_proxies")).removeRecursively();
    // Each run gets an empty home with its own configuration, data and cache folders, so neither
    // the user's settings nor those left by the other build can change the result. It is removed
    // on return.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display.name);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("HOME", home.path());
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.insert(variable, home.filePath(variable));
    environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    QDir().mkpath(home.filePath("runtime"));
    // The XDG rules ask for a runtime folder that only its owner can access.
    QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.remove("DBUS_SESSION_BUS_ADDRESS");

    QProcess window;
    window.setProcessEnvironment(environment);
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window.setStandardOutputFile(QProcess::nullDevice());
    window.start(program, {clips});
    if (!window.waitForStarted())
        fail("cannot start " + program);
    const qint64 pid = window.processId();
    const QString pidText = QString::number(pid);
    if (xdotool(display.name, {"search", "--sync", "--onlyvisible", "--pid", pidText}).isEmpty())
        fail(program + " showed no window");
    // The folder is searched and its 300 rows shown.
    sleepMilliseconds(3000);
    const QStringList windows = xdotool(display.name, {"search", "--onlyvisible", "--pid", pidText});
    // xdotool sends keys to whichever window has the focus, so the window must be active before
    // Return and Alt+F are sent.
    xdotool(display.name, {"windowactivate", "--sync", windows.first()});
    sleepMilliseconds(500);

    Measured measured;
    measured.rssBefore = statusMiB(pid, "VmRSS");
    xdotool(display.name, {"key", "Return"});
    QElapsedTimer run;
    run.start();
    // The first living child process is taken as the sign that the run has begun.
    while (!hasChildren(pid)) {
        if (run.elapsed() > 20000)
            fail(program + ": Return did not start a run");
        sleepMilliseconds(20);
    }
    // Counted once the run has started and before the first menu opens, so that windows already
    // shown are part of the baseline. With one window alone, a count of two means that the menu is
    // open.
    const qsizetype shownAlone = visibleWindowsOf(display.name, pid);
    while (proxiesMade(clips) < clipCount) {
        if (run.elapsed() > runTimeoutSeconds * 1000)
            fail(program + ": the run did not end in time");
        if (const auto answer = openFileMenu(display.name, pid, shownAlone))
            measured.answerMilliseconds.append(*answer);
        else
            fail(program + ": the File menu did not open");
        // Read after openFileMenu returns, so one sample is taken per answer.
        measured.rssDuringMax = std::max(measured.rssDuringMax, statusMiB(pid, "VmRSS"));
        sleepMilliseconds(200);
    }
    measured.runSeconds = run.nsecsElapsed() / 1e9;
    // The last proxy can appear before the last tool has ended. Waiting for the children and then
    // two seconds more keeps the final memory figures apart from the work of the run.
    while (hasChildren(pid))
        sleepMilliseconds(50);
    sleepMilliseconds(2000);
    measured.rssAfter = statusMiB(pid, "VmRSS");
    measured.hwmAfter = statusMiB(pid, "VmHWM");

    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // SIGTERM gives the window a chance to close by itself; after 20 seconds it is killed. Either
    // way it is waited for, so that the next build does not share the machine with it.
    if (!window.waitForFinished(20000)) {
        window.kill();
        window.waitForFinished();
    }
    return measured;
}

// All the runs of one build: every list gets one entry per round, in the same order.
struct Totals {
    QList<double> medians;
    QList<double> worsts;
    QList<double> before;
    QList<double> during;
    QList<double> after;
    QList<double> peak;
    QList<double> seconds;

    void add(const Measured& run)
    {
        // Needs at least one answer, as do the maximum below and the median printed by main. The
        // table then takes the median of these medians over the rounds.
        medians.append(BenchRuns::median(run.answerMilliseconds));
        worsts.append(*std::max_element(run.answerMilliseconds.begin(), run.answerMilliseconds.end()));
        before.append(run.rssBefore);
        during.append(run.rssDuringMax);
        after.append(run.rssAfter);
        peak.append(run.hwmAfter);
        seconds.append(run.runSeconds);
    }
};

// The member pointer picks which list of Totals the row shows, so one function serves every
// figure. The ratio appears only with two builds: 30.0 and 24.0 give 0.80, and below 1 the second
// build is the lower one.
void printRow(const char* what, const QList<Totals>& totals, QList<double> Totals::* values)
{
    std::printf("  %-30s", what);
    for (const Totals& build : totals)
        std::printf(" %10.1f", BenchRuns::median(build.*values));
    if (totals.size() == 2)
        std::printf(" %8.2f", BenchRuns::median(totals[1].*values) / BenchRuns::median(totals[0].*values));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList programs = app.arguments().mid(1);
    // Exit code 2 stands for wrong usage or missing tools, 1 for a benchmark that failed on the
    // way.
    if (programs.isEmpty() || programs.size() > 2) {
        std::fprintf(stderr, "usage: bench_menu FRAMELOOM [OTHER_FRAMELOOM]\n");
        return 2;
    }
    for (const QString& program : programs) {
        if (!QFileInfo(program).isExecutable())
            fail(program + " is not a program");
    }
    if (!toolsArePresent())
        return 2;

    // Declared outside the try block, so the clips outlive the display and the windows that use
    // them.
    QTemporaryDir scratch;
    // Same order as programs, so one index finds a build and its totals.
    QList<Totals> totals(programs.size());
    try {
        const QString clips = makeClips(scratch);
        // Lives inside the try block: when a step throws, its destructor ends the server and
        // window manager before the message is printed.
        Display display;
        std::printf("xdotool's own time for a key and one look: %.1f ms (median)\n",
                    xdotoolFloorMilliseconds(display.name));
        std::fflush(stdout);
        for (int round = 0; round < rounds; ++round) {
            for (qsizetype build = 0; build < programs.size(); ++build) {
                const Measured run = measureRun(programs[build], display, clips);
                totals[build].add(run);
                std::printf("round %d, %s: %lld answers, median %.1f ms, worst %.1f ms, run %.0f s\n", round + 1,
                            qPrintable(programs[build]), static_cast<long long>(run.answerMilliseconds.size()),
                            BenchRuns::median(run.answerMilliseconds), totals[build].worsts.last(), run.runSeconds);
                std::fflush(stdout);
            }
        }
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "bench_menu: %s\n", error.what());
        return 1;
    }

    // With two rounds, each median is the mean of the two values.
    std::printf("\nMedians over %d rounds, %d clips (ms, MiB, s)%s\n", rounds, clipCount,
                programs.size() == 2 ? "; last column second/first" : "");
    printRow("File menu answer, median", totals, &Totals::medians);
    printRow("File menu answer, worst", totals, &Totals::worsts);
    printRow("VmRSS before the run", totals, &Totals::before);
    printRow("VmRSS during, highest", totals, &Totals::during);
    printRow("VmRSS after the run", totals, &Totals::after);
    printRow("VmHWM after the run", totals, &Totals::peak);
    printRow("run time", totals, &Totals::seconds);
    return 0;
}
