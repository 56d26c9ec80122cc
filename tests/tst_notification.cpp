/*
 * Checks the desktop notification shown at the end of a run: its wording, its counts, when it is
 * sent or held back, and what a click on it does. The wording and counting tests call
 * CompletionNotice directly. The others start a NotificationRecorder in place of the desktop's
 * notification service, run a RunController with a RunEndNotice over a BurnInEngine, and read the
 * calls that arrive. Those calls come in through the event loop some time after a run has ended,
 * so the tests wait for them with the QTRY macros. The recorder is shared and is stopped after
 * each test.
 */
#include "NotificationRecorder.h"
#include "FakeTool.h"
#include "MediaFixtures.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/CompletionNotice.h"
#include "engine/RunController.h"
#include "media/FFmpegLocator.h"
#include "platform/DesktopNotifier.h"
#include "ui/RunEndNotice.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One run of the window's runner, to its end and its notice; a click on the
// notice calls showFolder.
bool runWithNotice(BurnInEngine& engine, const std::function<void()>& showFolder = {})
{
    // The notice and the spy have to exist before start(), or they could miss the end of the run.
    // Runner and notice are gone when this returns, while the notification may still be on its
    // way, so callers wait for the recorder themselves.
    RunController runner(&engine);
    RunEndNotice notice(&engine, &runner, showFolder);
    QSignalSpy finished(&runner, &RunController::runFinished);
    runner.start();
    // A run that did not get going fails here at once instead of after two minutes of waiting.
    return engine.isRunning() && finished.wait(120000);
}

// Queues sources in folder by kind: "clip.mov" a small real clip, which a run
// makes a proxy of; "old.mov", whose proxy is there already; any other name
// a file that is no video.
bool enqueue(BurnInEngine& engine, const RunnerFixtures::RunFolder& folder, const QStringList& names)
{
    for (const QString& name : names) {
        // The clip is queued under folder.url(name), so the empty recipe has to write a file
        // called clip.mov.
        const bool made = name == "clip.mov"
            ? !MediaFixtures::makeSource(folder.path(), {}).isEmpty()
            : RunnerFixtures::writeFile(folder.path(name), "not a video");
        // For names other than old.mov the first half is already true, and no proxy is made.
        const bool proxyThere = name != "old.mov"
            || (QDir().mkpath(folder.outDir()) && RunnerFixtures::makeClip(folder.outPath("old_proxy.mp4"), 1.0));
        if (!made || !proxyThere)
            return false;
        // Queued one by one, so the jobs stand in the order of the names; tests rely on that when
        // they take the first or last job.
        engine.enqueue({folder.url(name)});
    }
    return true;
}

} // namespace

class NotificationTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the rest and cleanup after each test, including each
    // row of a table.
    void initTestCase();
    void cleanup();
    void bodyTexts_data();
    void bodyTexts();
    void stoppedTexts_data();
    void stoppedTexts();
    void countsDoneSkippedAndFailedOnly();
    void notifyCallsTheNotificationsService();
    void runEndNotifiesCountsOfTheWholeList();
    void skippedJobsCountAsDone();
    void stoppedRunSaysSo();
    void showInFolderIsOfferedWhenTheRunMadeAProxy_data();
    void showInFolderIsOfferedWhenTheRunMadeAProxy();
    void clickingTheNoticeShowsTheOutputFolder();
    void aNewRunWithdrawsTheLastNotice();
    void runEndsQuietlyWithoutANotification_data();
    void runEndsQuietlyWithoutANotification();
    void noNoticeWhileTheWindowHasTheFocus_data();
    void noNoticeWhileTheWindowHasTheFocus();

private:
    // Tests count the recorded calls from one after start(), so nothing from an earlier test may
    // be left in it by then.
    NotificationRecorder m_recorder;
};

// A skip in initTestCase skips the whole class, the tests of plain wording included. An empty
// reason means the bus will do.
void NotificationTest::initTestCase()
{
    const QString whyNot = NotificationRecorder::whyBusIsUnfit();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("The notification server cannot be stood in for: " + whyNot));
}

// Runs after a failed check too, so a test that returns early does not leave the recorder in place
// for the next. Tests that did not start it also come through here, so stop() must put up with
// that.
void NotificationTest::cleanup()
{
    m_recorder.stop();
}

