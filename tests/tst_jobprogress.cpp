/*
 * Checks how encoder output becomes a job's progress in two stages: StepProgress::shareOf turns
 * one output line into the share of a step, and JobProgress::estimate combines the shares into
 * progress and time left. Both get hand-made steps and numbers, so no encoder runs. The expected
 * values take the sound and the pictures as two parts, with the one behind setting the progress.
 */
#include "TestEnvironment.h"

#include "engine/JobProgress.h"
#include "media/StepProgress.h"

#include <QTest>

#include <optional>

namespace {

// Sets only the fields a picture step is measured by: its kind and its number of frames.
EncodeStep chunk(qint64 frames)
{
    EncodeStep step;
    step.kind = EncodeStep::Kind::videoChunk;
    step.frameCount = frames;
    return step;
}

// The start matters because the encoder's reported time is counted from it, not from zero.
EncodeStep soundPass(double start, double seconds)
{
    EncodeStep step;
    step.kind = EncodeStep::Kind::audio;
    step.soundStart = start;
    step.soundSeconds = seconds;
    return step;
}

} // namespace

// A job's progress and time left while the picture's chunks and the sound
// pass of a long source run at once, each at its own pace.
class JobProgressTest : public QObject {
    Q_OBJECT

private slots:
    void stepShares_data();
    void stepShares();
    void jobFollowsThePartBehind_data();
    void jobFollowsThePartBehind();
};

void JobProgressTest::stepShares_data()
{
    QTest::addColumn<bool>("sound");
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<double>>("share");
    const QString soundLine = "size=    1536kB time=00:01:30.00 bitrate= 139.8kbits/s speed=40.1x";
    // 450 of 1800 frames is 0.25. The time in the same line plays no part for a chunk.
    QTest::newRow("a chunk counts its frames") << false << "frame=  450 fps=120 q=28.0 size=1024kB time=00:00:15.01"
                                               << std::optional<double>(0.25);
    // 1900 / 1800 would exceed 1, so the share is capped.
    QTest::newRow("a chunk past its frames is done") << false << "frame= 1900 fps=120 q=28.0"
                                                     << std::optional<double>(1.0);
    // 90 s of 180 s is 0.5.
    QTest::newRow("the sound pass counts its time") << true << soundLine << std::optional<double>(0.5);
    // The line reports 100 s, but the sound starts at 10 s, so 90 s of 180 s are done.
    QTest::newRow("the sound pass of a late source counts from its start")
        << true << "size=    1536kB time=00:01:40.00 bitrate= 139.8kbits/s speed=40.1x" << std::optional<double>(0.5);
    // With no frame count in the line, the answer is no value, not a share of zero.
    QTest::newRow("a chunk does not count the sound's time") << false << soundLine << std::optional<double>();
    QTest::newRow("no time yet") << true << "size=       0kB time=N/A bitrate=N/A speed=N/A"
                                 << std::optional<double>();
}

void JobProgressTest::stepShares()
{
    QFETCH(bool, sound);
    QFETCH(QString, line);
    QFETCH(std::optional<double>, share);
    // A chunk of 1800 frames; a sound of 180 s, starting at 0 s, or at 10 s in the late source's row.
    const bool late = QString(QTest::currentDataTag()).contains("late");
    // The row's name chooses the start time, so renaming the late row without that word would turn
    // its share into 100 / 180.
    const EncodeStep step = sound ? soundPass(late ? 10.0 : 0.0, 180.0) : chunk(1800);
    QCOMPARE(StepProgress::shareOf(step, line), share);
}

void JobProgressTest::jobFollowsThePartBehind_data()
{
    // One share for each step, in the order of the steps. In the first row the sound is behind at
    // 0.4 after 80 s, so the whole takes 200 s and 120 s are left.
    QTest::addColumn<QList<double>>("shares");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<double>("progress");
    // An empty value means the time left is unknown, which differs from the 0.0 of a finished job.
    QTest::addColumn<std::optional<double>>("eta");
    // Frames kept from an earlier run: done, but in no time of this one's.
    QTest::addColumn<qint64>("kept");
    // Steps: the sound pass, then two chunks of 1000 frames each.
    QTest::newRow("pictures done, the sound not: neither done nor out of time")
        << QList<double>{0.4, 1.0, 1.0} << 80.0 << 0.4 << std::optional<double>(120.0) << qint64(0);
    // The pictures have 500 + 300 of 2000 frames, 0.4, and are now the part behind: 20 s * 0.6 /
    // 0.4 = 30 s.
    QTest::newRow("the sound ahead of the pictures")
        << QList<double>{0.9, 0.5, 0.3} << 20.0 << 0.4 << std::optional<double>(30.0) << qint64(0);
    // 100 s for a share of 0.4 makes 250 s in all, so 150 s are left.
    QTest::newRow("the same shares later, as a silent pass leaves them: more time left")
        << QList<double>{0.4, 1.0, 1.0} << 100.0 << 0.4 << std::optional<double>(150.0) << qint64(0);
    // A share of zero gives no pace to divide by, and the pictures' pace doesn't stand in for the
    // sound's.
    QTest::newRow("the sound has told nothing yet: no time left known")
        << QList<double>{0.0, 0.5, 0.5} << 10.0 << 0.0 << std::optional<double>() << qint64(0);
    QTest::newRow("all done") << QList<double>{1.0, 1.0, 1.0} << 50.0 << 1.0 << std::optional<double>(0.0)
                              << qint64(0);
    // 1000 frames kept, 250 of the other chunk encoded in 10 s: 750 left at that pace.
    QTest::newRow("a kept chunk counts as done, not towards the pace")
        << QList<double>{0.9, 1.0, 0.25} << 10.0 << 0.625 << std::optional<double>(30.0) << qint64(1000);
    // The kept chunk brings the pictures to 0.5, but no frame was encoded in this run, so they
    // have no pace even though the sound has one.
    QTest::newRow("nothing encoded yet beside a kept chunk: no time left known")
        << QList<double>{0.5, 1.0, 0.0} << 10.0 << 0.5 << std::optional<double>() << qint64(1000);
}

void JobProgressTest::jobFollowsThePartBehind()
{
    QFETCH(QList<double>, shares);
    QFETCH(double, elapsed);
    QFETCH(double, progress);
    QFETCH(std::optional<double>, eta);
    QFETCH(qint64, kept);
    // Must match the order of the shares; the 2000 passed below is the frame total of both chunks.
    const QList<EncodeStep> steps{soundPass(0.0, 120.0), chunk(1000), chunk(1000)};
    const std::optional<JobProgress::Estimate> estimate = JobProgress::estimate(steps, shares, 2000, elapsed, kept);
    QVERIFY(estimate);
    QCOMPARE(estimate->progress, progress);
    // Compared before the value is read, so the dereference below only happens when the estimate
    // has one.
    QCOMPARE(estimate->etaSeconds.has_value(), eta.has_value());
    // Uses an absolute tolerance because one expected value is 0.0, where a relative comparison
    // would allow almost no rounding error.
    if (eta)
        QVERIFY2(qAbs(*estimate->etaSeconds - *eta) < 1e-9, qPrintable(QString::number(*estimate->etaSeconds)));
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    JobProgressTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_jobprogress.moc"
