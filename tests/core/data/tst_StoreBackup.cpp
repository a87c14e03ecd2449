/*
 * Checks that backups are complete, readable copies with usable names, and that a failed one
 * leaves nothing behind. Some tests run the naloctl program on a temporary store and read its exit
 * code and report; others call the backup functions directly to choose the time or to force a
 * failure. The copies are then opened as databases of their own and checked for integrity and
 * content. The paths of naloctl and of the worker that makes sales come from environment
 * variables, tested once before anything else.
 */
#include "CrashHarness.h"
#include "FileSizeLimit.h"
#include "NaloctlRun.h"
#include "TestStore.h"
#include "data/StoreBackup.h"
#include "shared/NaloError.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace nalo;
using nalo::test::naloctl;
using nalo::test::Run;

namespace {

// The copies named in naloctl backup's report, in order.
QStringList reportedCopies(const QString &out)
{
    QStringList copies;
    // Captures what stands between the arrow and the full-width bracket. \S+ stops at white space,
    // so a path with a blank in it would not be found.
    static const QRegularExpression line(QStringLiteral("→ (\\S+)（"));
    for (auto it = line.globalMatch(out); it.hasNext();)
        copies << it.next().captured(1);
    return copies;
}

// What is wrong with the sales of a copy: the worker's sale s is 2 + s % 4 rows of part S<s>.
QString salesProblem(Connection &copy, int &sales)
{
    QString problem;
    sales = 0;
    // One group is one sale, and its number follows the first letter of the part: S5 must have 2 +
    // 5 % 4 = 3 rows. A copy that caught only part of a sale shows as a wrong count.
    copy.forEach("SELECT 料號, count(*) FROM 銷售主檔 GROUP BY 料號", {}, [&](const QSqlQuery &row) {
        ++sales;
        const int sale = row.value(0).toString().mid(1).toInt();
        if (row.value(1).toInt() != 2 + sale % 4)
            problem = QString("sale %1 has %2 rows").arg(sale).arg(row.value(1).toInt());
    });
    return problem;
}

} // namespace

class tst_StoreBackup : public QObject {
    Q_OBJECT
private slots:
    // A failure here makes Qt Test skip the remaining tests, so a wrong environment is reported
    // once and clearly.
    void initTestCase()
    {
        QVERIFY2(QFileInfo(qEnvironmentVariable("NALO_NALOCTL")).isExecutable(), "NALO_NALOCTL must name naloctl");
        QVERIFY2(QFileInfo(qEnvironmentVariable("NALO_CRASH_WORKER")).isExecutable(),
                 "NALO_CRASH_WORKER must name the worker that rings up sales");
    }

    void copiesTakenWhileSalesGoOnAreWholeAndSound()
    {
        test::TestStore store;
        QProcess cashier; // another program checking out sale after sale on the same store
        cashier.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        cashier.start(qEnvironmentVariable("NALO_CRASH_WORKER"), {"sale", store.path(QString())});
        QVERIFY(cashier.waitForStarted());
        // Each sale has a part number of its own, so counting distinct numbers counts sales,
        // however many rows each one has.
        const auto sold = [&] { return store.db().value("SELECT count(DISTINCT 料號) FROM 銷售主檔").toInt(); };
        // Waits until sales are really being written; otherwise the first copy could be empty and
        // prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(sold() >= 5, 20000);

        QStringList copies;
        for (int run = 0; run < 4; ++run) {
            const Run backup = naloctl(store.path(QString()), {"backup"});
            QVERIFY2(backup.code == 0, qPrintable(backup.err));
            copies << reportedCopies(backup.out);
        }
        // Checked before the kill: had the worker ended early, the copies would have been taken
        // from a store at rest.
        QVERIFY2(cashier.state() == QProcess::Running, "the sales stopped during the backups");
        cashier.kill();
        cashier.waitForFinished();

        QCOMPARE(copies.size(), 4);
        // Several runs can fall within one second, where the time in the name is no longer enough
        // to keep them apart.
        QCOMPARE(QSet<QString>(copies.begin(), copies.end()).size(), 4); // none overwrote another
        QList<int> counts;
        for (const QString &path : copies) {
            QCOMPARE(QFileInfo(path).absolutePath(), store.path("backup"));
            // Date and time, then an optional number for a name already taken.
            QVERIFY2(
                QRegularExpression("^nalo-\\d{8}-\\d{6}(-\\d+)?\\.mdb$").match(QFileInfo(path).fileName()).hasMatch(),
                qPrintable(path));
            QCOMPARE(test::integrity(path), "ok");
            Connection copy(path);
            int sales = 0;
            const QString problem = salesProblem(copy, sales);
            QVERIFY2(problem.isEmpty(), qPrintable(path + ": " + problem));
            counts << sales;
        }
        // The copies are in the order they were made, so a higher count in the last one shows that
        // sales were committed between the backups.
        QVERIFY2(
            counts.first() >= 5 && counts.last() > counts.first(),
            qPrintable(QString("sales in the first copy %1, in the last %2").arg(counts.first()).arg(counts.last())));
        QVERIFY(QDir(store.path("backup")).entryList({"*.part"}, QDir::Files).isEmpty());
    }

