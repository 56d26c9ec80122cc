// A proxy keeps the settings it was made with in its tag; a later run with
// other settings finds it made, and its row says how it was made.
#include "MediaFixtures.h"
#include "TestEnvironment.h"
#include "WindowFixture.h"

#include "engine/ProxySettings.h"
#include "media/ProxyOrigin.h"
#include "ui/ElidedLabel.h"
#include "ui/JobRowWidget.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTest>

// Lets addColumn and QFETCH carry the preset as a value. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(QualityPreset)

namespace {

// Runs the queue with this preset, to its end.
bool runAt(WindowFixture& window, QualityPreset preset)
{
    // Only starts the run; the engine works on while the wait below keeps the event loop turning.
    window.runner().startWithPreset(preset);
    // A run that does not end within 60 s gives false, which fails the caller's QVERIFY instead of
    // hanging the test.
    if (!QTest::qWaitFor([&window] { return !window.engine().isRunning(); }, 60000))
        return false;
    WindowFixture::settle();
    return true;
}

// Queues the one source afresh and runs it with these settings.
bool runWith(WindowFixture& window, QualityPreset preset, bool burnIn)
{
    // Finished rows go first, so that the source can be queued anew and jobs().first() is the new
    // job.
    window.engine().clearCompleted();
    window.engine().enqueue({window.url("Card/A001.MOV")});
    const ProxyJob job = window.engine().jobs().first();
    // The engine offers a toggle, not a setter, so it is called only when the new job's value
    // differs from the one wanted.
    if (job.burnInEnabled != burnIn)
        window.engine().toggleBurnIn(job.id);
    return runAt(window, preset);
}

// Null when the row or the button is missing, or when the button is hidden in its row. isVisibleTo
// leaves aside whether the window itself is on screen.
QPushButton* makeAgainButton(WindowFixture& window)
{
    const JobRowWidget* row = window.row(window.engine().jobs().first().id);
    auto* button = row ? row->findChild<QPushButton*>(QStringLiteral("makeAgain")) : nullptr;
    return button && button->isVisibleTo(row) ? button : nullptr;
}

// Counts line breaks. A log that cannot be opened counts as 0, which none of the checks expects.
int manifestLines(const QString& folder)
{
    QFile log(folder + QStringLiteral("/manifest.csv"));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<int>(log.readAll().count('\n'));
}

// A missing row gives an empty text, which matches no expected status.
QString statusShown(WindowFixture& window)
{
    const JobRowWidget* row = window.row(window.engine().jobs().first().id);
    return row ? row->findChild<ElidedLabel*>(QStringLiteral("status"))->text() : QString();
}

} // namespace