void NotificationTest::bodyTexts_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("body");
    // Without failures the body names files, singular for exactly one and plural for zero as well.
    // A single failure switches it to the pair of counts.
    QTest::newRow("one done") << 1 << 0 << "1 file done.";
    QTest::newRow("three done") << 3 << 0 << "3 files done.";
    QTest::newRow("nothing") << 0 << 0 << "0 files done.";
    QTest::newRow("two done, one failed") << 2 << 1 << "2 done, 1 failed.";
    QTest::newRow("only failures") << 0 << 3 << "0 done, 3 failed.";
    QTest::newRow("one of each") << 1 << 1 << "1 done, 1 failed.";
}

void NotificationTest::bodyTexts()
{
    QFETCH(int, done);
    QFETCH(int, failed);
    QFETCH(QString, body);
    QCOMPARE(CompletionNotice::bodyText({done, failed}), body);
}

void NotificationTest::stoppedTexts_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("waiting");
    // Of the waiting ones: those whose finished parts a stop kept.
    QTest::addColumn<int>("withKeptParts");
    QTest::addColumn<QString>("text");
    // Failures are left out when there are none, but the waiting count stays even at zero. Unlike
    // the body of a run that ended by itself, this text has no full stop.
    QTest::newRow("with failures") << 6 << 1 << 4 << 0 << "Stopped: 6 done, 1 failed, 4 waiting";
    QTest::newRow("without failures") << 0 << 0 << 3 << 0 << "Stopped: 0 done, 3 waiting";
    QTest::newRow("nothing waiting") << 2 << 0 << 0 << 0 << "Stopped: 2 done, 0 waiting";
    // "its" is used when the one waiting job is also the one with parts kept; with 1 of 3 the text
    // has to give the number.
    QTest::newRow("the one waiting with parts kept") << 0 << 0 << 1 << 1 << "Stopped: 0 done, 1 waiting, its finished parts kept";
    QTest::newRow("one of several with parts kept")
        << 1 << 0 << 3 << 1 << "Stopped: 1 done, 3 waiting, the finished parts of 1 kept";
    QTest::newRow("two with parts kept") << 1 << 1 << 3 << 2
                                         << "Stopped: 1 done, 1 failed, 3 waiting, the finished parts of 2 kept";
}

void NotificationTest::stoppedTexts()
{
    QFETCH(int, done);
    QFETCH(int, failed);
    QFETCH(int, waiting);
    QFETCH(int, withKeptParts);
    QFETCH(QString, text);
    // The order of the braces is the order of the members; bodyTexts gives the first two and
    // leaves the others at zero.
    const CompletionNotice::Counts counts{done, failed, waiting, withKeptParts};
    QCOMPARE(CompletionNotice::stoppedText(counts), text);
    // The second argument says whether the run was stopped, and that alone picks the text here,
    // since the counts are the same in both calls.
    QCOMPARE(CompletionNotice::runEndText(counts, true), text);
    // A run that ends by itself keeps its text.
    QCOMPARE(CompletionNotice::runEndText(counts, false), CompletionNotice::bodyText(counts));
}

// Of the eight jobs, one done and two skipped make 3 done, and two are failed. The queued, probing
// and encoding ones together add just 1 to waiting, so two jobs appear in no count.
void NotificationTest::countsDoneSkippedAndFailedOnly()
{
    const QList<JobStatus> statuses{
        JobStatus::queued(),  JobStatus::probing(), JobStatus::encoding(),
        JobStatus::done(),    JobStatus::skipped(), JobStatus::skipped(),
        JobStatus::failed("encode error"), JobStatus::failed("could not read metadata"),
    };
    QList<ProxyJob> jobs;
    for (const JobStatus& status : statuses) {
        // The size of the list so far numbers the paths, from clip0 to clip7.
        ProxyJob job = ProxyJob::create("/cards/clip" + QString::number(jobs.size()) + ".mov");
        job.status = status;
        jobs.append(job);
    }
    const CompletionNotice::Counts counts = CompletionNotice::countJobs(jobs);
    QCOMPARE(counts.done, qsizetype(3));
    QCOMPARE(counts.failed, qsizetype(2));
    QCOMPARE(counts.waiting, qsizetype(1));
}