    void aHeadOfficeCopiesBothDatabasesIntoTheFolderGiven()
    {
        test::TestStore store(true);
        store.insertSale({});
        // The relative folder is taken from the store's folder, as the absolute paths below
        // confirm.
        const Run backup = naloctl(store.path(QString()), {"backup", "copies/today"});
        QVERIFY2(backup.code == 0, qPrintable(backup.err));
        const QStringList copies = reportedCopies(backup.out);
        QCOMPARE(copies.size(), 2);
        // The prefixes are 5 and 10 characters long, so mid(5) and mid(10) below leave just the
        // time and the ending.
        QCOMPARE(QFileInfo(copies[0]).fileName().left(5), "nalo-");
        QCOMPARE(QFileInfo(copies[1]).fileName().left(10), "nalomerge-");
        // One moment names both, so the pair is found together.
        QCOMPARE(QFileInfo(copies[0]).fileName().mid(5), QFileInfo(copies[1]).fileName().mid(10));
        for (const QString &path : copies) {
            QCOMPARE(QFileInfo(path).absolutePath(), store.path("copies/today"));
            QCOMPARE(test::integrity(path), "ok");
        }
        Connection copy(copies[0]);
        QCOMPARE(copy.value("SELECT count(*) FROM 銷售主檔").toInt(), 1);
    }

    void whatKeepsABackupFromBeingMadeIsSaid_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("cause");
        // The second column selects the damage done in the test, the third is a piece of the
        // message expected on the error output.
        QTest::newRow("no store database") << "no nalo.mdb"
                                           << "沒有門市資料庫 nalo.mdb";
        QTest::newRow("backup folder is a file") << "file as folder"
                                                 << "無法建立備份資料夾";
        QTest::newRow("not a database") << "not a database"
                                        << "無法備份";
    }

    void whatKeepsABackupFromBeingMadeIsSaid()
    {
        QFETCH(QString, broken);
        QFETCH(QString, cause);
        test::TestStore store;
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        if (broken == "no nalo.mdb")
            QVERIFY(QFile::remove(store.path("nalo.mdb")));
        if (broken == "file as folder")
            write(store.path("backup"), "x");
        if (broken == "not a database") {
            QVERIFY(QFile::remove(store.path("nalo.mdb")));
            write(store.path("nalo.mdb"), QByteArray(4096, 'x'));
        }
        const Run backup = naloctl(store.path(QString()), {"backup"});
        QCOMPARE(backup.code, 1);
        QVERIFY2(backup.err.contains(cause), qPrintable(backup.err));
        // The folder may not exist at all, or be the plain file written above. If it was made, it
        // must hold neither a copy nor a partial one.
        if (QFileInfo(store.path("backup")).isDir())
            QVERIFY(QDir(store.path("backup")).isEmpty());
    }

    void theNewestCopyIsFoundByItsName()
    {
        test::TestStore store;
        const QString folder = store.path("backup");
        const QDateTime when(QDate(2024, 3, 15), QTime(21, 30, 5));
        // A folder that does not exist yet gives no time rather than an error.
        QVERIFY(!backup::lastBackup(folder));
        // The same moment is used twice, so the second copy must step aside to the name ending in
        // -2 instead of replacing the first.
        const backup::Copy first = backup::backUpDatabase(store.path("nalo.mdb"), folder, when);
        const backup::Copy second = backup::backUpDatabase(store.path("nalo.mdb"), folder, when);
        QCOMPARE(QFileInfo(first.copy).fileName(), "nalo-20240315-213005.mdb");
        QCOMPARE(QFileInfo(second.copy).fileName(), "nalo-20240315-213005-2.mdb");
        // Other files in the folder are not copies of the store.
        for (const char *other : {"nalomerge-20250101-000000.mdb", "nalo-20250101-000000.mdb.part", "nalo-latest.mdb"})
            QFile(folder + "/" + other).open(QIODevice::WriteOnly);
        // Written last but named three days earlier. Going by file time or order of creation would
        // pick this one, going by name does not.
        backup::backUpDatabase(store.path("nalo.mdb"), folder, when.addDays(-3));
        QCOMPARE(backup::lastBackup(folder).value_or(QDateTime()), when);
    }

    // A failed backup used to leave its .part files, and a killed one's stayed for ever.
    void noPartFileOfOursOutlivesItsBackup()
    {
        test::TestStore store;
        store.insertSale({{"商品名稱", QString(20, u'鼠')}});
        // Each pass doubles the table: 1 row becomes 2, 4 and so on up to 2 to the 11th.
        for (int i = 0; i < 11; ++i) // 2048 rows, some 300 kB
            store.exec("INSERT INTO 銷售主檔 SELECT * FROM 銷售主檔");
        const QDir backups(store.path("backup"));
        QVERIFY(backups.mkpath("."));
        // The leftovers are dated an hour back, so they do not look like files that are being
        // written now.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        for (const QString &name : {"nalo-20240101-000000.mdb.part", "nalo-20240101-000000.mdb.part-journal",
                                    "nalomerge-20240101-000000-2.mdb.part", "mine.part"}) {
            QFile file(backups.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("left by a killed backup");
            // The text has to reach the file before its time is set; a later write on closing
            // would make it look new again.
            file.flush();
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        try {
            // 64 KiB is far less than the store's size, so the copy breaks off after it has begun.
            // The limit lasts only until the end of this block.
            test::FileSizeLimit full(64 * 1024);
            backup::backUpDatabase(kStoreFile, backups.path(), QDateTime::currentDateTime());
            QFAIL("copied onto a full disk");
        } catch (const NaloError &) {
        }
        // Covers both kinds at once: the old leftovers, including the journal, and the partial
        // file of the backup that has just failed.
        QCOMPARE(backups.entryList(QDir::Files), QStringList{"mine.part"}); // not a name of ours
    }
};

QTEST_GUILESS_MAIN(tst_StoreBackup)
#include "tst_StoreBackup.moc"
