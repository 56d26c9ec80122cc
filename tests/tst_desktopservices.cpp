/*
 * Tests how a run of the engine shows on the desktop: sleep is held off through the portal or,
 * without one, through login1, and progress goes out as taskbar signals. Recorder objects
 * registered on a private session bus play both services and note the calls they receive. Tests
 * change the engine's state through EngineStates, then wait with the QTRY macros, which keep the
 * event loop turning while D-Bus messages travel. The recorders are shared by the tests, so names
 * and records are cleared after each one.
 */
#include "EngineStates.h"
#include "TestEnvironment.h"

#include "app/RunIndicators.h"
#include "engine/BurnInEngine.h"
#include "platform/SleepInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString login1Service = QStringLiteral("org.freedesktop.login1");

} // namespace

// One handle the portal stand-in hands out: its Close ends the inhibition.
class PortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    // The list belongs to the recorder that creates this request and is also its parent, so the
    // pointer stays valid for as long as Close can be called.
    PortalRequest(QStringList* closed, const QString& path, QObject* parent)
        : QObject(parent)
        , m_closed(closed)
        , m_path(path)
    {
    }

public slots:
    void Close() { m_closed->append(m_path); }

private:
    QStringList* m_closed;
    QString m_path;
};

// Stands in for the desktop portal's Inhibit and for the request objects it
// hands out.
class PortalRecorder : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    struct Inhibition {
        QString window;
        uint flags;
        QVariantMap options;
    };
    QList<Inhibition> inhibitions;
    QStringList closed;

public slots:
    // Numbers each handle by the length of the list after appending, so the first call gives a
    // path ending in /1. The request object is registered before the path is returned, so a Close
    // sent as soon as the reply arrives finds its target.
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options)
    {
        inhibitions.append({window, flags, options});
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1").arg(inhibitions.size());
        auto* request = new PortalRequest(&closed, path, this);
        QDBusConnection::sessionBus().registerObject(path, request, QDBusConnection::ExportAllSlots);
        return QDBusObjectPath(path);
    }

};

// Stands in for login1's manager: each Inhibit hands out the writing end of a
// pipe, whose reading end tells when every copy of it has been closed.
class Login1Recorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    QList<QStringList> inhibitions;
    // Owned here until the destructor closes them. They stay open between tests, unlike the list
    // of inhibitions, which is cleared.
    QList<int> readEnds;

    ~Login1Recorder() override
    {
        for (int fd : readEnds)
            ::close(fd);
    }

    // Whether the lock handed out last has been let go.
    bool lastLockReleased() const
    {
        // Nothing is ever written to the pipe, so a read of 0 bytes can only mean that the last
        // writing end is closed. The zero timeout makes poll return at once, and while the lock is
        // held it reports nothing, which skips a read that would block. Needs at least one lock
        // handed out.
        pollfd watched{readEnds.last(), POLLIN, 0};
        char byte;
        return ::poll(&watched, 1, 0) == 1 && ::read(readEnds.last(), &byte, 1) == 0;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        inhibitions.append({what, who, why, mode});
        int ends[2];
        // On failure the call is already recorded but no reading end is added, and the caller gets
        // an invalid descriptor. Close-on-exec keeps child processes from inheriting an end and
        // holding the lock open.
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return QDBusUnixFileDescriptor();
        readEnds.append(ends[0]);
        // QDBusUnixFileDescriptor keeps a duplicate of what it is given. The original must be
        // closed here, or this process would hold a writing end for good and the release would
        // never be seen.
        QDBusUnixFileDescriptor lock(ends[1]);
        ::close(ends[1]);
        return lock;
    }
};

// Listens to the taskbar entry's Update signals on the session bus.
class LauncherListener : public QObject {
    Q_OBJECT

public:
    // Filled together with uris, one entry per signal, so equal indexes belong to the same signal.
    QList<QVariantMap> updates;
    QStringList uris;

public slots:
    void update(const QString& uri, const QVariantMap& properties)
    {
        uris.append(uri);
        updates.append(properties);
    }
};

class DesktopServicesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void portalKeepsTheSessionAwakeDuringARun();
    void withoutAPortalLogin1Does();
    void anAnswerAfterTheRunIsLetGo();
    void taskbarShowsTheRunsProgress();

