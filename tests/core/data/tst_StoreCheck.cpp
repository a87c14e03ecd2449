/*
 * Checks that a store folder is accepted or refused at start-up with a message naming the trouble,
 * and that jobs which write report a lock in the shared wording. Good stores come from
 * test::TestStore; bad ones are built in an empty temporary folder or by spoiling a TestStore.
 * storeStartProblem() takes no path and looks at the process's current folder, so the fixture must
 * stand before the check runs and must outlive the connections made in it. An empty optional means
 * the store may start; otherwise it holds the text for the user.
 */
#include "TestStore.h"
#include "consolidation/StoreFileLoad.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "data/StoreAccess.h"
#include "data/StoreCheck.h"
#include "products/MasterRefresh.h"
#include "shared/NaloError.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>
#include <unistd.h>

using namespace nalo;

namespace {

// An empty temporary working folder, for the cases that must not start from a good store.
class WorkingFolder {
public:
    // The old folder is read before the move, so that the destructor has somewhere to return to.
    WorkingFolder() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    // This body runs before m_dir is destroyed, so the process has already left the temporary
    // folder when QTemporaryDir deletes it.
    ~WorkingFolder() { QDir::setCurrent(m_previous); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString folder() const { return QDir(m_dir.path()).absolutePath(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Replaces whatever the file held. The QFile closes on return, so the bytes are flushed before a
// check opens the same path. Empty input still creates a file, of zero bytes, which the "empty"
// case needs.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives an empty array when the path cannot be opened for reading. A folder has no digest for that
// reason, and badFolders leaves it out of the before-and-after comparison.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A SQLite file made without our schema definition, with the statements given.
void makeSqlite(const QString &path, const QStringList &statements)
{
    {
        // The handle and the query live only in this block: Qt wants nothing to be using a
        // connection when removeDatabase drops its name.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        for (const QString &sql : statements)
            QVERIFY2(query.exec(sql), qPrintable(sql));
        db.close();
    }
    QSqlDatabase::removeDatabase("foreign");
}

} // namespace

class tst_StoreCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The locked case waits this long for the other connection's lock.
        Connection::setBusyTimeout(200);
    }

    void goodStoreStarts()
    {
        test::TestStore store;
        const auto problem = storeStartProblem();
        // value_or keeps the message expression valid when there is no problem to print.
        QVERIFY2(!problem, qPrintable(problem.value_or(QString())));
        QVERIFY(!isHeadOffice());

        Connection connection;
        const StoreInfo info = loadStoreInfo(connection);
        const StoreInfo expected = test::TestStore::sampleProfile();
        // Compared field by field, so that a failure shows which column was read wrongly.
        QCOMPARE(info.店別, expected.店別);
        QCOMPARE(info.門市電話, expected.門市電話);
        QCOMPARE(info.門市傳真, expected.門市傳真);
        QCOMPARE(info.門市地址, expected.門市地址);
        QCOMPARE(info.地區等級, expected.地區等級);
        QCOMPARE(info.零用金餘額, expected.零用金餘額);
        QCOMPARE(info.攤位代號, expected.攤位代號);
        QCOMPARE(info.統一編號, expected.統一編號);
    }

    void headOfficeHasTheMergeFile()
    {
        test::TestStore store(true);
        QVERIFY(isHeadOffice());
        QVERIFY(!storeStartProblem());
    }

    // Both rows are in the table when it is read, so this pins that the row TestStore wrote first
    // wins over one added later.
    void firstProfileRowIsTheStore()
    {
        test::TestStore store;
        store.insert("門市資料表", {"第二家", "", "", "", "", "B02", 5, "3", ""});
        Connection connection;
        QCOMPARE(loadStoreInfo(connection).店別, store.profile().店別);
    }

    void emptyProfileTableHasNoCurrentRow()
    {
        test::TestStore store;
        store.exec("DELETE FROM 門市資料表");
        Connection connection;
        try {
            loadStoreInfo(connection);
            QFAIL("an empty profile table gave a row");
        } catch (const NaloError &error) {
            // The number is checked as well as the type, because other failures, such as a lock,
            // also arrive as NaloError.
            QCOMPARE(error.number(), err::NoCurrentRow);
        }
    }

    void missingStoreIsNamedAndNotCreated()
    {
        WorkingFolder folder;
        const auto problem = storeStartProblem();
        QVERIFY(problem);
        QVERIFY2(problem->contains(folder.folder()), qPrintable(*problem));
        QVERIFY(problem->contains("naloctl init"));
        QVERIFY(problem->contains("nalo.mdb"));
        // SQLite by default creates a missing file on opening it. The empty listing shows that the
        // check found the store absent without leaving a new nalo.mdb behind.
        QCOMPARE(QDir(folder.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // "kind" picks the branch in badFolders that spoils the folder, and "says" is a fragment the
    // message must contain, so every sort of damage has to be told apart and not just refused.
    void badFolders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("random bytes") << "random"
                                      << "不是 SQLite 資料庫";
        QTest::newRow("old Access file") << "access"
                                         << "Access";
        QTest::newRow("empty file") << "empty"
                                    << "空的";
        QTest::newRow("foreign SQLite") << "foreign"
                                        << "識別碼";
        QTest::newRow("our id, no tables") << "idOnly"
                                           << "缺少資料表 銷售主檔";
        QTest::newRow("a table missing") << "tableMissing"
                                         << "缺少資料表 新產品編號";
        QTest::newRow("columns in another order") << "columnOrder"
                                                  << "做廢發票 的欄位";
        QTest::newRow("a folder by the name") << "folder"
                                              << "不是一個檔案";
        QTest::newRow("locked by another connection") << "locked"
                                                      << "鎖住";
        QTest::newRow("empty profile table") << "noProfile"
                                             << "沒有門市資料";
        QTest::newRow("read-only file") << "readOnly"
                                        << "唯讀";
    }

    void badFolders()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        if (kind == "readOnly" && geteuid() == 0)
            QSKIP("root writes to read-only files");

        // Destroyed in reverse order: holder closes its connection before the folder that contains
        // its file goes away. Keep holder last.
        std::unique_ptr<test::TestStore> store;
        std::unique_ptr<WorkingFolder> folder;
        std::unique_ptr<Connection> holder;
        // These kinds start from a good store and spoil one thing in it; the others put a file or
        // folder of their own into an empty one.
        const bool fromStore = kind == "tableMissing" || kind == "locked" || kind == "noProfile" || kind == "readOnly"
                               || kind == "columnOrder";
        if (fromStore)
            store = std::make_unique<test::TestStore>();
        else
            folder = std::make_unique<WorkingFolder>();
        // Resolved only after the fixture exists, because making the fixture changes the current
        // folder.
        const QString path = QDir::current().absoluteFilePath(kStoreFile);

        if (kind == "random") {
            // The fixed seed gives the same 4096 bytes on every run, so a failure can be repeated.
            QRandomGenerator random(7);
            QByteArray bytes(4096, '\0');
            for (char &byte : bytes)
                byte = char(random.bounded(256));
            writeFile(path, bytes);
        } else if (kind == "access") {
            // Four bytes and the 15 letters of the signature make 19, and 2029 zeros pad them to
            // 2048. The explicit 15 leaves out the string's terminator.
            QByteArray bytes = QByteArray::fromHex("00010000") + QByteArray("Standard Jet DB", 15);
            bytes.append(2048 - bytes.size(), '\0');
            writeFile(path, bytes);
        } else if (kind == "empty") {
            writeFile(path, QByteArray());
        } else if (kind == "foreign") {
            // The table has a name the store also uses, but application_id stays at SQLite's
            // default of 0. The expected message is about the id, so a familiar table name must
            // not be enough.
            makeSqlite(path, {"CREATE TABLE 銷售主檔 (料號 TEXT)", "INSERT INTO 銷售主檔 VALUES ('12345')"});
        } else if (kind == "idOnly") {
            // With the right id the check gets past the identity test and on to the tables, where
            // 銷售主檔 is the one it must name.
            makeSqlite(path, {QStringLiteral("PRAGMA application_id = %1").arg(schema::kApplicationId),
                              "CREATE TABLE other (x)"});
        } else if (kind == "tableMissing") {
            store->exec("DROP TABLE 新產品編號");
        } else if (kind == "columnOrder") {
            // The same columns, swapped. Rows are inserted here by position, number first and date
            // second, so this order would put each value under the wrong heading.
            store->exec("DROP TABLE 做廢發票");
            store->exec("CREATE TABLE 做廢發票 (日期 TEXT, 發票號碼 TEXT)");
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == "locked") {
            // The transaction stays open on a second connection while the check runs, and ends
            // only with the ROLLBACK further down.
            holder = std::make_unique<Connection>(path);
            holder->exec("BEGIN EXCLUSIVE");
        } else if (kind == "noProfile") {
            store->exec("DELETE FROM 門市資料表");
        } else if (kind == "readOnly") {
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        }

        const QByteArray before = fileDigest(path);
        const auto problem = storeStartProblem();
        QVERIFY2(problem, "the store was accepted");
        QVERIFY2(problem->contains(says), qPrintable(*problem));
        // The full path must be in the text too, so that the user knows which file is meant.
        QVERIFY2(problem->contains(path), qPrintable(*problem));
        // The check only looks: a file that is not ours is left as it was.
        if (!fromStore && kind != "folder")
            QCOMPARE(fileDigest(path), before);

        if (holder)
            holder->exec("ROLLBACK");
        // Gives the owner write access back before the fixture is torn down.
        if (kind == "readOnly")
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // The jobs that write tell a lock as the start-up check does, not with SQLite's "database is locked
    // Unable to fetch row"; the checks of the jobs that only read take no lock, so they do not wait.
    void aLockIsToldClearlyAndReadersDoNotWaitForIt()
    {
        test::TestStore store(true);
        {
            // A master file with only a heading, closed at the end of this block, so that the
            // refresh is stopped by the lock and not by an absent file.
            QFile master(store.path("pnmaster.txt"));
            QVERIFY(master.open(QIODevice::WriteOnly));
            master.write("heading\r\n");
        }
        Connection storeWriter(kStoreFile);
        Connection mergeWriter(kMergeFile);
        // IMMEDIATE takes the write lock at once, without waiting for a first write. Both locks
        // are held until the ROLLBACKs at the end, so everything between them runs against locked
        // files.
        storeWriter.exec("BEGIN IMMEDIATE");
        mergeWriter.exec("BEGIN IMMEDIATE");
        // Turns a job's outcome into text that can be compared: the error's detail if it threw a
        // NaloError, or "done" if it got through, which would fail the comparison with the locked
        // message.
        const auto detail = [](const std::function<void()> &job) {
            try {
                job();
            } catch (const NaloError &e) {
                return e.detail();
            }
            return QString("done");
        };
        NoProgress progress;
        Connection store2(kStoreFile);
        Connection merge(kMergeFile);
        QCOMPARE(detail([&] { products::refreshMaster(store2, progress); }),
                 access::lockedMessage(store.path(kStoreFile)));
        QCOMPARE(detail([&] { consolidation::loadStoreFiles(merge, ".", progress); }),
                 access::lockedMessage(store.path(kMergeFile)));
        // The two files get different openings, so a head office can tell which of its databases
        // is held.
        QVERIFY(access::lockedMessage(store.path(kMergeFile)).startsWith("合併資料庫 "));

        // Must stay ahead of the ROLLBACKs. Even storeWriteProblem returns no problem here while
        // another connection holds the write lock.
        QCOMPARE(storeReadProblem(), std::nullopt);
        QCOMPARE(storeWriteProblem(), std::nullopt);
        QCOMPARE(mergeFileProblem(), std::nullopt);
        storeWriter.exec("ROLLBACK");
        mergeWriter.exec("ROLLBACK");
    }
};

QTEST_GUILESS_MAIN(tst_StoreCheck)
#include "tst_StoreCheck.moc"
