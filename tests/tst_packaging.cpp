/*
 * Installs the build with cmake into a temporary prefix and checks what lands there: the layout,
 * the tool links, the manual page, the shell completions, the desktop entry and the metadata. A
 * second group has cpack build the Debian packages, then compares their names, contents and
 * dependencies, and unpacks and runs their programs. The install happens in initTestCase(), which
 * the tests that read m_prefix rely on; the package tests go through debianPackages(), which
 * builds on first use and keeps the paths in m_debs. Checks that depend on an optional tool are
 * skipped where it is missing.
 */
#include "TestEnvironment.h"

#include "app/AppIcon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The default exit code of -1 stands for a run that did not end normally. An exit status on Unix
// lies between 0 and 255, so comparing with 0 rejects a timeout, a failed start and a crash along
// with an ordinary failure.
struct ToolRun {
    int exitCode = -1;
    QString output;
};

// Blocks for up to two minutes. A program that cannot be started also makes waitForFinished()
// return false, so it gives the same default result as a timeout, with no output. A process still
// running at that point is killed when the QProcess is destroyed.
ToolRun runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // With both channels merged, a failed check can print what the tool complained about, and a
    // check for empty output covers standard error too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {};
    // exitCode() means nothing after a crash, so a crash is turned into -1 here.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// Tests live in <build>/tests.
QString buildDir()
{
    // canonicalPath() resolves the ".." and any links, and gives an empty string if the folder
    // does not exist. applicationDirPath() needs the application object, so call this after main()
    // has made it.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalPath();
}

// The keys of a desktop entry's main group. (QSettings would take the
// semicolons of its lists for comments.)
QMap<QString, QString> desktopEntry(const QString& path)
{
    QFile file(path);
    QMap<QString, QString> entry;
    // An unreadable file gives an empty map; the value() calls of the tests then return empty
    // strings and their comparisons fail.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    bool inMainGroup = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Any other group header, such as that of a desktop action, switches the flag off again,
        // so an Exec or Icon key from there cannot replace the main one.
        if (line.startsWith(QLatin1Char('[')))
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        // Splits at the first '=', so "Exec=a --b=c" gives the key "Exec" and the value "a --b=c".
        // A line without '=' yields -1 and one with an empty key yields 0; the test for > 0 drops
        // both.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inMainGroup && equals > 0)
            entry.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return entry;
}

// Stops at the first pixel that is not fully transparent; an alpha of 1 is enough. A null image
// has no rows and gives false.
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

// Qt Test runs the private slots in the order they are declared, after initTestCase(), and feeds a
// slot from the one of the same name ending in _data. debianPackages() sits in a plain private
// section so that it is not taken for a test.
class PackagingTest : public QObject {
    Q_OBJECT

private slots:
    // A failed check in here makes Qt Test skip the remaining test functions, so they may take the
    // prefix as filled.
    void initTestCase()
    {
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        QVERIFY2(!cmake.isEmpty(), "cmake is not on the PATH");
        QVERIFY(m_prefix.isValid());
        // Runs the build's own install rules; --prefix replaces the configured destination, so
        // nothing is written to the system and no root rights are needed.
        const ToolRun install = runTool(cmake, {QStringLiteral("--install"), buildDir(), QStringLiteral("--prefix"),
                                                m_prefix.path()});
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    }

