#include "NotificationRecorder.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"
#include "UrlRecorder.h"

#include "engine/BurnInEngine.h"
#include "engine/JobRunner.h"
#include "engine/CompletionNotice.h"
#include "platform/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QDir>
#include <QScopeGuard>
#include <QTest>

class NotificationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void bodyTexts_data();
    void bodyTexts();
    void countsDoneSkippedAndFailedOnly();
    void notifyCallsTheNotificationsService();
    void runEndNotifiesCountsOfTheWholeList();
    void skippedJobsCountAsDone();
    void clickingTheNoticeShowsTheOutputFolder();
    void runEndsQuietlyWithoutANotification_data();
    void runEndsQuietlyWithoutANotification();

private:
    NotificationRecorder m_recorder;
};

void NotificationTest::initTestCase()
{
    const QString whyNot = NotificationRecorder::whyBusIsUnfit();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("The notification server cannot be stood in for: " + whyNot));
}

void NotificationTest::cleanup()
{
    m_recorder.stop();
}

void NotificationTest::bodyTexts_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("body");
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

void NotificationTest::countsDoneSkippedAndFailedOnly()
{
    const QList<JobStatus> statuses{
        JobStatus::queued(),  JobStatus::probing(), JobStatus::encoding(),
        JobStatus::done(),    JobStatus::skipped(), JobStatus::skipped(),
        JobStatus::failed("encode error"), JobStatus::failed("could not read metadata"),
    };
    QList<ProxyJob> jobs;
    for (const JobStatus& status : statuses) {
        ProxyJob job = ProxyJob::create(QUrl::fromLocalFile("/cards/clip" + QString::number(jobs.size()) + ".mov"));
        job.status = status;
        jobs.append(job);
    }
    const CompletionNotice::Counts counts = CompletionNotice::countJobs(jobs);
    QCOMPARE(counts.done, qsizetype(3));
    QCOMPARE(counts.failed, qsizetype(2));
}

void NotificationTest::notifyCallsTheNotificationsService()
{
    QVERIFY(m_recorder.start());

    DesktopNotifier::notify("Frameloom", "2 done, 1 failed.");

    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 1, 10000);
    const NotifyCall& call = m_recorder.calls.first();
    QCOMPARE(call.appName, QString("Frameloom"));
    QCOMPARE(call.summary, QString("Frameloom"));
    QCOMPARE(call.body, QString("2 done, 1 failed."));
    QCOMPARE(call.replacesId, 0u);
    QCOMPARE(call.appIcon, QString("frameloom"));
    QVERIFY(call.actions.isEmpty());
    QCOMPARE(call.hints.value("desktop-entry").toString(), QString("frameloom"));
    QCOMPARE(call.hints.value("sound-name").toString(), QString("message-new-instant"));
    QCOMPARE(call.hints.value("suppress-sound").toBool(), false);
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
    QVERIFY(RunnerFixtures::runToEnd(engine));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 1, 10000);
    QCOMPARE(m_recorder.calls.last().body, QString("0 done, 2 failed."));

    // The failures of the first run still count; a job retried during the
    // second run is taken into it.
    QVERIFY(RunnerFixtures::writeFile(folder.path("old.mov"), "not a video"));
    QVERIFY(RunnerFixtures::writeFile(folder.outPath("old_proxy.mp4"), "made earlier"));
    engine.enqueue({folder.url("old.mov")});
    JobRunner runner(&engine);
    runner.start();
    engine.retry(engine.jobs().first().id);
    QTRY_VERIFY_WITH_TIMEOUT(!engine.isRunning(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 2, 10000);
    QCOMPARE(m_recorder.calls.last().body, QString("1 done, 2 failed."));
    QCOMPARE(m_recorder.calls.last().summary, QString("Frameloom"));
    QVERIFY(engine.jobs().first().status.isFailed());
}

void NotificationTest::skippedJobsCountAsDone()
{
    QVERIFY(m_recorder.start());
    RunnerFixtures::RunFolder folder;
    QVERIFY(QDir().mkpath(folder.outDir()));
    BurnInEngine engine;
    for (const QString& name : {QString("a"), QString("b")}) {
        QVERIFY(RunnerFixtures::writeFile(folder.path(name + ".mov"), "not a video"));
        QVERIFY(RunnerFixtures::writeFile(folder.outPath(name + "_proxy.mp4"), "made earlier"));
        engine.enqueue({folder.url(name + ".mov")});
    }

    QVERIFY(RunnerFixtures::runToEnd(engine));

    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 1, 10000);
    QCOMPARE(m_recorder.calls.first().body, QString("2 files done."));
}

void NotificationTest::clickingTheNoticeShowsTheOutputFolder()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString fileManager("org.freedesktop.FileManager1");
    if (bus.interface()->isServiceRegistered(fileManager)
        || bus.interface()->activatableServiceNames().value().contains(fileManager))
        QSKIP("A file manager is on this session bus; run the test on a private bus");
    QVERIFY(m_recorder.start());
    // No file manager answers: the folder goes to the desktop's opener.
    UrlRecorder opener;
    QDesktopServices::setUrlHandler("file", &opener, "open");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });
    RunnerFixtures::RunFolder folder;
    QVERIFY(RunnerFixtures::writeFile(folder.path("bad.mov"), "not a video"));
    BurnInEngine engine;
    engine.enqueue({folder.url("bad.mov")});
    QVERIFY(RunnerFixtures::runToEnd(engine));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 1, 10000);
    QCOMPARE(m_recorder.calls.first().actions, QStringList({"default", "Show in Folder"}));

    // Other notifications' clicks are not this one's.
    const uint first = m_recorder.calls.first().id;
    m_recorder.sendActionInvoked(first + 1000, "default");
    m_recorder.sendActionInvoked(first, "default");
    QTRY_COMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(folder.outDir())});
    // Once closed, a notification's click does nothing any more. The server's
    // signals come in order: a later notification's click marks the moment
    // by which the closed one's would have been handled.
    bool laterClicked = false;
    DesktopNotifier::notify("Frameloom", "1 file done.", [&laterClicked] { laterClicked = true; }, "Show");
    QTRY_COMPARE(m_recorder.calls.size(), 2);
    m_recorder.sendNotificationClosed(first);
    m_recorder.sendActionInvoked(first, "default");
    m_recorder.sendActionInvoked(m_recorder.calls.at(1).id, "default");
    QTRY_VERIFY(laterClicked);
    QCOMPARE(opener.opened.size(), 1);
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
        m_recorder.refuses = true;
    }
    QTest::failOnWarning(QRegularExpression(".*"));
    RunnerFixtures::RunFolder folder;
    QVERIFY(RunnerFixtures::writeFile(folder.path("bad.mov"), "not a video"));
    BurnInEngine engine;
    engine.enqueue({folder.url("bad.mov")});

    QVERIFY(RunnerFixtures::runToEnd(engine));
    // The engine goes on as before: the next run starts and ends, and notifies again.
    engine.retry(engine.jobs().first().id);
    QVERIFY(RunnerFixtures::runToEnd(engine));

    QCOMPARE(engine.jobs().first().status, JobStatus::failed("could not read metadata"));
    if (serviceRuns)
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.calls.size(), 2, 10000);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    NotificationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notification.moc"
