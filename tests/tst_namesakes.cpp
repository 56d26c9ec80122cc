// Sources of one name from two cameras, sent to one chosen folder: the window,
// the proxies and the manifest each tell which proxy came from which source.
#include "CsvReader.h"
#include "MediaFixtures.h"
#include "TestEnvironment.h"
#include "WindowFixture.h"

#include "media/ProxyOrigin.h"
#include "ui/JobListView.h"
#include "ui/JobRowWidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

class NamesakesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QSettings("Frameloom", "Frameloom").clear(); }

    void eachProxyCanBeTracedToItsSource_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("mov") << "mov";
        // Names that differ only in case are namesakes too.
        QTest::newRow("MOV and mov") << "MOV";
    }

    void eachProxyCanBeTracedToItsSource()
    {
        QFETCH(QString, extension);
        WindowFixture window;
        window.makeFiles({"CamA/", "CamB/", "out2/"});
        const QStringList sources{window.path("CamA/clip.mov"), window.path("CamB/clip." + extension)};
        for (const QString& source : sources) {
            MediaFixtures::SourceRecipe clip;
            clip.fileName = QFileInfo(source).fileName();
            clip.rate = QStringLiteral("30000/1001");
            clip.audioStreams = 1;
            QVERIFY(!MediaFixtures::makeSource(QFileInfo(source).path(), clip).isEmpty());
        }
        window.engine().setOutputFolder(window.path("out2"));
        window.engine().enqueue({window.url("CamA"), window.url("CamB")});
        window.runner().start();
        QTRY_VERIFY_WITH_TIMEOUT(!window.engine().isRunning(), 60000);
        WindowFixture::settle();

        QStringList proxyNames;
        for (const ProxyJob& job : window.engine().jobs()) {
            QCOMPARE(job.status, JobStatus::done());
            const QString proxy = job.proxyPath.value_or(QString());
            QCOMPARE(QFileInfo(proxy).path(), window.path("out2"));
            proxyNames.append(QFileInfo(proxy).fileName());
            // The row names its proxy; the proxy names its source's path.
            window.listView()->scrollTo(window.listView()->model()->index(int(window.engine().indexOf(job.id)), 0));
            WindowFixture::settle();
            QVERIFY(window.row(job.id));
            QVERIFY2(window.row(job.id)->toolTip().split('\n').contains("Proxy: " + proxy),
                     qPrintable(window.row(job.id)->toolTip()));
            QCOMPARE(ProxyOrigin::read(proxy, nullptr), std::optional<QString>(job.sourcePath));
        }
        QCOMPARE(proxyNames.size(), 2);
        QVERIFY(proxyNames.first() != proxyNames.last());

        // Each line of the manifest names the proxy it stands for, whose tag names the source.
        QFile log(window.path("out2/manifest.csv"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QStringList> records = CsvReader::records(log.readAll()).value_or(QList<QStringList>());
        QCOMPARE(records.size(), 3);
        QStringList logged;
        for (const QStringList& record : records.mid(1)) {
            QCOMPARE(record.size(), 9);
            logged.append(record.at(1));
            const std::optional<QString> origin = ProxyOrigin::read(window.path("out2/" + record.at(1)), nullptr);
            QVERIFY(origin);
            QCOMPARE(QFileInfo(*origin).fileName(), record.at(0));
        }
        // The two are encoded side by side and logged as each ends.
        logged.sort();
        proxyNames.sort();
        QCOMPARE(logged, proxyNames);
    }
};

int main(int argc, char** argv)
{
    isolateTestSettings();
    QApplication app(argc, argv);
    NamesakesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_namesakes.moc"
