#include "TestEnvironment.h"

#include "ui/ExportFolders.h"
#include "ui/QueueValues.h"
#include "ui/RunEstimate.h"

#include <QTest>

namespace {

// A job per letter of states: q queued and selected, u queued and not
// selected, r queued and unticked during the run that takes it (runOf), p
// probing, e encoding, d done, s skipped, f failed, k queued with finished
// parts kept by a stop. Jobs that are under way
// stand at half their work.
// With folders, the job of each letter comes from the folder of the same
// place: "AB" puts the first job in /media/A, the second in /media/B.
QList<ProxyJob> jobsIn(const QString& states, const QString& folders = QString())
{
    QList<ProxyJob> jobs;
    int number = 0;
    for (QChar state : states) {
        const QString folder = folders.isEmpty() ? QString("/card") : QString("/media/") + folders.at(number);
        ProxyJob job = ProxyJob::create(QString("%1/C%2.MOV").arg(folder).arg(++number));
        switch (state.toLatin1()) {
        case 'k':
            job.keptParts = 2;
            break;
        case 'u':
        case 'r':
            job.isSelected = false;
            break;
        case 'p':
            job.status = JobStatus::probing();
            job.progress = 0.5;
            break;
        case 'e':
            job.status = JobStatus::encoding();
            job.progress = 0.5;
            break;
        case 'd':
            job.status = JobStatus::done();
            job.progress = 1.0;
            break;
        case 's':
            job.status = JobStatus::skipped();
            job.progress = 1.0;
            break;
        case 'f':
            job.status = JobStatus::failed("encode error");
            job.progress = 0.25;
            break;
        }
        jobs.append(job);
    }
    return jobs;
}

// The ids of the jobs of states that the run in progress takes although they are not ticked.
QSet<QUuid> runOf(const QString& states, const QList<ProxyJob>& jobs)
{
    QSet<QUuid> run;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (states.at(i) == 'r')
            run.insert(jobs.at(i).id);
    }
    return run;
}

} // namespace

// QTest calls each slot ending in _data to fill a table, then runs the slot of the same name once
// for each row.
class QueueValuesTest : public QObject {
    Q_OBJECT

private slots:
    void derivedValues_data();
    void derivedValues();
    void countTextAgreesWithTheBar_data();
    void countTextAgreesWithTheBar();
    void exportFolders_data();
    void exportFolders();
    void chosenFolderTakesPrecedence();
    void exportLineForSeveralFolders();
    void runTimeLeft_data();
    void runTimeLeft();
};

void QueueValuesTest::derivedValues_data()
{
    QTest::addColumn<QString>("states");
    QTest::addColumn<int>("doneCount");
    QTest::addColumn<bool>("hasCompletedJobs");
    QTest::addColumn<bool>("allQueuedSelected");
    QTest::addColumn<double>("overallProgress");

    QTest::newRow("empty") << "" << 0 << false << false << 0.0;
    QTest::newRow("one waiting, not selected") << "u" << 0 << false << false << 0.0;
    QTest::newRow("all waiting selected") << "qq" << 0 << false << true << 0.0;
    QTest::newRow("one waiting not selected") << "qqu" << 0 << false << false << 0.0;
    QTest::newRow("nothing waiting") << "ed" << 1 << true << false << 0.75;
    QTest::newRow("done and failed") << "df" << 1 << true << false << 1.0;
    QTest::newRow("skipped counts as done") << "sdq" << 2 << true << true << 2.0 / 3.0;
    // "Clear Completed" keeps failures: they alone leave nothing to clear.
    QTest::newRow("waiting, encoding, failed") << "qef" << 0 << false << true << 0.5;
    QTest::newRow("probing counts its progress") << "pu" << 0 << false << false << 0.25;
}

void QueueValuesTest::derivedValues()
{
    QFETCH(QString, states);
    QFETCH(int, doneCount);
    QFETCH(bool, hasCompletedJobs);
    QFETCH(bool, allQueuedSelected);
    QFETCH(double, overallProgress);
    const QList<ProxyJob> jobs = jobsIn(states);
    QCOMPARE(QueueValues::doneCount(jobs), doneCount);
    QCOMPARE(QueueValues::hasCompletedJobs(jobs), hasCompletedJobs);
    QCOMPARE(QueueValues::allQueuedSelected(jobs), allQueuedSelected);
    // QCOMPARE allows doubles a small relative difference, so 2.0 / 3.0 need not match to the last
    // bit.
    QCOMPARE(QueueValues::overallProgress(jobs), overallProgress);
}

void QueueValuesTest::countTextAgreesWithTheBar_data()
{
    QTest::addColumn<QString>("states");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing finished") << "qq" << false << "0 of 2 done";
    QTest::newRow("done and skipped") << "dsq" << false << "2 of 3 done";
    // The bar stands at half: the text says why.
    QTest::newRow("one failed, one waiting") << "fq" << false << "0 of 2 done, 1 failed";
    QTest::newRow("stopped") << "ddddddfqqqq" << true << "Stopped: 6 done, 1 failed, 4 waiting";
    QTest::newRow("stopped without failures") << "dquu" << true << "Stopped: 1 done, 3 waiting";
    QTest::newRow("stopped with parts kept") << "dkqk" << true << "Stopped: 1 done, 3 waiting, the finished parts of 2 kept";
}