void NotificationTest::notifyCallsTheNotificationsService()
{
    QVERIFY(m_recorder.start());

    DesktopNotifier::notify("Frameloom", "2 done, 1 failed.");

    // notify() does not wait for the service; the call is recorded while this macro runs the event
    // loop.
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 1, 10000);
    const NotifyCall& call = m_recorder.calls.first();
    QCOMPARE(call.appName, QString("Frameloom"));
    QCOMPARE(call.summary, QString("Frameloom"));
    QCOMPARE(call.body, QString("2 done, 1 failed."));
    // Zero asks for a new notification instead of replacing one on screen.
    QCOMPARE(call.replacesId, 0u);
    QCOMPARE(call.appIcon, QString("frameloom"));
    // No click handler was passed, so no action may be offered.
    QVERIFY(call.actions.isEmpty());
    QCOMPARE(call.hints.value("desktop-entry").toString(), QString("frameloom"));
    QCOMPARE(call.hints.value("sound-name").toString(), QString("message-new-instant"));
    QCOMPARE(call.hints.value("suppress-sound").toBool(), false);
    // With -1 the notification server decides how long it stays up.
    QCOMPARE(call.expireTimeout, -1);
}

void NotificationTest::runEndNotifiesCountsOfTheWholeList()
{
    QVERIFY(m_recorder.start());
    RunnerFixtures::RunFolder folder;
    QVERIFY(RunnerFixtures::writeFile(folder.path("bad1.mov"), "not a video"));
    QVERIFY(RunnerFixtures::writeFile(folder.path("bad2.mov"), "not a video"));
    BurnInEngine engine;
    engine.enqueue({folder.url("bad1.mov")});
    engine.enqueue({folder.url("bad2.mov")});
    QVERIFY(runWithNotice(engine));
    // Waiting here also keeps the first run's call from being counted as the second's below.
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 1, 10000);
    QCOMPARE(m_recorder.calls.last().body, QString("0 done, 2 failed."));

    // The failures of the first run still count; a job retried during the
    // second run is taken into it.
    QVERIFY(RunnerFixtures::writeFile(folder.path("old.mov"), "not a video"));
    QVERIFY(QDir().mkpath(folder.outDir()));
    QVERIFY(RunnerFixtures::makeClip(folder.outPath("old_proxy.mp4"), 1.0));
    engine.enqueue({folder.url("old.mov")});
    // runWithNotice returns only after the run has ended, too late for a retry in the middle, so
    // the runner is set up by hand.
    RunController runner(&engine);
    RunEndNotice notice(&engine, &runner, {});
    runner.start();
    // This must come after start(). If the run did not take the retried job, it would be left
    // waiting and the body would read "1 done, 1 failed."
    engine.retry(engine.jobs().first().id);
    QTRY_VERIFY_WITH_TIMEOUT(!engine.isRunning(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 2, 10000);
    QCOMPARE(m_recorder.calls.last().body, QString("1 done, 2 failed."));
    QCOMPARE(m_recorder.calls.last().summary, QString("Frameloom"));
    // The retried job has been through the run and failed again; it is not still queued.
    QVERIFY(engine.jobs().first().status.isFailed());
}

void NotificationTest::skippedJobsCountAsDone()
{
    QVERIFY(m_recorder.start());
    RunnerFixtures::RunFolder folder;
    QVERIFY(QDir().mkpath(folder.outDir()));
    BurnInEngine engine;
    for (const QString& name : {QString("a"), QString("b")}) {
        // The sources are no videos, so a run that opened them would report failures. "2 files
        // done." can only come from finding the proxies already there.
        QVERIFY(RunnerFixtures::writeFile(folder.path(name + ".mov"), "not a video"));
        QVERIFY(RunnerFixtures::makeClip(folder.outPath(name + "_proxy.mp4"), 1.0));
        engine.enqueue({folder.url(name + ".mov")});
    }

    QVERIFY(runWithNotice(engine));

    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 1, 10000);
    QCOMPARE(m_recorder.calls.first().body, QString("2 files done."));
}