private:
    QList<QUuid> queue(BurnInEngine& engine, int count);
    bool registerPortal();
    bool registerLogin1();

    QTemporaryDir m_footage;
    PortalRecorder m_portal;
    Login1Recorder m_login1;
};

void DesktopServicesTest::initTestCase()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS") != qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs a private session bus standing in for the system bus too: run under dbus-run-session");
    // The bus starts an activatable service when a message is sent to its name. A real portal
    // could then answer in the test that relies on there being none.
    const QStringList activatable = bus.interface()->activatableServiceNames().value();
    if (activatable.contains(portalService) || activatable.contains(login1Service))
        QSKIP("a real portal or login1 can be started on this bus");
}

// Qt Test runs this after each test function, failed ones included. Giving up the portal's name is
// what lets the login1 test run without a portal, and clearing the lists makes counts and request
// numbers start from 1 again.
void DesktopServicesTest::cleanup()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    session.unregisterService(portalService);
    session.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    QDBusConnection system = QDBusConnection::systemBus();
    system.unregisterService(login1Service);
    system.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    m_portal.inhibitions.clear();
    m_portal.closed.clear();
    m_login1.inhibitions.clear();
}

// Creates empty files A0.MOV, A1.MOV and so on, and enqueues them one by one. The ids come back in
// the order of the engine's job list, or not at all if a file cannot be created.
QList<QUuid> DesktopServicesTest::queue(BurnInEngine& engine, int count)
{
    for (int i = 0; i < count; ++i) {
        QFile file(m_footage.filePath(QStringLiteral("A%1.MOV").arg(i)));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        engine.enqueue({QUrl::fromLocalFile(file.fileName())});
    }
    QList<QUuid> ids;
    for (const ProxyJob& job : engine.jobs())
        ids.append(job.id);
    return ids;
}

bool DesktopServicesTest::registerPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes up before the name is claimed, so whoever sees the service on the bus can
    // already call it.
    return bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &m_portal,
                              QDBusConnection::ExportAllSlots)
        && bus.registerService(portalService);
}

bool DesktopServicesTest::registerLogin1()
{
    // The system bus of this test is its private session bus.
    QDBusConnection bus = QDBusConnection::systemBus();
    return bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &m_login1, QDBusConnection::ExportAllSlots)
        && bus.registerService(login1Service);
}

void DesktopServicesTest::portalKeepsTheSessionAwakeDuringARun()
{
    QVERIFY(registerPortal());
    // Both services are offered, so that login1's empty list at the end shows a preference for the
    // portal and not merely that login1 was absent.
    QVERIFY(registerLogin1());
    BurnInEngine engine;
    RunIndicators indicators(&engine);
    queue(engine, 1);

    EngineStates::setRunning(engine, true);
    QTRY_COMPARE(m_portal.inhibitions.size(), 1);
    // Refers into the recorder's list, so it is good only until another inhibition is appended or
    // the list is cleared.
    const PortalRecorder::Inhibition& inhibition = m_portal.inhibitions.first();
    // Suspending and idling to sleep, for the whole program.
    QCOMPARE(inhibition.flags, 4u | 8u);
    QCOMPARE(inhibition.window, QString());
    QCOMPARE(inhibition.options.value("reason").toString(), QString("Frameloom is encoding proxies"));

    EngineStates::setRunning(engine, false);
    QTRY_COMPARE(m_portal.closed, QStringList{"/org/freedesktop/portal/desktop/request/1"});
    // The portal answered: login1 was never asked.
    QVERIFY(m_login1.inhibitions.isEmpty());
}

void DesktopServicesTest::withoutAPortalLogin1Does()
{
    QVERIFY(registerLogin1());
    BurnInEngine engine;
    RunIndicators indicators(&engine);
    queue(engine, 1);

    EngineStates::setRunning(engine, true);
    QTRY_COMPARE(m_login1.inhibitions.size(), 1);
    QCOMPARE(m_login1.inhibitions.first(),
             (QStringList{"sleep:idle", "Frameloom", "Frameloom is encoding proxies", "block"}));
    // The lock is held while the run goes on.
    QTest::qWait(50);
    // The wait before this lets the event loop run, so a descriptor dropped early, for instance
    // once the reply was handled, would show up as released.
    QVERIFY(!m_login1.lastLockReleased());

    EngineStates::setRunning(engine, false);
    // True only when every copy of the writing end is closed, including those held by D-Bus
    // messages on their way, hence the repeated check.
    QTRY_VERIFY(m_login1.lastLockReleased());
}

