// frameloom-cli searching a card whose entries go while it is searched, as
// on a share where someone else deletes or moves folders meanwhile: an entry
// found inside the tree that is gone when it is looked at was never there,
// and the run ends as if it had never been listed; an item the user named
// that is gone fails with its reason.
#include "CliProcess.h"
#include "MediaFixtures.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace CliProcess;
using namespace RunnerFixtures;

namespace {

const QString program = QStringLiteral(FRAMELOOM_CLI_PROGRAM);

// The card of helpers/vanishing_fuse.py, mounted in a folder of its own
// while this lives. Where FUSE cannot be had, unavailable() says why.
class VanishingCard {
public:
    explicit VanishingCard(const QString& clip)
    {
        if (!QFileInfo::exists("/dev/fuse")) {
            m_unavailable = "FUSE is missing here (/dev/fuse)";
            return;
        }
        m_storage.setProcessChannelMode(QProcess::ForwardedChannels);
        m_storage.start("/usr/bin/python3", {testSourceDir() + "/helpers/vanishing_fuse.py", m_dir.path(), clip});
        const QDeadlineTimer deadline(10000);
        while (m_storage.waitForStarted() && !isMounted() && m_storage.state() == QProcess::Running
               && !deadline.hasExpired())
            QThread::msleep(20);
        if (!isMounted())
            m_unavailable = "the FUSE file system cannot be mounted here (Debian's python3-fusepy?)";
    }
    ~VanishingCard()
    {
        m_storage.kill();
        m_storage.waitForFinished();
        QProcess::execute("umount", {"-l", m_dir.path()});
    }
    VanishingCard(const VanishingCard&) = delete;
    VanishingCard& operator=(const VanishingCard&) = delete;

    const QString& unavailable() const { return m_unavailable; }
    QString path(const QString& inside) const { return m_dir.filePath("CARD/" + inside); }

private:
    bool isMounted() const
    {
        QFile mounts("/proc/self/mounts");
        return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(QFile::encodeName(m_dir.path()));
    }

    QTemporaryDir m_dir;
    QProcess m_storage;
    QString m_unavailable;
};

QStringList sourcesOf(const QList<QJsonObject>& events, const QString& kind)
{
    QStringList sources;
    for (const QJsonObject& event : events) {
        if (event.value("event") == kind)
            sources.append(event.value("source").toString());
    }
    return sources;
}

} // namespace

class CliVanishingEntriesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void entriesGoneDuringTheSearch_data();
    void entriesGoneDuringTheSearch();

private:
    QTemporaryDir m_clips;
};

void CliVanishingEntriesTest::initTestCase()
{
    QVERIFY(makeClip(m_clips.filePath("clip.mov"), 1, 5));
}

void CliVanishingEntriesTest::entriesGoneDuringTheSearch_data()
{
    // What is searched (inside the card), whether its run fails, and the
    // clips it queues and makes.
    QTest::addColumn<QString>("searched");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("a folder of the tree gone") << "DCIM" << false << QStringList{"DCIM/100CANON/A001.MOV"};
    QTest::newRow("a file of the tree gone") << "PRIVATE" << false << QStringList{"PRIVATE/C0001.MOV"};
    QTest::newRow("both, the whole card searched")
        << "" << false << QStringList{"DCIM/100CANON/A001.MOV", "PRIVATE/C0001.MOV"};
    QTest::newRow("the folder named gone") << "DCIM/101CANON" << true << QStringList{};
}

void CliVanishingEntriesTest::entriesGoneDuringTheSearch()
{
    QFETCH(QString, searched);
    QFETCH(bool, fails);
    QFETCH(QStringList, queued);
    const VanishingCard card(m_clips.filePath("clip.mov"));
    if (!card.unavailable().isEmpty())
        QSKIP(qPrintable(card.unavailable()));
    QTemporaryDir elsewhere;
    const QString out = elsewhere.filePath("proxies");
    QProcessEnvironment environment = headlessEnvironment();
    environment.insert("FRAMELOOM_PRESET", "tiny");

    const Finished run =
        CliProcess::run(program, {"--json", "-r", "-o", out, QDir::cleanPath(card.path(searched))}, elsewhere.path(),
                        environment);
    const QList<QJsonObject> events = jsonEvents(run.out);
    QStringList expected;
    for (const QString& clip : std::as_const(queued))
        expected.append(card.path(clip));
    QCOMPARE(sourcesOf(events, "queued"), expected);
    QCOMPARE(sourcesOf(events, "done"), expected);
    if (fails) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("cannot list " + QFile::encodeName(card.path(searched))), run.err.constData());
        return;
    }
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(!run.err.contains("cannot list"), run.err.constData());
    for (const QString& clip : std::as_const(queued))
        QCOMPARE(MediaFixtures::videoFrameCount(out + '/' + QFileInfo(clip).baseName() + "_proxy.mp4"), 5);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    CliVanishingEntriesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clivanishingentries.moc"