void QueueValuesTest::countTextAgreesWithTheBar()
{
    QFETCH(QString, states);
    QFETCH(bool, stopped);
    QFETCH(QString, text);
    const QList<ProxyJob> jobs = jobsIn(states);
    QCOMPARE(QueueValues::countText(QueueValues::summarize(jobs), jobs.size(), stopped), text);
}

void QueueValuesTest::exportFolders_data()
{
    QTest::addColumn<QString>("states");
    QTest::addColumn<QString>("folders");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << "" << "" << QStringList{};
    // The first job is not ticked: its folder gets nothing.
    QTest::newRow("selected waiting ones") << "uqq" << "ABB" << QStringList{"B"};
    QTest::newRow("each folder once, in queue order") << "qqqq" << "BABA" << QStringList{"B", "A"};
    QTest::newRow("the run's jobs and those it will take") << "deq" << "ABC" << QStringList{"B", "C"};
    // Unticked during the run, still taken by it.
    QTest::newRow("unticked job of the run") << "rue" << "ABC" << QStringList{"A", "C"};
    // Nothing left to take: where the proxies went.
    QTest::newRow("finished proxies") << "fdsu" << "ABCD" << QStringList{"B", "C"};
    QTest::newRow("nothing done") << "fu" << "AB" << QStringList{"A", "B"};
}

void QueueValuesTest::exportFolders()
{
    QFETCH(QString, states);
    QFETCH(QString, folders);
    QFETCH(QStringList, expected);
    QStringList expectedPaths;
    for (const QString& folder : expected)
        expectedPaths << "/media/" + folder + "/burnin_proxies";
    const QList<ProxyJob> jobs = jobsIn(states, folders);
    QCOMPARE(ExportFolders::of(jobs, runOf(states, jobs), std::nullopt), expectedPaths);
}

void QueueValuesTest::chosenFolderTakesPrecedence()
{
    const QString chosen = "/srv/proxies";
    QCOMPARE(ExportFolders::of(jobsIn("qqd", "ABC"), {}, chosen), QStringList{chosen});
    QCOMPARE(ExportFolders::of({}, {}, chosen), QStringList{chosen});
}

void QueueValuesTest::exportLineForSeveralFolders()
{
    const QStringList one{"/media/A/burnin_proxies"};
    QCOMPARE(ExportFolders::lineText(one), QString("/media/A/burnin_proxies"));
    QCOMPARE(ExportFolders::toolTip(one), QString());
    const QStringList three{"/media/A/burnin_proxies", "/media/B/burnin_proxies", "/media/C d/burnin_proxies"};
    QCOMPARE(ExportFolders::lineText(three), QString("3 folders"));
    QCOMPARE(ExportFolders::toolTip(three),
             QString("/media/A/burnin_proxies\n/media/B/burnin_proxies\n/media/C d/burnin_proxies"));
}

void QueueValuesTest::runTimeLeft_data()
{
    QTest::addColumn<QString>("states");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<std::optional<double>>("expected");
    // Two of four jobs' worth in 60 s: 60 s more.
    QTest::newRow("half way") << "ddqq" << 60.0 << std::optional<double>(60.0);
    // Three and a half jobs in 70 s make 20 s a job, so the half that is left takes 10 s.
    QTest::newRow("jobs under way count their part") << "dedd" << 70.0 << std::optional<double>(10.0);
    QTest::newRow("too early to tell") << "deqq" << 4.0 << std::optional<double>();
    QTest::newRow("no progress yet") << "qqqq" << 30.0 << std::optional<double>();
    // Found already done at once: the rate comes from the jobs that took time.
    QTest::newRow("already done left out") << "ssdq" << 30.0 << std::optional<double>(30.0);
    // A finished run has 0 seconds left, which differs from having no estimate.
    QTest::newRow("everything finished") << "dfd" << 30.0 << std::optional<double>(0.0);
}

void QueueValuesTest::runTimeLeft()
{
    QFETCH(QString, states);
    QFETCH(double, elapsed);
    QFETCH(std::optional<double>, expected);
    const QList<ProxyJob> jobs = jobsIn(states);
    QSet<QUuid> run;
    for (const ProxyJob& job : jobs)
        run.insert(job.id);
    // A job outside the run, waiting, changes nothing.
    QList<ProxyJob> withOther = jobs;
    withOther.append(ProxyJob::create("/card/later.MOV"));
    const std::optional<double> left = RunEstimate::secondsLeft(RunEstimate::workOf(withOther, run), elapsed);
    QCOMPARE(left.has_value(), expected.has_value());
    if (expected)
        QVERIFY2(qAbs(*left - *expected) < 1e-9, qPrintable(QString::number(*left)));
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    QueueValuesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_queuevalues.moc"
