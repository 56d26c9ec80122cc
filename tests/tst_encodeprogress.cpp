#include "MediaFixtures.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

// One change of the job as the main thread saw it.
struct Observation {
    double progress;
    bool hasRemainingTime;
    bool isEncoding;
    bool onMainThread;
    bool afterTheRunReturned;
};

// Records every change of the engine's jobs.
class JobObserver {
public:
    explicit JobObserver(BurnInEngine& engine)
    {
        QObject::connect(&engine, &BurnInEngine::jobChanged, &engine, [this, &engine](int index) {
            const ProxyJob& job = engine.jobs().at(index);
            observations.append({job.progress, job.etaSeconds.has_value(), job.status == JobStatus::encoding(),
                                 QThread::currentThread() == QCoreApplication::instance()->thread(),
                                 runReturned.load()});
        });
    }

    QList<Observation> observations;
    std::atomic<bool> runReturned{false};
};

// Runs an encode on a thread of its own, as the queue runner does, while the
// main thread's event loop turns.
EncodeResult encodeInBackground(JobObserver& observer, const std::function<EncodeResult()>& encode)
{
    EncodeResult result{false, QString()};
    QEventLoop loop;
    std::thread worker([&] {
        result = encode();
        observer.runReturned.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    // Anything still queued would now be applied, after the run returned.
    QCoreApplication::processEvents();
    return result;
}

// The last report comes from ffmpeg's final progress line, which at low
// frame rates may stand a few frames short of the end.
void verifyReports(const QList<Observation>& observations, double finalAtLeast)
{
    QVERIFY(!observations.isEmpty());
    double previous = 0.0;
    bool anyRemainingTime = false;
    for (const Observation& seen : observations) {
        QVERIFY(seen.onMainThread);
        QVERIFY2(!seen.afterTheRunReturned, "a report was applied after the run had returned");
        QVERIFY(seen.isEncoding);
        QVERIFY(seen.progress >= previous && seen.progress <= 1.0);
        previous = seen.progress;
        anyRemainingTime = anyRemainingTime || seen.hasRemainingTime;
    }
    QVERIFY(previous > finalAtLeast);
    QVERIFY(anyRemainingTime);
}

} // namespace

// Progress and remaining time of an encode reach the job on the main thread,
// and all of them before the encode returns.
class EncodeProgressTest : public QObject {
    Q_OBJECT

private slots:
    void singlePassReportsReachTheJob();
    void chunkedReportsRiseThroughTheChunks();
    void removedJobGetsNoReports();

private:
    // Makes the source in the test's folder and probes it; an empty URL when either failed.
    QUrl makeProbedSource(const MediaFixtures::SourceSpec& clip, ProbedMetadata* meta);

    QTemporaryDir m_dir;
};

QUrl EncodeProgressTest::makeProbedSource(const MediaFixtures::SourceSpec& clip, ProbedMetadata* meta)
{
    const QString source = MediaFixtures::makeSource(m_dir.path(), clip);
    if (source.isEmpty())
        return QUrl();
    const QUrl sourceUrl = QUrl::fromLocalFile(source);
    const std::optional<ProbedMetadata> probed = BurnInEngine::probe(sourceUrl);
    if (!probed)
        return QUrl();
    *meta = *probed;
    return sourceUrl;
}

void EncodeProgressTest::singlePassReportsReachTheJob()
{
    MediaFixtures::SourceSpec clip;
    clip.fileName = "single.mov";
    clip.durationSeconds = 3.0;
    clip.audioStreams = 1;
    ProbedMetadata meta;
    const QUrl sourceUrl = makeProbedSource(clip, &meta);
    QVERIFY(!sourceUrl.isEmpty());

    BurnInEngine engine;
    engine.enqueue({sourceUrl});
    const QUuid id = engine.jobs().first().id;
    JobObserver observer(engine);
    const EncodeResult result = encodeInBackground(observer, [&] {
        return engine.runSinglePass(sourceUrl, meta, QUrl::fromLocalFile(m_dir.filePath("single_proxy.mp4")),
                                    QUrl::fromLocalFile(m_dir.filePath(".tmp_single_proxy.mp4")), id,
                                    QualityPreset::tiny, true);
    });
    QVERIFY2(result.success, qPrintable(result.stderrTail));
    verifyReports(observer.observations, 0.75);
    QCOMPARE(engine.job(id)->progress, observer.observations.last().progress);
}

void EncodeProgressTest::chunkedReportsRiseThroughTheChunks()
{
    // Just over one chunk of 90 seconds, at a low rate so it encodes quickly.
    MediaFixtures::SourceSpec clip;
    clip.fileName = "long.mov";
    clip.durationSeconds = 95.0;
    clip.rate = "2";
    ProbedMetadata meta;
    const QUrl sourceUrl = makeProbedSource(clip, &meta);
    QVERIFY(!sourceUrl.isEmpty());

    BurnInEngine engine;
    engine.enqueue({sourceUrl});
    const QUuid id = engine.jobs().first().id;
    JobObserver observer(engine);
    const QString outDir = m_dir.filePath("burnin_proxies");
    const EncodeResult result = encodeInBackground(observer, [&] {
        return engine.runChunked(sourceUrl, meta, QUrl::fromLocalFile(outDir),
                                 QUrl::fromLocalFile(outDir + "/long_proxy.mp4"), id, QualityPreset::tiny, true);
    });
    QVERIFY2(result.success, qPrintable(result.stderrTail));
    // The second chunk reports beyond half way, the first one up to it.
    verifyReports(observer.observations, 0.5);
    QVERIFY(std::any_of(observer.observations.cbegin(), observer.observations.cend(),
                        [](const Observation& seen) { return seen.progress > 0.4 && seen.progress <= 0.5; }));
}

void EncodeProgressTest::removedJobGetsNoReports()
{
    MediaFixtures::SourceSpec clip;
    clip.fileName = "removed.mov";
    ProbedMetadata meta;
    const QUrl sourceUrl = makeProbedSource(clip, &meta);
    QVERIFY(!sourceUrl.isEmpty());

    BurnInEngine engine;
    engine.enqueue({sourceUrl});
    const QUuid id = engine.jobs().first().id;
    engine.removeFromQueue(id);
    JobObserver observer(engine);
    const EncodeResult result = encodeInBackground(observer, [&] {
        return engine.runSinglePass(sourceUrl, meta, QUrl::fromLocalFile(m_dir.filePath("removed_proxy.mp4")),
                                    QUrl::fromLocalFile(m_dir.filePath(".tmp_removed_proxy.mp4")), id,
                                    QualityPreset::tiny, true);
    });
    QVERIFY2(result.success, qPrintable(result.stderrTail));
    QVERIFY(engine.jobs().isEmpty());
    QVERIFY(observer.observations.isEmpty());
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    EncodeProgressTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_encodeprogress.moc"
