// naloctl restore: a backup put back whole, the replaced file kept, and nothing changed while the store
// is open (the running sales screen holds its folder's lock) or when the backup is broken or foreign.

#include "CrashHarness.h"
#include "NaloctlRun.h"
#include "data/Connection.h"
#include "data/Schema.h"

#include "data/StoreFolderLock.h"
#include <QProcess>
#include <QRegularExpression>

#include <QtTest>

using namespace nalo;
using nalo::test::naloctl;
using nalo::test::Run;

namespace {

// Opens a connection of its own and closes it on return, so counting leaves no handle on a file
// that the next restore will replace. The table name goes into the SQL as it stands, since SQL
// cannot bind a table name.
qint64 count(const QString &file, const QString &table = "做廢發票")
{
    Connection connection(file);
    return connection.value("SELECT count(*) FROM " + table).toLongLong();
}

// Makes a backup and reads its path out of what naloctl prints: the run of non-blank characters
// between the arrow and the full-width bracket. The hyphen after the name keeps "nalo" from
// matching a nalomerge file. A failed run or unmatched output gives an empty string.
QString backupOf(const QString &store, const QString &name = "nalo")
{
    const Run run = naloctl(store, {"backup"});
    if (run.code != 0)
        return {};
    const QRegularExpressionMatch match = QRegularExpression("→ (\\S*/" + name + "-\\S+\\.mdb)（").match(run.out);
    return match.captured(1);
}

// The bytes of this one file, without any -wal beside it; an unreadable file gives an empty array.
// Used to show that a refused restore left the store byte for byte as it was.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test makes its demo store in a subfolder of m_dir with its own name, so no test sees
// another's voids, backups or locks.
class tst_StoreRestore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void aBackupComesBackAndTheReplacedFileIsKept()
    {
        const QString store = m_dir.filePath("store");
        QCOMPARE(naloctl(m_dir.path(), {"demo", store}).code, 0);
        QCOMPARE(naloctl(store, {"void", "AB00000001"}).code, 0);
        // The demo store starts with no voids, so this backup holds one. Two more follow, making
        // "before" 3; the restore brings back 1, and the void after it makes 2, which is before -
        // 1.
        const QString backup = backupOf(store);
        QVERIFY(!backup.isEmpty());
        {
            // A later void, left in the -wal by a connection still open, as a running program leaves it.
            Connection later(store + "/nalo.mdb");
            later.execute("INSERT INTO 做廢發票 VALUES ('AB00000002', '2024/03/15')");
            QCOMPARE(naloctl(store, {"void", "AB00000003"}).code, 0);
        }
        const qint64 before = count(store + "/nalo.mdb");

        const Run run = naloctl(store, {"restore", backup});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(count(store + "/nalo.mdb"), before - 2);
        QCOMPARE(test::integrity(store + "/nalo.mdb"), "ok");
        const QStringList kept = QDir(store).entryList({"nalo-before-restore-*.mdb"});
        QCOMPARE(kept.size(), 1);
        QVERIFY2(run.out.contains("原來的檔案保留為 " + store + "/" + kept[0]), qPrintable(run.out));
        QCOMPARE(count(store + "/" + kept[0]), before); // whole: the later voids are in it
        QCOMPARE(test::integrity(store + "/" + kept[0]), "ok");
        // The restore's working file must be gone once it has succeeded.
        QVERIFY(QDir(store).entryList({"*.restore-part*"}).isEmpty());
        QCOMPARE(naloctl(store, {"void", "AB00000004"}).code, 0); // the store goes on from the backup
        QCOMPARE(count(store + "/nalo.mdb"), before - 1);
    }

    // The README's restore by hand, with the sales screen still open, was undone or corrupted by it.
    void nothingIsRestoredWhileTheSalesScreenIsOpen()
    {
        const QString store = m_dir.filePath("open");
        QCOMPARE(naloctl(m_dir.path(), {"demo", store}).code, 0);
        const QString backup = backupOf(store);
        QCOMPARE(naloctl(store, {"void", "AB00000001"}).code, 0);
        const QByteArray before = contents(store + "/nalo.mdb");

        QProcess nalosale;
        nalosale.setWorkingDirectory(store);
        // The path of the sales program comes from the environment of the test run. If it cannot
        // be started, waitForStarted fails the test here.
        nalosale.start(qEnvironmentVariable("NALO_NALOSALE"));
        QVERIFY(nalosale.waitForStarted());
        // A started process has not necessarily taken its folder lock yet. Asking doctor until it
        // reports the folder, for up to 20 seconds, keeps the restore from running ahead of the
        // lock.
        QTRY_VERIFY_WITH_TIMEOUT(naloctl(store, {"doctor"}).out.contains("注意  門市資料夾"), 20000);

        const Run run = naloctl(store, {"restore", backup});
        QVERIFY2(run.code == 1 && run.err.contains("正在使用中"), qPrintable(run.err));
        QCOMPARE(contents(store + "/nalo.mdb"), before);
        QVERIFY(QDir(store).entryList({"nalo-before-restore-*"}).isEmpty());
        // The program is ended without a chance to tidy up, so the restore that follows also shows
        // that a lock does not outlive its process. Waiting for the end matters: until then the
        // lock may still be held.
        nalosale.kill();
        nalosale.waitForFinished();

        // Once it has ended, the restore goes ahead.
        QCOMPARE(naloctl(store, {"restore", backup}).code, 0);
        // The backup was made before the void, so going back to it leaves none.
        QCOMPARE(count(store + "/nalo.mdb"), 0);
    }

