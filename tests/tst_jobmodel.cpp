/*
 * Checks a job's value type and status, and the quality presets with their texts and stored form.
 * Most tests compare plain values, but the saved-preset tests read and write QSettings under the
 * key qualityPreset, state that outlives a single test. They therefore depend on main isolating
 * the settings first and on savedPreset clearing the store before each row.
 */
#include "TestEnvironment.h"

#include "engine/ProxyJob.h"
#include "engine/QualityPreset.h"
#include "platform/Settings.h"

#include <QSettings>
#include <QTest>

// QTest's data columns carry values by metatype, so both types are declared here at file scope,
// ahead of their first use in addColumn and QFETCH.
Q_DECLARE_METATYPE(JobStatus)
Q_DECLARE_METATYPE(QualityPreset)

class JobModelTest : public QObject {
    Q_OBJECT

private slots:
    void statusLabels_data();
    void statusLabels();
    void statusEquality();
    void jobEqualityAndIdentity();
    void newJobDefaults();

    void descriptions_data();
    void descriptions();
    void rawValues();
    void savedPreset_data();
    void savedPreset();
    void savedPresetRoundTrip();
};

void JobModelTest::statusLabels_data()
{
    QTest::addColumn<JobStatus>("status");
    QTest::addColumn<QString>("label");
    QTest::newRow("queued") << JobStatus::queued() << "Queued";
    // The ellipsis is the single character U+2026, not three dots, and fromUtf8 makes the decoding
    // explicit.
    QTest::newRow("probing") << JobStatus::probing() << QString::fromUtf8("Reading metadata\u2026");
    QTest::newRow("encoding") << JobStatus::encoding() << QString::fromUtf8("Encoding\u2026");
    QTest::newRow("done") << JobStatus::done() << "Done";
    QTest::newRow("skipped") << JobStatus::skipped() << "Already done";
    QTest::newRow("failed") << JobStatus::failed("encode error") << "Failed: encode error";
    // An empty reason keeps the prefix with its colon and trailing space.
    QTest::newRow("failed, no reason") << JobStatus::failed(QString()) << "Failed: ";
}

void JobModelTest::statusLabels()
{
    QFETCH(JobStatus, status);
    QFETCH(QString, label);
    QCOMPARE(status.label(), label);
}

void JobModelTest::statusEquality()
{
    // Equality covers the reason as well as the kind: two failures match only if their reasons do.
    QVERIFY(JobStatus::failed("a") == JobStatus::failed("a"));
    QVERIFY(JobStatus::failed("a") != JobStatus::failed("b"));
    QVERIFY(JobStatus::done() != JobStatus::skipped());
    QVERIFY(JobStatus::failed(QString()) != JobStatus::queued());
}

// Separates sameness of state from identity. A copy keeps the id, but one changed field, such as
// progress, makes it unequal.
void JobModelTest::jobEqualityAndIdentity()
{
    const ProxyJob job = ProxyJob::create("/card/A001.MOV");
    ProxyJob copy = job;
    QVERIFY(copy == job);
    copy.progress = 0.5;
    QVERIFY(copy != job);
    QCOMPARE(copy.id, job.id);

    ProxyJob withDetail = job;
    // Assigning a null QString still gives the optional field a value, so it differs from a job
    // that never had a detail.
    withDetail.errorDetail = QString();
    QVERIFY(withDetail != job); // an empty detail is not an absent one
}

void JobModelTest::newJobDefaults()
{
    const QString path = "/card/A001.MOV";
    const ProxyJob job = ProxyJob::create(path);
    QVERIFY(!job.id.isNull());
    QCOMPARE(job.sourcePath, path);
    QCOMPARE(job.sourceName(), QString("A001.MOV"));
    QCOMPARE(job.status, JobStatus::queued());
    QCOMPARE(job.progress, 0.0);
    QVERIFY(job.isSelected);
    QVERIFY(job.burnInEnabled);
    QVERIFY(!job.etaSeconds);
    QVERIFY(!job.errorDetail);
    QVERIFY(!job.proxyPath);
    // The same path gives a new id each time, so a path does not identify a job.
    QVERIFY(ProxyJob::create(path).id != job.id);
}

