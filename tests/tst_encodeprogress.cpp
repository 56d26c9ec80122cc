#include "MediaFixtures.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/RunController.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// One change of a job as the main thread saw it.
struct Observation {
    QUuid id;
    JobStatus status;
    double progress;
    bool hasRemainingTime;
    bool onMainThread;
};

// Records every change of the engine's jobs.
class JobObserver {
public:
    explicit JobObserver(BurnInEngine& engine)
    {
        QObject::connect(&engine, &BurnInEngine::jobChanged, &engine, [this, &engine](int index) {
            const ProxyJob& job = engine.jobs().at(index);
            observations.append({job.id, job.status, job.progress, job.etaSeconds.has_value(),
                                 QThread::currentThread() == QCoreApplication::instance()->thread()});
        });
    }

    QList<Observation> of(const QUuid& id) const
    {
        QList<Observation> seen;
        for (const Observation& observation : observations) {
            if (observation.id == id)
                seen.append(observation);
        }
        return seen;
    }

    QList<Observation> observations;
};

} // namespace

// Progress and remaining time of every encoding job reach it on the main
// thread, as the share of its frames encoded over all its chunks, and none
// after its final state.
class EncodeProgressTest : public QObject {
    Q_OBJECT

private slots:
    void jobsEncodingAtOnceEachShowTheirProgress();
};

void EncodeProgressTest::jobsEncodingAtOnceEachShowTheirProgress()
{
    QTemporaryDir dir;
    QList<QUrl> sources;
    for (const QString& name : QStringList{"first.mov", "second.mov"}) {
        // Just over one chunk of 90 seconds, large enough frames that ffmpeg
        // prints several progress lines.
        MediaFixtures::SourceRecipe clip;
        clip.fileName = name;
        clip.durationSeconds = 95.0;
        clip.rate = "4";
        clip.size = QSize(1280, 720);
        const QString source = MediaFixtures::makeSource(dir.path(), clip);
        QVERIFY(!source.isEmpty());
        sources << QUrl::fromLocalFile(source);
    }

    BurnInEngine engine;
    engine.enqueue(sources);
    RunController runner(&engine);
    runner.setMaxEncodes(4);
    JobObserver observer(engine);
    QSignalSpy finished(&runner, &RunController::runFinished);
    runner.start();
    QVERIFY(finished.wait(120000));

    // Both jobs were encoding at the same time: the second one moved before the first was done.
    const QList<Observation>& all = observer.observations;
    const auto firstDone = std::find_if(all.cbegin(), all.cend(), [](const Observation& seen) {
        return seen.status == JobStatus::done();
    });
    QVERIFY(firstDone != all.cend());
    const QUuid laterJob = firstDone->id == engine.jobs()[0].id ? engine.jobs()[1].id : engine.jobs()[0].id;
    QVERIFY(std::any_of(all.cbegin(), firstDone, [&](const Observation& seen) {
        return seen.id == laterJob && seen.status == JobStatus::encoding() && seen.progress > 0.0;
    }));

    for (const ProxyJob& job : engine.jobs()) {
        const QList<Observation> seen = observer.of(job.id);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last().status, JobStatus::done());
        QCOMPARE(seen.last().progress, 1.0);
        double previous = 0.0;
        bool anyRemainingTime = false;
        int reports = 0;
        for (const Observation& observation : seen.mid(0, seen.size() - 1)) {
            QVERIFY(observation.onMainThread);
            QVERIFY(observation.status == JobStatus::encoding() || observation.status == JobStatus::probing());
            QVERIFY(observation.progress >= previous && observation.progress <= 1.0);
            previous = observation.progress;
            anyRemainingTime = anyRemainingTime || observation.hasRemainingTime;
            reports += observation.progress > 0.0 ? 1 : 0;
        }
        QVERIFY2(reports >= 2, qPrintable(QString::number(reports)));
        QVERIFY(anyRemainingTime);
    }
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    EncodeProgressTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_encodeprogress.moc"