    // Paths are relative to the prefix. The flag is compared both ways: a data file that carries
    // an execute permission fails just as a program without one does.
    void installedLayout_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        QTest::newRow("program") << "bin/frameloom" << true;
        QTest::newRow("command-line program") << "bin/frameloom-cli" << true;
        QTest::newRow("its manual page") << "share/man/man1/frameloom-cli.1.gz" << false;
        QTest::newRow("its bash completion") << "share/bash-completion/completions/frameloom-cli" << false;
        QTest::newRow("its zsh completion") << "share/zsh/vendor-completions/_frameloom-cli" << false;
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
        // Started through the installed path, so the link has to lead to a program that really
        // runs, which the layout test does not show.
        const ToolRun ffmpeg = runTool(m_prefix.filePath(QStringLiteral("libexec/frameloom/ffmpeg")),
                                       {QStringLiteral("-version")});
        QCOMPARE(ffmpeg.exitCode, 0);
        // The output is merged, so a warning printed ahead of the version line fails this as well.
        QVERIFY(ffmpeg.output.startsWith(QStringLiteral("ffmpeg version")));
        const ToolRun ffprobe = runTool(m_prefix.filePath(QStringLiteral("libexec/frameloom/ffprobe")),
                                        {QStringLiteral("-version")});
        QCOMPARE(ffprobe.exitCode, 0);
    }

    void commandLineProgramNeedsNoWidgetLibrary()
    {
        // ldd lists indirect dependencies too, so a widget library brought in by some other
        // library would also show up.
        const ToolRun ldd = runTool(QStringLiteral("ldd"), {m_prefix.filePath(QStringLiteral("bin/frameloom-cli"))});
        QCOMPARE(ldd.exitCode, 0);
        // Keeps the next check meaningful: output that lists no Qt library at all would otherwise
        // pass it.
        QVERIFY2(ldd.output.contains(QStringLiteral("libQt6Core")), qPrintable(ldd.output));
        QVERIFY2(!ldd.output.contains(QStringLiteral("libQt6Widgets")), qPrintable(ldd.output));
    }

    void manualPageReads()
    {
        const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
        if (man.isEmpty())
            QSKIP("man is not installed (Debian package man-db)");
        // Not run through runTool(), as this needs its own environment and the two channels apart:
        // the page is read from standard output, while standard error has to stay empty.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Fixes the line width whatever the terminal. The synopsis searched for below is 46
        // characters long and must stay on one line to be found; a narrow width could wrap it.
        environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        // A locale every Debian system has, so that man has nothing to warn about but the page.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(environment);
        // -l has man format the given file instead of looking up a name in the manual path, where
        // an installed copy might be found.
        process.start(man, {QStringLiteral("--warnings"), QStringLiteral("-l"),
                            m_prefix.filePath(QStringLiteral("share/man/man1/frameloom-cli.1.gz"))});
        QVERIFY(process.waitForFinished(60000));
        const QString page = QString::fromUtf8(process.readAllStandardOutput());
        const QString warnings = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
        QVERIFY(page.contains(QStringLiteral("frameloom-cli [--preset standard|smaller|tiny]")));
        QVERIFY(page.contains(QStringLiteral("Frameloom 1.0")));
        QVERIFY(page.contains(QStringLiteral("EXIT STATUS")));
    }

    void bashCompletesOptionsAndSources_data()
    {
        // The last of the words is the one being completed, and an empty string stands for Tab
        // after a space. The offered names must be written in sorted order, capitals before small
        // letters, because the test sorts only the replies.
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("an option") << QStringList{"--pre"} << QStringList{"--preset"};
        QTest::newRow("options of one start") << QStringList{"--no-"} << QStringList{"--no-burn-in", "--no-wait"};
        QTest::newRow("the presets") << QStringList{"--preset", ""} << QStringList{"smaller", "standard", "tiny"};
        // Of the files the test creates, notes.txt is left out, while .MOV and .MxF are offered:
        // the ending counts in any case.
        QTest::newRow("video files and folders") << QStringList{""}
                                                 << QStringList{"A001.MOV", "Card 1", "b.mp4", "c.MxF"};
        // In "-ro" two short options are joined and the last one takes the value, so this has to
        // behave like a separate -o.
        QTest::newRow("only folders after -o") << QStringList{"-ro", ""} << QStringList{"Card 1"};
        QTest::newRow("inside a folder with a space") << QStringList{"Card 1/"} << QStringList{"Card 1/x.mov"};
        QTest::newRow("no option after --") << QStringList{"--", "-"} << QStringList();
    }

    void bashCompletesOptionsAndSources()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("Card 1")));
        // The files are empty, so the completion has only their names to go by. The set has
        // endings in mixed case, one file that is no video and one video inside a folder with a
        // space.
        for (const char* name : {"A001.MOV", "b.mp4", "c.MxF", "notes.txt", "Card 1/x.mov"}) {
            QFile file(folder.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // As bash calls it for "frameloom-cli WORDS<Tab>": one reply a line.
        QStringList quoted;
        // The quotes keep an empty word as an array element of its own and a word with a space in
        // one piece. A row's word must not contain a single quote itself.
        for (const QString& word : words)
            quoted.append(QLatin1Char('\'') + word + QLatin1Char('\''));
        // COMP_CWORD becomes the index of the last word: for "--preset" and "" the array has three
        // elements, counting the program name, so it is 2. The two-argument arg() fills both
        // places in one go, so a percent sign in the path is not taken for a placeholder.
        const QString script = QStringLiteral(
            "source '%1'; COMP_WORDS=(frameloom-cli %2); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); "
            "_frameloom_cli; printf '%s\\n' \"${COMPREPLY[@]}\"")
            .arg(m_prefix.filePath(QStringLiteral("share/bash-completion/completions/frameloom-cli")),
                 quoted.join(QLatin1Char(' ')));
        QProcess bash;
        // The completion lists names relative to the current folder, so bash has to start in the
        // one just filled.
        bash.setWorkingDirectory(folder.path());
        bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
        QVERIFY(bash.waitForFinished(30000));
        // This is the exit code of the closing printf; what the completion did is judged by the
        // replies.
        QCOMPARE(bash.exitCode(), 0);
        // With no replies printf still prints one blank line. Skipping empty parts turns that into
        // an empty list, as the row after "--" expects.
        QStringList replies = QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        replies.sort();
        QCOMPARE(replies, offered);
    }

    void zshCompletionReads()
    {
        const QString zsh = QStandardPaths::findExecutable(QStringLiteral("zsh"));
        if (zsh.isEmpty())
            QSKIP("zsh is not installed");
        // -n makes zsh parse the script without running it, so this checks its syntax and not what
        // it offers.
        const ToolRun check =
            runTool(zsh, {QStringLiteral("-n"), m_prefix.filePath(QStringLiteral("share/zsh/vendor-completions/_frameloom-cli"))});
        QVERIFY2(check.exitCode == 0 && check.output.isEmpty(), qPrintable(check.output));
    }

    void desktopEntryNamesTheProgramAndIcon()
    {
        const QMap<QString, QString> entry = desktopEntry(m_prefix.filePath(QStringLiteral(
            "share/applications/frameloom.desktop")));
        // Files chosen in a file manager ("Open With Frameloom") arrive as arguments.
        QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("frameloom %F"));
        // A bare name is looked up in the icon theme, so it has to match the installed
        // frameloom.svg without its suffix.
        QCOMPARE(entry.value(QStringLiteral("Icon")), QStringLiteral("frameloom"));
        // Compared as one string, so the order of the types and the closing semicolon count as
        // well.
        QCOMPARE(entry.value(QStringLiteral("MimeType")), QStringLiteral("video/quicktime;video/mp4;application/mxf;"));
    }

    void desktopEntryIsValid()
    {
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils)");
        const ToolRun run = runTool(validator, {m_prefix.filePath(QStringLiteral("share/applications/frameloom.desktop"))});
        // Output is held against the file even when the exit code is 0, so a mere warning or hint
        // fails too.
        QVERIFY2(run.exitCode == 0 && run.output.trimmed().isEmpty(), qPrintable(run.output));
    }

    void metadataIsValid()
    {
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
        if (validator.isEmpty())
            QSKIP("appstreamcli is not installed (Debian package appstream)");
        // --no-net keeps the validator from looking up the links in the metadata, so the result
        // does not depend on a network.
        const ToolRun run = runTool(validator, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                m_prefix.filePath(QStringLiteral(
                                                    "share/metainfo/io.github.tovarin.Frameloom.metainfo.xml"))});
        // Passes on the exit code alone; the output is only shown on failure.
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    }

    void debianPackagesHoldTheInstalledFiles_data()
    {
        // Files are written as dpkg-deb lists them, with a leading "./" and, for a link, " -> "
        // and its target. The list has to be complete, while dependencies need only name what must
        // be among the package's own.
        QTest::addColumn<QString>("package");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("dependencies");
        // Relative links, from the folder they are in to the system's files.
        const QDir resources(QStringLiteral("/usr/libexec/frameloom"));
        // For /usr/bin/ffmpeg the relative path is ../../bin/ffmpeg, so the entry reads
        // "./usr/libexec/frameloom/ffmpeg -> ../../bin/ffmpeg".
        const auto link = [&resources](const QString& name, const QString& target) {
            return QStringLiteral("./usr/libexec/frameloom/%1 -> %2").arg(name, resources.relativeFilePath(target));
        };
        const QString fontLink =
            link(QStringLiteral("DejaVuSansMono.ttf"), QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
        // The expected tool targets come from the PATH of this test, so the packages must have
        // been configured with the same ffmpeg and ffprobe.
        QTest::newRow("the command line, for render nodes")
            << "frameloom-cli"
            << QStringList{QStringLiteral("./usr/bin/frameloom-cli"), fontLink,
                           link(QStringLiteral("ffmpeg"), QStandardPaths::findExecutable(QStringLiteral("ffmpeg"))),
                           link(QStringLiteral("ffprobe"), QStandardPaths::findExecutable(QStringLiteral("ffprobe"))),
                           QStringLiteral("./usr/share/bash-completion/completions/frameloom-cli"),
                           QStringLiteral("./usr/share/zsh/vendor-completions/_frameloom-cli"),
                           QStringLiteral("./usr/share/doc/frameloom-cli/changelog.gz"),
                           QStringLiteral("./usr/share/doc/frameloom-cli/copyright"),
                           QStringLiteral("./usr/share/man/man1/frameloom-cli.1.gz")}
            << QStringList{"ffmpeg", "fonts-dejavu-core", "libqt6core6", "libc6"};
        // Holds no tool or font links of its own; they come with the command-line package, which
        // is required in exactly the same version.
        QTest::newRow("the window")
            << "frameloom"
            << QStringList{QStringLiteral("./usr/bin/frameloom"),
                           QStringLiteral("./usr/share/applications/frameloom.desktop"),
                           QStringLiteral("./usr/share/doc/frameloom/changelog.gz"),
                           QStringLiteral("./usr/share/doc/frameloom/copyright"),
                           QStringLiteral("./usr/share/icons/hicolor/scalable/apps/frameloom.svg"),
                           QStringLiteral("./usr/share/man/man1/frameloom.1.gz"),
                           QStringLiteral("./usr/share/metainfo/io.github.tovarin.Frameloom.metainfo.xml")}
            << QStringList{"frameloom-cli (= 1.0)", "libqt6widgets6", "libqt6dbus6", "libc6"};
    }

    void debianPackagesHoldTheInstalledFiles()
    {
        QFETCH(QString, package);
        QFETCH(QStringList, files);
        QFETCH(QStringList, dependencies);
        // value() gives an empty string both when cpack failed and when it made no package of this
        // name; the message below lists the names there are.
        const QString deb = debianPackages().value(package);
        QVERIFY2(!deb.isEmpty(), qPrintable(debianPackages().keys().join(", ")));
        // Debian file names have the form name_version_architecture, for example
        // frameloom-cli_1.0_amd64.deb. trimmed() removes the line end that dpkg prints.
        const ToolRun architecture = runTool(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
        QCOMPARE(QFileInfo(deb).fileName(), QStringLiteral("%1_1.0_%2.deb").arg(package, architecture.output.trimmed()));

        const ToolRun contents = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
        QCOMPARE(contents.exitCode, 0);
        QStringList entries;
        for (const QString& line : contents.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // "<mode> <owner> <size> <date> <time> ./path[ -> target]"
            const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Folders have a mode starting with 'd' and are left out. For the rest, mid(5) drops
            // the fields before the path, and the join puts "path -> target" back together from
            // its three parts.
            if (!fields.first().startsWith(QLatin1Char('d')))
                entries << fields.mid(5).join(QLatin1Char(' '));
        }
        // Both lists are sorted the same way, so the order inside the archive does not matter, but
        // a missing or an additional file does.
        entries.sort();
        files.sort();
        QCOMPARE(entries, files);

        // Worked out from the program's libraries, and what it runs or reads.
        const QString depends =
            runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Depends")}).output;
        // A substring is enough, so a version condition after the name or a longer package name
        // such as libqt6core6t64 still matches.
        for (const QString& dependency : dependencies)
            QVERIFY2(depends.contains(dependency), qPrintable(depends));
    }

    void commandLinePackageNeedsNoDesktopLibrary()
    {
        const QString deb = debianPackages().value(QStringLiteral("frameloom-cli"));
        // Without this check a failed build would pass the loop below, since an empty dependency
        // list contains none of the libraries.
        QVERIFY(!deb.isEmpty());
        const QString depends =
            runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Depends")}).output;
        // The names are beginnings, matched anywhere in the field: "libqt6gui" also finds
        // libqt6gui6.
        for (const char* library : {"libqt6widgets", "libqt6gui", "libqt6dbus", "libqt6svg", "libx11", "libxcb", "libgl"})
            QVERIFY2(!depends.contains(QLatin1String(library)), qPrintable(depends));
        // Nor through its program's own links.
        QTemporaryDir root;
        // -x only unpacks the files; nothing is installed and no package script runs.
        QCOMPARE(runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root.path()}).exitCode, 0);
        const ToolRun ldd = runTool(QStringLiteral("ldd"), {root.filePath(QStringLiteral("usr/bin/frameloom-cli"))});
        for (const char* library : {"libQt6Gui", "libQt6DBus", "libQt6Widgets", "libX11", "libxcb"})
            QVERIFY2(!ldd.output.contains(QLatin1String(library)), qPrintable(ldd.output));
    }

    void debianPackagesPassLintian()
    {
        const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
        if (lintian.isEmpty())
            QSKIP("lintian is not installed (Debian package lintian)");
        // Guards the loop: after a failed build the map is empty and the loop would check nothing.
        QCOMPARE(debianPackages().size(), 2);
        for (const QString& deb : debianPackages()) {
            // A limit of 0 lifts the cap on how often one tag is shown, so the message lists each
            // occurrence.
            const ToolRun run = runTool(lintian, {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), deb});
            // Judged by the lines and not by the exit code: errors and warnings fail, lower levels
            // such as information tags do not.
            for (const QString& line : run.output.split(QLatin1Char('\n')))
                QVERIFY2(!line.startsWith(QStringLiteral("E:")) && !line.startsWith(QStringLiteral("W:")),
                         qPrintable(run.output));
        }
    }

    // Checked buffer functions, and every symbol bound at start in a table made read-only then.
    void packagedProgramsAreHardened()
    {
        QCOMPARE(debianPackages().size(), 2);
        QTemporaryDir root;
        // Iterating a QMap gives its values, here the paths. Both packages are unpacked into one
        // root, as they would share one system.
        for (const QString& deb : debianPackages())
            QCOMPARE(runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root.path()}).exitCode, 0);
        for (const char* program : {"usr/bin/frameloom", "usr/bin/frameloom-cli"}) {
            const QString path = root.filePath(QLatin1String(program));
            // -W keeps readelf from breaking long lines or shortening names, which the text
            // searches here and below rely on.
            const ToolRun dynamic = runTool(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), QStringLiteral("-W"), path});
            QCOMPARE(dynamic.exitCode, 0);
            QVERIFY2(dynamic.output.contains(QStringLiteral("Flags: NOW")), qPrintable(dynamic.output));
            const ToolRun headers =
                runTool(QStringLiteral("readelf"), {QStringLiteral("--program-headers"), QStringLiteral("-W"), path});
            // Needed together with the flag above: with lazy binding, part of the table would have
            // to stay writable while the program runs.
            QVERIFY2(headers.output.contains(QStringLiteral("GNU_RELRO")), qPrintable(headers.output));