void JobModelTest::descriptions_data()
{
    QTest::addColumn<QualityPreset>("preset");
    QTest::addColumn<QString>("text");
    QTest::newRow("standard rounds 15.59 up") << QualityPreset::standard
                                              << "Exports files that are about 16 megabytes per minute.";
    QTest::newRow("smaller") << QualityPreset::smaller << "Exports files that are about 9 megabytes per minute.";
    QTest::newRow("tiny warns about legibility")
        << QualityPreset::tiny
        << "Exports files that are about 6 megabytes per minute. Text is harder to read at this size; use this"
           " only if file size matters more than a crisp burn-in.";
}

void JobModelTest::descriptions()
{
    QFETCH(QualityPreset, preset);
    QFETCH(QString, text);
    QCOMPARE(QualityPresets::descriptionText(preset), text);
}

void JobModelTest::rawValues()
{
    // Pins the order as well as the members.
    QCOMPARE(QualityPresets::all(),
             (QList<QualityPreset>{QualityPreset::standard, QualityPreset::smaller, QualityPreset::tiny}));
    // Each preset must survive the trip to its raw value and back, or a saved choice would be lost
    // on reading.
    for (QualityPreset preset : QualityPresets::all())
        QCOMPARE(QualityPresets::fromRawValue(QualityPresets::rawValue(preset)), preset);
    QCOMPARE(QualityPresets::rawValue(QualityPreset::smaller), QString("smaller"));
    // Matching is exact: neither case nor a leading space is forgiven, and a null string gives no
    // preset. The fallback to standard belongs to saved(), not to this function.
    QVERIFY(!QualityPresets::fromRawValue("Tiny"));
    QVERIFY(!QualityPresets::fromRawValue(" tiny"));
    QVERIFY(!QualityPresets::fromRawValue(QString()));
}

void JobModelTest::savedPreset_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QualityPreset>("expected");
    // An invalid QVariant stands for a missing key, since savedPreset skips setValue for it; the
    // "empty" row stores a real but empty string.
    QTest::newRow("absent") << QVariant() << QualityPreset::standard;
    QTest::newRow("capitalised") << QVariant("Standard") << QualityPreset::standard;
    QTest::newRow("unknown") << QVariant("medium") << QualityPreset::standard;
    QTest::newRow("empty") << QVariant("") << QualityPreset::standard;
    QTest::newRow("smaller") << QVariant("smaller") << QualityPreset::smaller;
    QTest::newRow("tiny") << QVariant("tiny") << QualityPreset::tiny;
}

void JobModelTest::savedPreset()
{
    QFETCH(QVariant, stored);
    QFETCH(QualityPreset, expected);
    {
        // The scope destroys this QSettings, which writes out its pending changes, before saved()
        // reads the store.
        QSettings settings("Frameloom", "Frameloom");
        // Without this, the "absent" row could read a value left by an earlier run.
        settings.clear();
        if (stored.isValid())
            settings.setValue("qualityPreset", stored);
    }
    QCOMPARE(QualityPresets::saved(), expected);
}

void JobModelTest::savedPresetRoundTrip()
{
    QualityPresets::setSaved(QualityPreset::tiny);
    QCOMPARE(QualityPresets::saved(), QualityPreset::tiny);
    QSettings settings("Frameloom", "Frameloom");
    // Reads the key directly, so a change of key or spelling fails here even if setSaved and saved
    // still agree with each other.
    QCOMPARE(settings.value("qualityPreset").toString(), QString("tiny"));
    // Nothing else may be stored. This counts on the clearing in savedPreset, which runs earlier
    // because QTest calls the slots in the order they are declared.
    QCOMPARE(settings.allKeys(), QStringList{"qualityPreset"});
}

int main(int argc, char** argv)
{
    // Must come before any test touches QSettings, because savedPreset clears the whole store.
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    JobModelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_jobmodel.moc"