void DesktopServicesTest::anAnswerAfterTheRunIsLetGo()
{
    QVERIFY(registerPortal());
    SleepInhibitor inhibitor;
    // The run ends before the portal has answered.
    inhibitor.setActive(true);
    // No handle is known at this point, so there is nothing to close yet. The request still
    // reaches the portal, and its handle has to be closed once it arrives: one Inhibit and one
    // Close are awaited.
    inhibitor.setActive(false);
    QTRY_COMPARE(m_portal.inhibitions.size(), 1);
    QTRY_COMPARE(m_portal.closed.size(), 1);
}

void DesktopServicesTest::taskbarShowsTheRunsProgress()
{
    LauncherListener listener;
    // The empty service and path match any sender and any object, so the test depends only on the
    // interface and signal name.
    QVERIFY(QDBusConnection::sessionBus().connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update",
                                                  &listener, SLOT(update(QString, QVariantMap))));
    BurnInEngine engine;
    RunIndicators indicators(&engine);
    const QList<QUuid> ids = queue(engine, 3);
    // The third waits unselected: it is not part of the run.
    engine.toggleSelected(ids[2]);

    EngineStates::setRunning(engine, true);
    QTRY_COMPARE(listener.updates.size(), 1);
    QCOMPARE(listener.uris.first(), QString("application://frameloom.desktop"));
    QCOMPARE(listener.updates.last().value("progress").toDouble(), 0.0);
    QVERIFY(listener.updates.last().value("progress-visible").toBool());
    // Two of the three jobs are selected, and count gives those still to be finished.
    QCOMPARE(listener.updates.last().value("count").toLongLong(), 2);
    QVERIFY(listener.updates.last().value("count-visible").toBool());

    EngineStates::setJobStatus(engine, ids[0], JobStatus::encoding(), 0.5);
    QTRY_COMPARE(listener.updates.size(), 2);
    // Progress is averaged over the jobs of the run: (0.5 + 0) / 2 = 0.25.
    QCOMPARE(listener.updates.last().value("progress").toDouble(), 0.25);
    // A report that moves no whole per cent sends nothing.
    EngineStates::setJobStatus(engine, ids[0], JobStatus::encoding(), 0.501);
    // The report of 0.501 before this makes 0.2505 overall, still 25 per cent. The third update
    // must therefore come from the finished job, with (1 + 0) / 2 = 0.5 and one job left; an extra
    // signal would put 0.25 there instead.
    EngineStates::setJobStatus(engine, ids[0], JobStatus::done(), 1.0);
    QTRY_COMPARE(listener.updates.size(), 3);
    QCOMPARE(listener.updates.last().value("progress").toDouble(), 0.5);
    QCOMPARE(listener.updates.last().value("count").toLongLong(), 1);

    // A job ticked during the run is part of it at once, before the run reaches it.
    engine.toggleSelected(ids[2]);
    QTRY_COMPARE(listener.updates.size(), 4);
    // The run has grown to three jobs, so progress falls back from 0.5 to (1 + 0 + 0) / 3, and two
    // jobs are left again.
    QCOMPARE(listener.updates.last().value("progress").toDouble(), 1.0 / 3.0);
    QCOMPARE(listener.updates.last().value("count").toLongLong(), 2);

    EngineStates::setRunning(engine, false);
    QTRY_COMPARE(listener.updates.size(), 5);
    // Ending the run sends one last update that hides both the bar and the number, though two jobs
    // are unfinished.
    QVERIFY(!listener.updates.last().value("progress-visible").toBool());
    QVERIFY(!listener.updates.last().value("count-visible").toBool());
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    // The system bus of this process is its private session bus, where the
    // test stands in for login1; never the machine's own system bus.
    const QByteArray session = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Has to happen before the system bus is first used, because the address is read when that
    // connection is opened. Without a session address the variable is left alone, and initTestCase
    // decides whether the tests can run.
    if (!session.isEmpty())
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", session);
    QCoreApplication app(argc, argv);
    DesktopServicesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktopservices.moc"