void NotificationTest::stoppedRunSaysSo()
{
    QVERIFY(m_recorder.start());
    QTemporaryDir folder;
    const QString source = MediaFixtures::makeSource(folder.path(), {});
    QVERIFY(!source.isEmpty());
    // An encoder that never finishes by itself.
    FFmpegLocator::overrideToolPathsForTesting(writeFakeTool(folder.path(), "ffmpeg", "exec sleep 60"), QString());
    // Puts the real tools back even when a check returns early. It is declared before the engine
    // and the runner, so it takes effect after both are destroyed.
    const auto restore = qScopeGuard([] { FFmpegLocator::overrideToolPathsForTesting(QString(), QString()); });
    QVERIFY(RunnerFixtures::writeFile(folder.filePath("later.mov"), "not a video"));
    BurnInEngine engine;
    engine.enqueue({QUrl::fromLocalFile(source)});
    engine.enqueue({QUrl::fromLocalFile(folder.filePath("later.mov"))});
    // Not ticked: waiting, and not taken by the run.
    engine.toggleSelected(engine.jobs().last().id);
    RunController runner(&engine);
    RunEndNotice notice(&engine, &runner, {});
    runner.start();
    // The stop has to hit a job that is being encoded; stopping sooner would test a different
    // case.
    QTRY_VERIFY_WITH_TIMEOUT(engine.jobs().first().status.state() == JobStatus::State::encoding, 20000);
    runner.stop();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 1, 20000);
    // The interrupted job goes back to waiting and joins the unticked one, which makes 2. The
    // interrupted encode is not a failure.
    QCOMPARE(m_recorder.calls.first().body, QString("Stopped: 0 done, 2 waiting"));
}

void NotificationTest::showInFolderIsOfferedWhenTheRunMadeAProxy_data()
{
    // The files of an earlier run, whose notice goes uncounted; those of the
    // run whose notice is read; its body, and whether it offers "Show in Folder".
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("offered");
    QTest::newRow("a proxy made") << QStringList() << QStringList{"clip.mov"} << "1 file done." << true;
    QTest::newRow("one made, one failed") << QStringList() << QStringList{"clip.mov", "bad.mov"}
                                          << "1 done, 1 failed." << true;
    QTest::newRow("only a failure") << QStringList() << QStringList{"bad.mov"} << "0 done, 1 failed." << false;
    // Already done counts as done, but the run made nothing new to show.
    QTest::newRow("every file already done") << QStringList() << QStringList{"old.mov"} << "1 file done." << false;
    // The body counts the whole list, so the earlier clip is still the 1 done. The offer goes by
    // the last run alone, which made nothing.
    QTest::newRow("a failure after a run that made a proxy") << QStringList{"clip.mov"} << QStringList{"bad.mov"}
                                                             << "1 done, 1 failed." << false;
}

void NotificationTest::showInFolderIsOfferedWhenTheRunMadeAProxy()
{
    QFETCH(QStringList, earlier);
    QFETCH(QStringList, files);
    QFETCH(QString, body);
    QFETCH(bool, offered);
    QVERIFY(m_recorder.start());
    RunnerFixtures::RunFolder folder;
    BurnInEngine engine;
    RunController runner(&engine);
    // The handler does nothing, but it is there, so whether the action is offered depends on the
    // run and not on a missing handler.
    RunEndNotice notice(&engine, &runner, [] {});
    QSignalSpy finished(&runner, &RunController::runFinished);
    // One runner and one notice serve both runs, so anything remembered about the first run's
    // proxy would show up in the second.
    for (const QStringList& run : {earlier, files}) {
        if (run.isEmpty())
            continue;
        QVERIFY(enqueue(engine, folder, run));
        runner.start();
        QVERIFY(finished.wait(120000));
    }
    // The earlier run sends a notice of its own. Both must be in before the last one is read.
    const qsizetype notices = earlier.isEmpty() ? 1 : 2;
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), notices, 10000);
    QCOMPARE(m_recorder.calls.last().body, body);
    // Actions travel as a flat list of key and label in turn, with "default" standing for a click
    // on the notification itself.
    QCOMPARE(m_recorder.calls.last().actions,
             offered ? QStringList({"default", "Show in Folder"}) : QStringList());
}

