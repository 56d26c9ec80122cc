#include "TestEnvironment.h"

#include "ui/QueueValues.h"

#include <QTest>

namespace {

// A job per letter of states: q queued and selected, u queued and not
// selected, p probing, e encoding, d done, s skipped, f failed. Jobs that
// are under way stand at half their work.
QList<ProxyJob> jobsIn(const QString& states)
{
    QList<ProxyJob> jobs;
    int number = 0;
    for (QChar state : states) {
        ProxyJob job = ProxyJob::create(QUrl::fromLocalFile(QString("/card/C%1.MOV").arg(++number)));
        switch (state.toLatin1()) {
        case 'u':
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

} // namespace

class QueueValuesTest : public QObject {
    Q_OBJECT

private slots:
    void derivedValues_data();
    void derivedValues();
    void outputDirIsTheFirstJobsFolder();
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
    QTest::newRow("waiting, encoding, failed") << "qef" << 0 << true << true << 0.5;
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
    QCOMPARE(QueueValues::overallProgress(jobs), overallProgress);
}

void QueueValuesTest::outputDirIsTheFirstJobsFolder()
{
    QCOMPARE(QueueValues::outputDir({}), std::nullopt);
    const ProxyJob first = ProxyJob::create(QUrl::fromLocalFile("/media/Card A/A001.MOV"));
    const ProxyJob second = ProxyJob::create(QUrl::fromLocalFile("/media/Card B/B001.MOV"));
    QCOMPARE(QueueValues::outputDir({first, second}),
             std::optional<QUrl>(QUrl::fromLocalFile("/media/Card A/burnin_proxies")));
    QCOMPARE(QueueValues::outputDir({second, first})->toLocalFile(), QString("/media/Card B/burnin_proxies"));
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    QueueValuesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_queuevalues.moc"
