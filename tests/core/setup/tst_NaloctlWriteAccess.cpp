// A store that cannot be written is told as such, never as a database that is not ours: a read-only
// file (as the cashier's user sees a file of another owner), a read-only folder, a read-only mount and
// a full disk each get their own message, from the start-up check's jobs and from naloctl doctor. Needs
// root: to mount small and read-only disks and to run the programs as another user.

#include "NaloctlRun.h"

#include <QtTest>

#include <functional>
#include <unistd.h>

using nalo::test::naloctl;
using nalo::test::Run;

namespace {

bool shell(const QString &command)
{
    return QProcess::execute("sh", {"-c", command}) == 0;
}

} // namespace

class tst_NaloctlWriteAccess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (geteuid() != 0)
            QSKIP("needs root: small and read-only mounts, and a user other than the file's owner");
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                        | QFileDevice::ExeOther));
    }

    void eachCauseHasItsOwnMessage_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("cause");
        QTest::newRow("read-only file") << "file"
                                        << "無法寫入：這個檔案是唯讀的";
        QTest::newRow("read-only folder") << "folder"
                                          << "是唯讀的（要在那裡建立 -wal 與 -shm 檔）";
        QTest::newRow("read-only mount") << "mount"
                                         << "是唯讀掛載的";
        QTest::newRow("full disk") << "full"
                                   << "所在的磁碟已滿";
    }

    void eachCauseHasItsOwnMessage()
    {
        QFETCH(QString, condition);
        QFETCH(QString, cause);
        const QString store = m_dir.filePath(condition);
        QVERIFY(QDir().mkpath(store));
        const bool mounted = condition == "mount" || condition == "full";
        if (mounted)
            QVERIFY(shell(QString("mount -t tmpfs -o size=2m tmpfs '%1'").arg(store)));
        const auto unmount = qScopeGuard([&] {
            if (mounted)
                shell(QString("umount '%1'").arg(store));
        });
        QCOMPARE(naloctl(m_dir.path(), {"demo", store}).code, 0);
        std::function<Run(const QStringList &)> run = [&](const QStringList &arguments) {
            return naloctl(store, arguments);
        };
        if (condition == "file") {
            QVERIFY(shell(QString("chmod 777 '%1' && chmod 444 '%1/nalo.mdb'").arg(store)));
            run = [&](const QStringList &arguments) { return nalo::test::naloctlAsNobody(store, arguments); };
        } else if (condition == "folder") {
            QVERIFY(shell(QString("chmod 666 '%1/nalo.mdb' && chmod 555 '%1'").arg(store)));
            run = [&](const QStringList &arguments) { return nalo::test::naloctlAsNobody(store, arguments); };
        } else if (condition == "mount") {
            QVERIFY(shell(QString("mount -o remount,ro '%1'").arg(store)));
        } else {
            shell(QString("dd if=/dev/zero of='%1/filler' bs=64k 2>/dev/null").arg(store));
        }

        const Run doctor = run({"doctor"});
        const QString storeLine = doctor.out.split('\n').filter("門市資料庫 nalo.mdb").value(0);
        QVERIFY2(doctor.code == 1 && storeLine.startsWith("失敗") && storeLine.contains(cause),
                 qPrintable(doctor.out + doctor.err));
        const Run voided = run({"void", "AB12345678"});
        QVERIFY2(voided.code == 1 && voided.err.contains(cause), qPrintable(voided.err));
        for (const Run &r : {doctor, voided})
            QVERIFY2(!(r.out + r.err).contains("不是本系統"), qPrintable(r.out + r.err));
        if (condition == "full") {
            // The export reads the store, then finds no room for its file.
            const Run exported = run({"export"});
            QVERIFY2(exported.code == 1 && exported.err.contains("磁碟已滿") && !exported.err.contains("Unknown"),
                     qPrintable(exported.err));
        }
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_NaloctlWriteAccess)
#include "tst_NaloctlWriteAccess.moc"