void NotificationTest::clickingTheNoticeShowsTheOutputFolder()
{
    QVERIFY(m_recorder.start());
    RunnerFixtures::RunFolder folder;
    BurnInEngine engine;
    QVERIFY(enqueue(engine, folder, {"clip.mov"}));
    // The window hands in what its "Show in Folder" does.
    int shown = 0;
    // The runner and the notice object are destroyed when this returns, yet the click below must
    // still work. The counter is captured by reference and outlives them.
    QVERIFY(runWithNotice(engine, [&shown] { ++shown; }));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 1, 10000);
    QCOMPARE(m_recorder.calls.first().actions, QStringList({"default", "Show in Folder"}));

    // Other notifications' clicks are not this one's.
    const uint first = m_recorder.calls.first().id;
    // The id comes with the server's answer. A click sent before the application has it would
    // match nothing and be lost.
    QTRY_VERIFY(DesktopNotifier::awaitsClick(first));
    // No notification here has this id. If it were taken for the notice's click, shown would reach
    // 2, which the last check catches even if the count is 1 for a moment.
    m_recorder.sendActionInvoked(first + 1000, "default");
    m_recorder.sendActionInvoked(first, "default");
    QTRY_COMPARE(shown, 1);
    // Once closed, a notification's click does nothing any more. The server's
    // signals come in order: a later notification's click marks the moment
    // by which the closed one's would have been handled.
    bool laterClicked = false;
    // This handler needs a flag of its own, so that the later click can be told from one on the
    // closed notice.
    DesktopNotifier::notify("Frameloom", "1 file done.", [&laterClicked] { laterClicked = true; }, "Show");
    QTRY_COMPARE(m_recorder.calls.size(), 2);
    QTRY_VERIFY(DesktopNotifier::awaitsClick(m_recorder.calls.at(1).id));
    // From here the order matters: close the first, click the first, click the second. Once the
    // second click has arrived, the one before it has been dealt with.
    m_recorder.sendNotificationClosed(first);
    m_recorder.sendActionInvoked(first, "default");
    m_recorder.sendActionInvoked(m_recorder.calls.at(1).id, "default");
    QTRY_VERIFY(laterClicked);
    QCOMPARE(shown, 1);
}

void NotificationTest::aNewRunWithdrawsTheLastNotice()
{
    QVERIFY(m_recorder.start());
    RunnerFixtures::RunFolder folder;
    BurnInEngine engine;
    // The clip and the bad file are made before the encoder is replaced, so the fake has no part
    // in them.
    QVERIFY(enqueue(engine, folder, {"clip.mov", "bad.mov"}));
    const QUuid clip = engine.jobs().first().id;
    const QUuid bad = engine.jobs().last().id;
    // An encoder that never finishes by itself.
    FFmpegLocator::overrideToolPathsForTesting(writeFakeTool(folder.path(), "ffmpeg", "exec sleep 60"), QString());
    const auto restore = qScopeGuard([] { FFmpegLocator::overrideToolPathsForTesting(QString(), QString()); });
    RunController runner(&engine);
    RunEndNotice notice(&engine, &runner, {});
    QSignalSpy finished(&runner, &RunController::runFinished);

    // The first run fails the bad file; the clip waits, unticked.
    engine.toggleSelected(clip);
    // With the clip unticked this run takes only the bad file, so it ends quickly despite the
    // encoder that hangs.
    runner.start();
    QVERIFY(finished.wait(60000));
    // The next run starts at once, most likely before the server has
    // answered with the first notice's id: it goes all the same.
    engine.toggleSelected(clip);
    runner.start();
    QTRY_VERIFY_WITH_TIMEOUT(engine.jobs().first().status.state() == JobStatus::State::encoding, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 1, 10000);
    QTRY_COMPARE(m_recorder.closed, QList<uint>{m_recorder.calls.at(0).id});
    // The notice has to go while the second run is still busy, not when it ends.
    QVERIFY(engine.isRunning());

    // The encoder would hold the run for a minute; stopping it ends the run and brings the second
    // notice.
    runner.stop();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 2, 20000);
    // Its notice stands until the next run, which takes it off in turn.
    QCOMPARE(m_recorder.closed.size(), 1);
    // Unticks the clip again so that the hanging encoder is not started, and gives the third run
    // the bad file to work on.
    engine.toggleSelected(clip);
    engine.retry(bad);
    runner.start();
    QVERIFY(finished.wait(60000));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 3, 10000);
    // Both ids, in the order they were withdrawn. The outer parentheses are needed because the
    // preprocessor would split the macro's argument at the comma inside the braces.
    QCOMPARE(m_recorder.closed, (QList<uint>{m_recorder.calls.at(0).id, m_recorder.calls.at(1).id}));
}

