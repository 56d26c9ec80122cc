#include "TestEnvironment.h"

#include "app/AppIcon.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// Tests live in <build>/tests.
QString buildDir()
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalPath();
}

bool hasVisiblePixels(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

} // namespace

class PackagingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        QVERIFY2(!cmake.isEmpty(), "cmake is not on the PATH");
        QVERIFY(m_prefix.isValid());
        const ToolRun install = runTool(cmake, {QStringLiteral("--install"), buildDir(), QStringLiteral("--prefix"),
                                                m_prefix.path()});
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    }

    void installedLayout_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        QTest::newRow("program") << "bin/frameloom" << true;
        QTest::newRow("command-line program") << "bin/frameloom-cli" << true;
        QTest::newRow("its manual page") << "share/man/man1/frameloom-cli.1" << false;
        QTest::newRow("ffmpeg") << "libexec/frameloom/ffmpeg" << true;
        QTest::newRow("ffprobe") << "libexec/frameloom/ffprobe" << true;
        QTest::newRow("overlay font") << "libexec/frameloom/DejaVuSansMono.ttf" << false;
        QTest::newRow("desktop entry") << "share/applications/frameloom.desktop" << false;
        QTest::newRow("icon") << "share/icons/hicolor/scalable/apps/frameloom.svg" << false;
        QTest::newRow("metadata") << "share/metainfo/io.github.tovarin.Frameloom.metainfo.xml" << false;
    }

    void installedLayout()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        // For the tool links this follows the link, so a dangling one fails.
        const QFileInfo file(m_prefix.filePath(path));
        QVERIFY2(file.isFile(), qPrintable(file.filePath()));
        QCOMPARE(file.isExecutable(), executable);
    }

    void installedToolsRun()
    {
        const ToolRun ffmpeg = runTool(m_prefix.filePath(QStringLiteral("libexec/frameloom/ffmpeg")),
                                       {QStringLiteral("-version")});
        QCOMPARE(ffmpeg.exitCode, 0);
        QVERIFY(ffmpeg.output.startsWith(QStringLiteral("ffmpeg version")));
        const ToolRun ffprobe = runTool(m_prefix.filePath(QStringLiteral("libexec/frameloom/ffprobe")),
                                        {QStringLiteral("-version")});
        QCOMPARE(ffprobe.exitCode, 0);
    }

    void commandLineProgramNeedsNoDisplayLibrary()
    {
        const ToolRun ldd = runTool(QStringLiteral("ldd"), {m_prefix.filePath(QStringLiteral("bin/frameloom-cli"))});
        QCOMPARE(ldd.exitCode, 0);
        QVERIFY2(ldd.output.contains(QStringLiteral("libQt6Core")), qPrintable(ldd.output));
        QVERIFY2(!ldd.output.contains(QStringLiteral("libQt6Widgets")), qPrintable(ldd.output));
        QVERIFY2(!ldd.output.contains(QStringLiteral("libQt6Gui")), qPrintable(ldd.output));
    }

    void manualPageReads()
    {
        const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
        if (man.isEmpty())
            QSKIP("man is not installed (Debian package man-db)");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        // A locale every Debian system has, so that man has nothing to warn about but the page.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(environment);
        process.start(man, {QStringLiteral("--warnings"), QStringLiteral("-l"),
                            m_prefix.filePath(QStringLiteral("share/man/man1/frameloom-cli.1"))});
        QVERIFY(process.waitForFinished(60000));
        const QString page = QString::fromUtf8(process.readAllStandardOutput());
        const QString warnings = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
        QVERIFY(page.contains(QStringLiteral("frameloom-cli [--preset standard|smaller|tiny]")));
        QVERIFY(page.contains(QStringLiteral("Frameloom " FRAMELOOM_SHORT_VERSION)));
        QVERIFY(page.contains(QStringLiteral("EXIT STATUS")));
    }

    void desktopEntryNamesTheProgramAndIcon()
    {
        QSettings entry(m_prefix.filePath(QStringLiteral("share/applications/frameloom.desktop")),
                        QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("frameloom"));
        QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("frameloom"));
    }

    void desktopEntryIsValid()
    {
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils)");
        const ToolRun run = runTool(validator, {m_prefix.filePath(QStringLiteral("share/applications/frameloom.desktop"))});
        QVERIFY2(run.exitCode == 0 && run.output.trimmed().isEmpty(), qPrintable(run.output));
    }

    void metadataIsValid()
    {
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
        if (validator.isEmpty())
            QSKIP("appstreamcli is not installed (Debian package appstream)");
        const ToolRun run = runTool(validator, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                m_prefix.filePath(QStringLiteral(
                                                    "share/metainfo/io.github.tovarin.Frameloom.metainfo.xml"))});
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    }

    void windowIconIsDrawnWithoutAnIconTheme()
    {
        const QIcon icon = AppIcon::icon();
        QVERIFY(!icon.isNull());
        const QImage image = icon.pixmap(64, 64).toImage();
        QCOMPARE(image.size(), QSize(64, 64));
        QVERIFY(hasVisiblePixels(image));
    }

private:
    QTemporaryDir m_prefix;
};

int main(int argc, char** argv)
{
    isolateTestSettings();
    QApplication app(argc, argv);
    PackagingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_packaging.moc"
