#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One element of the window as the accessibility tree showed it.
struct Element {
    QString role;
    QString name;
    QString description;
    QStringList states;
    // Empty when the line had no value, which keeps an element without one apart from an element
    // at 0.
    std::optional<double> value;

    bool is(const char* state) const { return states.contains(QLatin1String(state)); }
};

QList<Element> parseTree(const QByteArray& output)
{
    QList<Element> elements;
    for (const QByteArray& line : output.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.isEmpty())
            continue;
        Element element{object.value("role").toString(), object.value("name").toString(),
                        object.value("description").toString(), object.value("states").toVariant().toStringList(),
                        std::nullopt};
        if (object.contains("value"))
            element.value = object.value("value").toDouble();
        elements.append(element);
    }
    return elements;
}

// Why the AT-SPI tree cannot be read here, or an empty text.
QString whyTreeIsUnreadable()
{
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty())
        return "xvfb-run is not installed (Debian package xvfb)";
    QProcess python;
    // Importing the module is the real test, done with the same interpreter that later runs the
    // script.
    python.start("/usr/bin/python3", {"-c", "import pyatspi"});
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return "python3 cannot import pyatspi (Debian package python3-pyatspi)";
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return "no session bus: run the tests under dbus-run-session";
    // The service may not be running yet but be startable on demand, so either answer will do.
    if (!bus.interface()->activatableServiceNames().value().contains("org.a11y.Bus")
        && !bus.interface()->isServiceRegistered("org.a11y.Bus"))
        return "no accessibility bus on this session bus (Debian package at-spi2-core)";
    return QString();
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void screenReaderSeesTheRowsControls();
};

// The real program on a virtual display, read and driven through AT-SPI by a
// small pyatspi script: it unticks the second file, presses Go, and waits for
// the first, an empty file, to fail.
void AccessibilityTest::screenReaderSeesTheRowsControls()
{
    const QString unreadable = whyTreeIsUnreadable();
    if (!unreadable.isEmpty())
        QSKIP(qPrintable(unreadable));
    QTemporaryDir footage;
    for (const char* name : {"A001.MOV", "A002.MOV"}) {
        QFile file(footage.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start("xvfb-run", {"-a", "-s", "-screen 0 1024x768x24", "/usr/bin/python3",
                              testSourceDir() + "/accessibility/atspi_tree.py",
                              QCoreApplication::applicationDirPath() + "/../bin/frameloom",
                              footage.filePath("A001.MOV"), footage.filePath("A002.MOV")});
    QVERIFY(driver.waitForFinished(120000));
    if (driver.exitCode() == 2)
        QSKIP("the accessibility bus cannot be reached");
    QCOMPARE(driver.exitCode(), 0);
    const QList<Element> tree = parseTree(driver.readAllStandardOutput());
    const auto find = [&tree](const QString& role, const QString& name) {
        for (const Element& element : tree) {
            if (element.role == role && element.name == name)
                return element;
        }
        return Element{};
    };

    QVERIFY(find("frame", "Frameloom").is("showing"));
    const Element standard = find("radio button", "standard");
    QVERIFY(standard.is("showing") && standard.is("checked"));
    const Element retry = find("push button", "Retry A001.MOV");
    QVERIFY(retry.is("showing"));
    // Why it failed, with its Retry and in its row's description.
    QVERIFY2(retry.description.startsWith("Failed: "), qPrintable(retry.description));
    const Element failedRow = find("list item", "A001.MOV");
    QCOMPARE(failedRow.description, retry.description);
    QCOMPARE(find("list item", "A002.MOV").description, QString("Queued"));
    const Element include = find("check box", "Include A002.MOV");
    QVERIFY(include.is("showing") && include.is("focusable"));
    QVERIFY(!include.is("checked"));
    // A row is one Tab stop, but each of its controls still takes the focus (from the arrows).
    const Element remove = find("push button", "Remove A002.MOV");
    QVERIFY(remove.is("showing") && remove.is("focusable"));
    QVERIFY(retry.is("focusable"));
    // The burn-in box of an unticked file keeps its value and cannot be changed.
    const Element burnIn = find("check box", "Burn in filename and timecode for A002.MOV");
    QVERIFY(burnIn.is("checked") && !burnIn.is("enabled"));
    const Element overall = find("progress bar", "Overall progress");
    QVERIFY(overall.is("showing"));
    // One failed file of two counts whole.
    QCOMPARE(overall.value, std::optional<double>(50.0));
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