    // A job's lock stands even after someone deletes nalosale.lock: no restore under a running job.
    void aDeletedLockFileStillStopsARestore()
    {
        const QString store = m_dir.filePath("deleted-lock");
        QCOMPARE(naloctl(m_dir.path(), {"demo", store}).code, 0);
        const QString backup = backupOf(store);
        // Held by this pointer to the end of the test; letting it go earlier would free the folder
        // and the restore would be allowed.
        const std::unique_ptr<StoreFolderLock> job = StoreFolderLock::take(store, StoreFolderLock::Shared);
        QVERIFY(job);
        QVERIFY(QFile::remove(store + "/" + StoreFolderLock::kFile));
        QVERIFY(StoreFolderLock::inUse(store));
        const Run run = naloctl(store, {"restore", backup});
        QVERIFY2(run.code == 1 && run.err.contains("正在使用中"), qPrintable(run.err));
        QVERIFY(QDir(store).entryList({"nalo-before-restore-*"}).isEmpty());
    }

    // The kinds fail at different stages: the file's pages, its identity, its tables and its mere
    // presence. "says" must appear in the error output.
    void aBrokenOrForeignBackupChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("damaged pages") << "damaged"
                                       << "已損壞";
        QTest::newRow("another program's database") << "foreign"
                                                    << "識別碼";
        QTest::newRow("a head office's copy, not its kind") << "wrongKind"
                                                            << "缺少資料表";
        QTest::newRow("not there") << "missing"
                                   << "找不到";
    }

    void aBrokenOrForeignBackupChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        const QString store = m_dir.filePath("broken-" + kind);
        QCOMPARE(naloctl(m_dir.path(), {"demo", store}).code, 0);
        QCOMPARE(naloctl(store, {"void", "AB00000001"}).code, 0);
        QString backup = backupOf(store);
        if (kind == "damaged") {
            QFile file(backup);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Bytes 20480 to 23479 are overwritten. The first page, with SQLite's header and the
            // application id, stays intact, so the file still passes as a store and only a look at
            // its pages finds the damage.
            file.seek(5 * 4096); // the product master's first page, which holds rows
            file.write(QByteArray(3000, '\x55'));
        } else if (kind == "foreign") {
            // Removed first, so that a new database is made with no application id instead of a
            // table being added to the real backup.
            QFile::remove(backup);
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
            db.setDatabaseName(backup);
            QVERIFY(db.open());
            db.exec("CREATE TABLE 銷售主檔 (x)");
            db.close();
            // Lets go of the last handle, as Qt requires before the connection's name is removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase("foreign");
        } else if (kind == "wrongKind") {
            // The kind of a backup is taken from its file name. Under this name a good store
            // backup is held against the merge file's tables, and those it does not have.
            const QString renamed = QFileInfo(backup).path() + "/nalomerge-20240101-000000.mdb";
            QVERIFY(QFile::rename(backup, renamed));
            backup = renamed;
        } else {
            // A name in the usual form, in the usual folder, with no file behind it.
            backup = store + "/backup/nalo-20000101-000000.mdb";
        }
        const QByteArray before = contents(store + "/nalo.mdb");
        const Run run = naloctl(store, {"restore", backup});
        QVERIFY2(run.code == 1 && run.err.contains(says), qPrintable(run.err));
        QCOMPARE(contents(store + "/nalo.mdb"), before);
        // A refusal must come before the old file is moved aside, and must leave no half-made copy
        // either.
        QCOMPARE(QDir(store).entryList({"nalo-before-restore-*", "*.restore-part*"}), QStringList());
    }

    void aHeadOfficeRestoresItsMergeFile()
    {
        const QString store = m_dir.filePath("office");
        QCOMPARE(naloctl(m_dir.path(), {"demo", store}).code, 0);
        // Adding the merge file turns the demo store into a head office, and its backup run then
        // covers that file as well.
        schema::createMergeFile(store + "/nalomerge.mdb");
        const QString backup = backupOf(store, "nalomerge");
        QVERIFY(!backup.isEmpty());
        {
            Connection merge(store + "/nalomerge.mdb");
            merge.execute("INSERT INTO 產品銷售表 VALUES ('12345', '滑鼠', 3)");
        }
        const QByteArray storeBefore = contents(store + "/nalo.mdb");
        QCOMPARE(naloctl(store, {"restore", backup}).code, 0);
        // The row went in after the backup, so zero shows that the merge file was put back. The
        // byte comparison below shows that the store file beside it was not touched.
        QCOMPARE(count(store + "/nalomerge.mdb", "產品銷售表"), 0);
        QCOMPARE(QDir(store).entryList({"nalomerge-before-restore-*.mdb"}).size(), 1);
        QCOMPARE(contents(store + "/nalo.mdb"), storeBefore);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_StoreRestore)
#include "tst_StoreRestore.moc"
