#include "SshfsStandIn.h"
#include "TestEnvironment.h"

#include "platform/LockReach.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class LockReachTest : public QObject {
    Q_OBJECT

private slots:
    void mountsByTypeAndOptions_data();
    void mountsByTypeAndOptions();
    void folderOnAMount();
};

void LockReachTest::mountsByTypeAndOptions_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("superOptions");
    // Empty: its locks reach the other machines.
    QTest::addColumn<QString>("staysHere");
    QTest::newRow("sshfs") << "fuse.sshfs" << "rw,user_id=0,group_id=0" << "sshfs";
    QTest::newRow("rclone") << "fuse.rclone" << "rw,user_id=1000,group_id=1000" << "rclone";
    // Being a FUSE mount does not decide it: the type after "fuse." does.
    QTest::newRow("ceph-fuse passes flock on") << "fuse.ceph-fuse" << "rw,user_id=0,group_id=0" << "";
    QTest::newRow("NFSv4") << "nfs4" << "rw,vers=4.2,rsize=1048576,hard,proto=tcp,local_lock=none" << "";
    QTest::newRow("NFSv3 with its lock manager") << "nfs" << "rw,vers=3,hard,proto=tcp,local_lock=none" << "";
    // The value of local_lock counts, not its presence: "none" in the rows above gives no reason,
    // while "flock" and "all" do.
    QTest::newRow("NFS with flock kept local") << "nfs" << "rw,vers=3,hard,local_lock=flock"
                                               << "NFS mounted with local_lock=flock";
    QTest::newRow("NFS with every lock kept local") << "nfs4" << "rw,vers=4.1,local_lock=all"
                                                    << "NFS mounted with local_lock=all";
    QTest::newRow("NFS without a lock manager") << "nfs" << "rw,vers=3,nolock" << "NFS mounted with nolock";
    QTest::newRow("CephFS") << "ceph" << "rw,name=admin" << "";
    QTest::newRow("Lustre") << "lustre" << "rw,flock" << "";
    QTest::newRow("a local disk") << "ext4" << "rw,relatime" << "";
}

void LockReachTest::mountsByTypeAndOptions()
{
    QFETCH(QString, type);
    QFETCH(QString, superOptions);
    QFETCH(QString, staysHere);
    // Turns a missing value into the empty text that the table uses for it.
    QCOMPARE(LockReach::staysOnThisMachine(type, superOptions).value_or(QString()), staysHere);
}

// Known by the mount that holds it, also for an output folder not made yet,
// under a mount point whose name holds a space.
void LockReachTest::folderOnAMount()
{
    QTemporaryDir folder;
    QVERIFY(QDir().mkpath(folder.filePath("Card 1")));
    // The same kind of path on the plain temporary folder gives no reason, so the answer below
    // comes from the mount.
    QCOMPARE(LockReach::staysOnThisMachine(folder.filePath("Card 1/burnin_proxies")), std::nullopt);

    // Declared after the folder, so it is destroyed before the folder is removed.
    const SshfsStandIn mount(folder.path());
    if (!mount.unavailable().isEmpty())
        QSKIP(qPrintable(mount.unavailable()));
    QCOMPARE(LockReach::staysOnThisMachine(mount.path() + "/Card 1/burnin_proxies"), QString("sshfs"));
    QCOMPARE(LockReach::staysOnThisMachine(mount.path()), QString("sshfs"));
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    LockReachTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lockreach.moc"