// Both tests run one source twice with the same window, so the second run meets the proxy of the
// first.
class ProxySettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row, so no stored choice of one row reaches the next.
    void init() { QSettings("Frameloom", "Frameloom").clear(); }

    // The status names only what differs: the preset, the burn-in, or both.
    void aProxyMadeOtherwiseSaysHow_data()
    {
        QTest::addColumn<QualityPreset>("madeAt");
        QTest::addColumn<bool>("madeWithBurnIn");
        QTest::addColumn<QualityPreset>("nowAt");
        QTest::addColumn<bool>("nowWithBurnIn");
        QTest::addColumn<QString>("status");
        QTest::newRow("the same") << QualityPreset::tiny << true << QualityPreset::tiny << true << "Already done";
        QTest::newRow("another preset") << QualityPreset::standard << true << QualityPreset::tiny << true
                                        << "Made at standard";
        QTest::newRow("burn-in now") << QualityPreset::tiny << false << QualityPreset::tiny << true
                                     << "Made without burn-in";
        // The status speaks of the old proxy, made at tiny with burn-in, and not of today's
        // smaller without it.
        QTest::newRow("both") << QualityPreset::tiny << true << QualityPreset::smaller << false
                              << "Made at tiny with burn-in";
    }

    void aProxyMadeOtherwiseSaysHow()
    {
        QFETCH(QualityPreset, madeAt);
        QFETCH(bool, madeWithBurnIn);
        QFETCH(QualityPreset, nowAt);
        QFETCH(bool, nowWithBurnIn);
        QFETCH(QString, status);
        WindowFixture window;
        window.makeFiles({"Card/"});
        MediaFixtures::SourceRecipe clip;
        clip.fileName = QStringLiteral("A001.MOV");
        clip.rate = QStringLiteral("30000/1001");
        clip.audioStreams = 1;
        clip.timecode = QStringLiteral("01:00:00:00");
        QVERIFY(!MediaFixtures::makeSource(window.path("Card"), clip).isEmpty());

        QVERIFY(runWith(window, madeAt, madeWithBurnIn));
        QCOMPARE(window.engine().jobs().first().status, JobStatus::done());
        const QString proxy = window.path("Card/burnin_proxies/A001_proxy.mp4");
        // madeWith is optional, so a proxy without a tag fails here as well as one with other
        // settings.
        QCOMPARE(ProxyOrigin::inspect(proxy, nullptr).madeWith,
                 std::optional<QString>(ProxySettings::text(madeAt, madeWithBurnIn)));
        QCOMPARE(statusShown(window), QString("Done"));

        // The second run must end as skipped, not done: differing settings alone do not make a
        // proxy again.
        QVERIFY(runWith(window, nowAt, nowWithBurnIn));
        QCOMPARE(window.engine().jobs().first().status, JobStatus::skipped());
        QCOMPARE(statusShown(window), status);
        // Left as it was.
        QCOMPARE(ProxyOrigin::inspect(proxy, nullptr).madeWith,
                 std::optional<QString>(ProxySettings::text(madeAt, madeWithBurnIn)));
        // One proxy made and one run that skipped it leave two lines; making it again below brings
        // a third.
        QCOMPARE(manifestLines(window.path("Card/burnin_proxies")), 2);
        // With equal settings there is nothing to make again, so this row ends here.
        if (status == QLatin1String("Already done")) {
            QVERIFY(!makeAgainButton(window));
            return;
        }

        // Made again with today's settings: whole, in place, and logged anew.
        QVERIFY(makeAgainButton(window));
        // The click only marks the job; runAt then does the work. runWith would queue the source
        // afresh instead of running this job.
        makeAgainButton(window)->click();
        QVERIFY(runAt(window, nowAt));
        QCOMPARE(window.engine().jobs().first().status, JobStatus::done());
        QCOMPARE(statusShown(window), QString("Done"));
        QCOMPARE(ProxyOrigin::inspect(proxy, nullptr).madeWith,
                 std::optional<QString>(ProxySettings::text(nowAt, nowWithBurnIn)));
        // An equal frame count shows that nothing is cut off, and the decoding below that what is
        // there can be read.
        QCOMPARE(MediaFixtures::videoFrameCount(proxy), MediaFixtures::videoFrameCount(window.path("Card/A001.MOV")));
        QVERIFY(MediaFixtures::decodeErrors(proxy).isEmpty());
        QCOMPARE(manifestLines(window.path("Card/burnin_proxies")), 3);
        // The tag now matches the settings, so the offer is gone.
        QVERIFY(!makeAgainButton(window));
    }

    // Until the new proxy is whole, the old one stays: a source that can no
    // longer be read leaves it as it was.
    void aProxyMadeAgainReplacesTheOldOneOnlyWhenWhole()
    {
        WindowFixture window;
        window.makeFiles({"Card/"});
        MediaFixtures::SourceRecipe clip;
        clip.fileName = QStringLiteral("A001.MOV");
        clip.rate = QStringLiteral("30000/1001");
        clip.audioStreams = 1;
        QVERIFY(!MediaFixtures::makeSource(window.path("Card"), clip).isEmpty());
        QVERIFY(runWith(window, QualityPreset::standard, true));
        const QString proxy = window.path("Card/burnin_proxies/A001_proxy.mp4");
        QFile original(proxy);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The whole file is kept in memory, to be compared byte for byte at the end.
        const QByteArray before = original.readAll();
        // This run leaves the proxy alone but gives the row its Make Again button, which the test
        // needs next.
        QVERIFY(runWith(window, QualityPreset::tiny, true));
        QCOMPARE(statusShown(window), QString("Made at standard"));

        QFile source(window.path("Card/A001.MOV"));
        QVERIFY(source.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The source still exists and is not empty, so the job fails on its content and not
        // because the file is missing.
        source.write(QByteArray(4096, 'x'));
        // Closing writes out the buffered bytes before the run reads the file.
        source.close();
        QVERIFY(makeAgainButton(window));
        makeAgainButton(window)->click();
        QVERIFY(runAt(window, QualityPreset::tiny));
        QVERIFY(window.engine().jobs().first().status.isFailed());
        // Opened anew by its path: the older handle could go on showing the old content even if
        // another file had taken its place.
        QFile after(proxy);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }
};

// Rows and buttons are widgets, so this needs a QApplication; the settings are isolated before it
// is built.
int main(int argc, char** argv)
{
    isolateTestSettings();
    QApplication app(argc, argv);
    ProxySettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_proxysettings.moc"