void NotificationTest::runEndsQuietlyWithoutANotification_data()
{
    QTest::addColumn<bool>("serviceRuns");
    QTest::newRow("no service") << false;
    QTest::newRow("service refuses") << true;
}

void NotificationTest::runEndsQuietlyWithoutANotification()
{
    QFETCH(bool, serviceRuns);
    if (serviceRuns) {
        QVERIFY(m_recorder.start());
        // A refused call is still recorded, which is why two of them are expected at the end, one
        // per run.
        m_recorder.refuses = true;
    }
    // The pattern matches any message, so a single warning from here on fails the test. A missing
    // or refusing service must not even be logged as one.
    QTest::failOnWarning(QRegularExpression(".*"));
    RunnerFixtures::RunFolder folder;
    QVERIFY(RunnerFixtures::writeFile(folder.path("bad.mov"), "not a video"));
    BurnInEngine engine;
    engine.enqueue({folder.url("bad.mov")});

    QVERIFY(runWithNotice(engine));
    // The engine goes on as before: the next run starts and ends, and notifies again.
    engine.retry(engine.jobs().first().id);
    // A second run tells whether the first failed notification left anything stuck.
    QVERIFY(runWithNotice(engine));

    // Tried again by the second run, not taken for a failure of another process.
    QCOMPARE(engine.jobs().first().status, JobStatus::failed("could not read metadata: not a video file"));
    if (serviceRuns)
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 2, 10000);
}

void NotificationTest::noNoticeWhileTheWindowHasTheFocus_data()
{
    QTest::addColumn<bool>("windowActive");
    QTest::addColumn<QStringList>("bodies");
    // The marker is sent by the test itself after the run, so it arrives in both rows.
    QTest::newRow("window has the focus") << true << QStringList{"marker"};
    QTest::newRow("another window has it") << false << QStringList{"0 done, 1 failed.", "marker"};
}

void NotificationTest::noNoticeWhileTheWindowHasTheFocus()
{
    QFETCH(bool, windowActive);
    QFETCH(QStringList, bodies);
    QVERIFY(m_recorder.start());
    RunnerFixtures::RunFolder folder;
    QVERIFY(RunnerFixtures::writeFile(folder.path("bad.mov"), "not a video"));
    BurnInEngine engine;
    engine.enqueue({folder.url("bad.mov")});
    QWidget window;
    QWidget other;
    window.show();
    other.show();
    QWidget& focused = windowActive ? window : other;
    focused.activateWindow();
    // The window system hands over the focus in its own time. Starting the run sooner would leave
    // it open which window has it at the end.
    QVERIFY(QTest::qWaitForWindowActive(&focused));

    RunController runner(&engine);
    RunEndNotice notice(&engine, &runner, {});
    // Tells the notice whose focus silences it. The other tests set no window and get their notice
    // regardless.
    notice.setWindow(&window);
    QSignalSpy finished(&runner, &RunController::runFinished);
    runner.start();
    QVERIFY(finished.wait(60000));
    // The server answers in order: once this one is in, the run's would be too.
    DesktopNotifier::notify("Frameloom", "marker", {}, {});
    // Waiting for silence would prove nothing, so the marker bounds the wait. A notice sent
    // despite the focus would come in ahead of it and be first in the list, so the comparison of
    // bodies fails even if the size is right for a moment.
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), bodies.size(), 10000);
    QStringList received;
    for (const NotifyCall& call : m_recorder.calls)
        received.append(call.body);
    QCOMPARE(received, bodies);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    // A full QApplication, because the focus test shows widgets.
    QApplication app(argc, argv);
    NotificationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notification.moc"