#ifndef __SANITIZE_ADDRESS__
            // AddressSanitizer checks those calls itself: its build leaves them out.
            const ToolRun symbols = runTool(QStringLiteral("readelf"), {QStringLiteral("--dyn-syms"), QStringLiteral("-W"), path});
            // Checked functions are imported under names such as __memcpy_chk@GLIBC_..., so one
            // such import is enough. The stack protector's __stack_chk_fail does not match, as
            // "_chk" is not followed by "@" there.
            QVERIFY2(symbols.output.contains(QStringLiteral("_chk@")), qPrintable(symbols.output));
#endif
        }
    }

    void unpackedProgramsRun()
    {
        // Both packages, as installing the window's brings in the other.
        QCOMPARE(debianPackages().size(), 2);
        QTemporaryDir root;
        for (const QString& deb : debianPackages())
            QCOMPARE(runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root.path()}).exitCode, 0);
        // The packages they depend on, in the same root: their resource links are relative.
        const QStringList dependedOn{QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                                     QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                                     QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")};
        // Both paths are absolute, so joining them gives the same place inside the root. The
        // package's ../../bin/ffmpeg then ends at the root's usr/bin/ffmpeg, which links on to the
        // system's program.
        for (const QString& file : dependedOn) {
            // mkpath() also succeeds when the folder is already there, as usr/bin is after
            // unpacking.
            QVERIFY(QDir(root.path()).mkpath(QFileInfo(root.path() + file).path()));
            QVERIFY(QFile::link(file, root.path() + file));
        }
        const QString program = root.filePath(QStringLiteral("usr/bin/frameloom"));
        const ToolRun version = runTool(program, {QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QVERIFY2(version.output.contains(QStringLiteral("Frameloom 1.0")), qPrintable(version.output));
        const ToolRun cliVersion = runTool(root.filePath(QStringLiteral("usr/bin/frameloom-cli")), {QStringLiteral("--version")});
        // The path expected below is the link inside the unpacked root, not the system's file that
        // it finally leads to.
        QCOMPARE(cliVersion.exitCode, 0);
        // The installed program names the tools beside it.
        QVERIFY2(cliVersion.output.startsWith(QStringLiteral("frameloom-cli 1.0\nffmpeg: ")
                                              + root.filePath(QStringLiteral("usr/libexec/frameloom/ffmpeg"))
                                              + QStringLiteral(" (ffmpeg version ")),
                 qPrintable(cliVersion.output));
        QCOMPARE(runTool(root.filePath(QStringLiteral("usr/libexec/frameloom/ffmpeg")), {QStringLiteral("-version")})
                     .exitCode,
                 0);

        // Comes after the checks that need no bus, so those have already run where the rest is
        // skipped.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus: run the tests under dbus-run-session");
        // Started with its window on the offscreen platform, it takes the session's name.
        QProcess window;
        window.start(program, {});
        QVERIFY(window.waitForStarted());
        // Polls while events are processed and goes on as soon as the name appears, instead of
        // waiting a fixed time.
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(QStringLiteral("io.github.tovarin.Frameloom")),
                                 20000);
        // The bus shows that the name is taken, not by whom, so the process started here must also
        // still be alive.
        QCOMPARE(window.state(), QProcess::Running);
        // Sends SIGTERM; the program has to be gone within ten seconds, however it ends.
        window.terminate();
        QVERIFY(window.waitForFinished(10000));
    }

    void windowIconIsDrawnWithoutAnIconTheme()
    {
        // An icon can be non-null and still draw nothing, for instance when its image cannot be
        // read, hence the look at the pixels after the size.
        const QIcon icon = AppIcon::icon();
        QVERIFY(!icon.isNull());
        const QImage image = icon.pixmap(64, 64).toImage();
        QCOMPARE(image.size(), QSize(64, 64));
        QVERIFY(hasVisiblePixels(image));
    }

private:
    // Builds the Debian packages once, with cpack as a user would; their paths by package name.
    QMap<QString, QString> debianPackages()
    {
        // An empty map means not built yet or failed, so after a failure the next call tries
        // again.
        if (!m_debs.isEmpty())
            return m_debs;
        const QString cpack = QStandardPaths::findExecutable(QStringLiteral("cpack"));
        if (cpack.isEmpty())
            return {};
        QProcess run;
        // cpack reads its configuration from the current folder, which therefore has to be the
        // build folder; -B sends the packages to m_packages instead.
        run.setWorkingDirectory(buildDir());
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(cpack, {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), m_packages.path()});
        // Allows five minutes. A failed start, a timeout and a failing cpack end here alike, with
        // its output in the test log.
        if (!run.waitForFinished(300000) || run.exitCode() != 0) {
            qWarning("cpack failed: %s", run.readAll().constData());
            return {};
        }
        // The key is the part before the first underscore: frameloom-cli_1.0_amd64.deb gives
        // "frameloom-cli". Debian package names cannot contain an underscore, so the cut is
        // unambiguous.
        for (const QString& name : QDir(m_packages.path()).entryList({QStringLiteral("*.deb")}, QDir::Files))
            m_debs.insert(name.section(QLatin1Char('_'), 0, 0), m_packages.filePath(name));
        return m_debs;
    }

    // Shared by the tests as the installed tree; the folder is deleted with the test object at the
    // end of main().
    QTemporaryDir m_prefix;
    // Kept apart from the prefix, so the search for *.deb sees nothing but what cpack made.
    QTemporaryDir m_packages;
    QMap<QString, QString> m_debs;
};

int main(int argc, char** argv)
{
    isolateTestSettings();
    // A full QApplication, since the icon test makes a QPixmap, which needs a GUI application.
    QApplication app(argc, argv);
    PackagingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_packaging.moc"
