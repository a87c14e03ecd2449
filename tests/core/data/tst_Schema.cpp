#include "TestStore.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "shared/NaloError.h"

#include <QCryptographicHash>
#include <QtTest>

using namespace nalo;

namespace {

// The order is part of the check, since rows are also read by position: 價格 is column 2, 數量 column
// 3 and 訂單總價 column 14.
const QStringList kSalesColumns = {"料號",     "商品名稱", "價格",     "數量",     "訂單號碼", "發票號碼",
                                   "發票種類", "交易類別", "訂金",     "信用卡號", "統一編號", "交易日期",
                                   "回傳資料", "沖銷欄",   "訂單總價", "沖應收",   "攤位代號"};
const QStringList kLineColumns = {"料號", "商品名稱", "數量", "價格", "小計"};
const QStringList kMasterColumns = {"料號",     "商品名稱", "主供應商編號", "Top500",   "庫存量",  "安全量",
                                    "商品成本", "建議售價", "商品類別",     "建檔日期", "產品編號"};

// Gives an empty digest when the file can't be opened.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// Lists the columns in table order and puts "(key)" after each one that belongs to the primary
// key, so a key column makes the list differ from the expected names.
QStringList columnsOf(Connection &c, const QString &table)
{
    QSqlQuery q = c.exec("SELECT name, pk FROM pragma_table_info(?) ORDER BY cid", {table});
    QStringList names;
    while (q.next()) {
        names << q.value(0).toString();
        if (q.value(1).toInt() != 0)
            names << "(key)";
    }
    return names;
}

// Sorted, because the catalogue's order depends on how the tables were created and is of no
// interest here.
QStringList tablesOf(Connection &c)
{
    QSqlQuery q = c.exec("SELECT name FROM sqlite_master WHERE type = 'table'");
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    names.sort();
    return names;
}

} // namespace

class tst_Schema : public QObject {
    Q_OBJECT
private slots:
    void tablesAndColumnsInOrder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("銷售主檔") << kStoreFile << "銷售主檔" << kSalesColumns;
        QTest::newRow("臨時銷售檔") << kStoreFile << "臨時銷售檔" << kLineColumns;
        QTest::newRow("重印檔") << kStoreFile << "重印檔" << kLineColumns;
        QTest::newRow("門市資料表") << kStoreFile << "門市資料表"
                                    << QStringList{"店別",     "門市電話",   "門市傳真", "門市地址", "店長",
                                                   "地區等級", "零用金餘額", "攤位代號", "統一編號"};
        QTest::newRow("料號主檔") << kStoreFile << "料號主檔" << kMasterColumns;
        QTest::newRow("料號副檔") << kStoreFile << "料號副檔" << kMasterColumns;
        QTest::newRow("做廢發票") << kStoreFile << "做廢發票" << QStringList{"發票號碼", "日期"};
        QTest::newRow("新產品編號") << kStoreFile << "新產品編號" << QStringList{"產品條碼", "舊條碼"};
        QTest::newRow("總合銷售檔") << kMergeFile << "總合銷售檔" << kSalesColumns;
        QTest::newRow("產品銷售表") << kMergeFile << "產品銷售表" << QStringList{"料號", "商品名稱", "總銷售量"};
    }

    void tablesAndColumnsInOrder()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        test::TestStore store(true);
        Connection c(file);
        // No key column of any kind: positional inserts give exactly these values.
        QCOMPARE(columnsOf(c, table), columns);
    }

    void noOtherTables()
    {
        test::TestStore store(true);
        Connection storeFile(kStoreFile);
        QStringList storeTables = {"銷售主檔",         "臨時銷售檔",        "重印檔",       "門市資料表",
                                   "料號主檔",         "料號副檔",          "做廢發票",     "新產品編號",
                                   "電子發票字軌",     "電子發票",          "電子發票訊息", "電子發票折讓明細",
                                   "電子發票訂金扣抵", "電子發票證明聯未印"};
        // Sorted by the same rule as tablesOf(), so the list above can be written in any order.
        storeTables.sort();
        QCOMPARE(tablesOf(storeFile), storeTables);
        Connection mergeFile(kMergeFile);
        QStringList mergeTables = {"總合銷售檔", "產品銷售表", "電子發票交付", "電子發票待交付"};
        mergeTables.sort();
        QCOMPARE(tablesOf(mergeFile), mergeTables);
        for (Connection *c : {&storeFile, &mergeFile})
            QCOMPARE(c->scalar("PRAGMA application_id").toInt(), schema::kApplicationId);
    }

    void theProfileRowIsWritten()
    {
        test::TestStore store;
        const auto rows = store.rows("門市資料表");
        QCOMPARE(rows.size(), 1);
        // 店長 and 零用金餘額 are compared with literals, the other seven columns with the profile the
        // store was made from.
        const StoreInfo &p = store.profile();
        QCOMPARE(rows[0], QVariantList({p.店別, p.門市電話, p.門市傳真, p.門市地址, "王店長", p.地區等級, 2000,
                                        p.攤位代號, p.統一編號}));
    }

    void connectionsAreDurable()
    {
        test::TestStore store;
        // A fresh connection matters: WAL mode is kept in the file, but synchronous belongs to
        // each connection and has to be set on every opening.
        Connection c;
        QCOMPARE(c.scalar("PRAGMA journal_mode").toString(), QString("wal"));
        QCOMPARE(c.scalar("PRAGMA synchronous").toInt(), 2); // FULL
    }

    void numbersReadBackExactly()
    {
        test::TestStore store;
        // The two sales take 數量 to both ends of the 16-bit range, and 123456789012 needs more than
        // 32 bits.
        store.insertSale({{"價格", -1234}, {"數量", 32767}, {"訂單總價", 123456789012LL}});
        store.insertSale({{"價格", -12.5}, {"數量", -32768}, {"訂單總價", 99999999}});
        const auto rows = store.rows("銷售主檔");
        QCOMPARE(rows[0][2].toLongLong(), -1234LL);
        QCOMPARE(rows[0][3].toInt(), 32767);
        QCOMPARE(rows[0][14].toLongLong(), 123456789012LL);
        QCOMPARE(rows[1][2].toDouble(), -12.5);
        QCOMPARE(rows[1][3].toInt(), -32768);
        QCOMPARE(rows[1][14].toLongLong(), 99999999LL);
        // A whole amount given as a double is held as the whole number.
        store.insert("臨時銷售檔", {"12345", "滑鼠", 3, 1999.0, 5997.0});
        Connection c;
        QCOMPARE(c.scalar("SELECT typeof(小計) FROM 臨時銷售檔").toString(), QString("integer"));
        // 3 * 1999 is 5997, computed by SQLite from the stored numbers.
        QCOMPARE(c.scalar("SELECT sum(數量 * 價格) FROM 臨時銷售檔").toLongLong(), 5997LL);
    }

    void quantityBeyondSixteenBitsIsRefused_data()
    {
        QTest::addColumn<int>("quantity");
        // One step past each end of the range -32768 to 32767 that numbersReadBackExactly()
        // stores.
        QTest::newRow("above") << 32768;
        QTest::newRow("below") << -32769;
    }

    void quantityBeyondSixteenBitsIsRefused()
    {
        QFETCH(int, quantity);
        test::TestStore store;
        try {
            store.insertSale({{"數量", quantity}});
            QFAIL("a quantity beyond 16 bits was stored");
        } catch (const NaloError &error) {
            QCOMPARE(error.number(), err::Database);
        }
        // The refusal must leave no row, not even one with an altered quantity.
        QVERIFY(store.rows("銷售主檔").isEmpty());
    }

    void saleLinesHoldNumbersInTheirNumberColumns()
    {
        // Both line tables: the sale in progress and the reprint copy.
        for (const char *table : {"臨時銷售檔", "重印檔"}) {
            test::TestStore store;
            // Each line breaks one rule: a text that is no number in 數量, a fraction in 數量, and a
            // text with a comma in 價格.
            for (const QVariantList &line :
                 {QVariantList{"12345", "滑鼠", "3元", 50, 150}, QVariantList{"12345", "滑鼠", 1.5, 50, 75},
                  QVariantList{"12345", "滑鼠", 3, "1,5", 4.5}}) {
                try {
                    store.insert(table, line);
                    QFAIL(
                        qPrintable(QString("%1 stored %2").arg(table, line[2].toString() + "/" + line[3].toString())));
                } catch (const NaloError &error) {
                    QCOMPARE(error.number(), err::Database);
                }
            }
            // A fraction is allowed in 價格 and 小計, though not in 數量.
            store.insert(table, {"12345", "滑鼠", 3, 12.5, 37.5});
            store.insert(table, {"12345", "滑鼠", 2.0, "150", 300}); // whole numbers and digit texts become numbers
            // Only the two good lines are there, so none of the three refused ones was stored.
            QCOMPARE(store.rows(table).size(), 2);
        }
    }

    void partNumberFoundWithoutTrailingBlanks()
    {
        test::TestStore store;
        // Filler for the columns after 商品名稱. mid(1) drops the first entry, leaving nine values
        // that complete the table's eleven columns.
        const QVariantList other = {"AB", "", "", 0, 0, 100, 150, "", "2024/01/02", ""};
        store.insert("料號主檔", QVariantList{"4710000000017  ", "無線滑鼠"} + other.mid(1));
        store.insert("料號主檔", QVariantList{"12345          ", "網路線"} + other.mid(1));
        store.insert("新產品編號", {"4719999000011  ", "4710000000017"});
        Connection c;
        QCOMPARE(c.scalar("SELECT 商品名稱 FROM 料號主檔 WHERE 料號 = ?", {"4710000000017"}).toString(),
                 QString("無線滑鼠"));
        QCOMPARE(c.scalar("SELECT 商品名稱 FROM 料號主檔 WHERE 料號 = ?", {"12345"}).toString(), QString("網路線"));
        // The blanks are ignored in the comparison only; the stored value comes back with them.
        QCOMPARE(c.scalar("SELECT 料號 FROM 料號主檔 WHERE 料號 = ?", {"12345"}).toString(),
                 QString("12345          "));
        // Ignoring blanks must not turn into matching by prefix: 471000000001 and 1234 are the
        // beginnings of stored numbers and find nothing.
        QVERIFY(c.value("SELECT 商品名稱 FROM 料號主檔 WHERE 料號 = ?", {"471000000001"}).isNull());
        QVERIFY(c.value("SELECT 商品名稱 FROM 料號主檔 WHERE 料號 = ?", {"1234"}).isNull());
        QCOMPARE(c.scalar("SELECT 舊條碼 FROM 新產品編號 WHERE 產品條碼 = ?", {"4719999000011"}).toString(),
                 QString("4710000000017"));
    }

    void lookupsUseAnIndex_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sql");
        // These queries tie the indexes to the conditions used for lookups. The expected plan
        // depends on the column compared and on its collation, so a change to either can lose the
        // index.
        QTest::newRow("day sums") << kStoreFile
                                  << "SELECT sum(數量 * 價格) FROM 銷售主檔 WHERE 交易日期 = ? AND 沖銷欄 <> 'Y'";
        QTest::newRow("day rows") << kStoreFile << "SELECT * FROM 銷售主檔 WHERE 交易日期 = ?";
        QTest::newRow("invoice") << kStoreFile << "SELECT * FROM 銷售主檔 WHERE 發票號碼 = ? AND 沖銷欄 <> 'Y'";
        QTest::newRow("order") << kStoreFile << "SELECT * FROM 銷售主檔 WHERE 訂單號碼 = ? AND 沖銷欄 <> 'Y'";
        QTest::newRow("part number") << kStoreFile << "SELECT * FROM 料號主檔 WHERE 料號 = ?";
        QTest::newRow("barcode") << kStoreFile << "SELECT 舊條碼 FROM 新產品編號 WHERE 新產品編號.產品條碼 = ?";
        QTest::newRow("merged day") << kMergeFile << "SELECT * FROM 總合銷售檔 WHERE 交易日期 = ?";
        QTest::newRow("merged invoice") << kMergeFile << "SELECT * FROM 總合銷售檔 WHERE 發票號碼 = ?";
    }

    void lookupsUseAnIndex()
    {
        QFETCH(QString, file);
        QFETCH(QString, sql);
        test::TestStore store(true);
        Connection c(file);
        // EXPLAIN QUERY PLAN only describes the query; the bound "x" fills the one placeholder and
        // need not match a row. Column 3 of each result row is the readable text of the step.
        QSqlQuery plan = c.exec("EXPLAIN QUERY PLAN " + sql, {"x"});
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        QVERIFY(!steps.isEmpty());
        const QString text = steps.join(" | ");
        QVERIFY2(text.contains("USING INDEX") || text.contains("USING COVERING INDEX"), qPrintable(text));
        // Needed besides the check above, because SQLite can also walk a whole covering index,
        // which it reports as a SCAN that uses an index.
        QVERIFY2(!text.contains("SCAN"), qPrintable(text));
    }

    void missingFileIsNotCreated()
    {
        test::TestStore store;
        // The store is made without the merge file here, so kMergeFile is missing just like the
        // invented name.
        for (const QString &name : {QString("nothere.mdb"), kMergeFile}) {
            try {
                Connection c(name);
                QFAIL("a missing file opened");
            } catch (const NaloError &error) {
                QCOMPARE(error.number(), err::FileNotFound);
            }
            // SQLite by default creates a file that it is asked to open, so the error alone would
            // not prove that nothing was left on disk.
            QVERIFY(!QFileInfo::exists(store.path(name)));
        }
    }

    void existingFilesAreNotOverwritten()
    {
        test::TestStore store(true);
        store.insertSale({});
        // A file that is no database must be kept as well, so the refusal can't depend on
        // recognising the content.
        QFile junk(store.path("junk.mdb"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a database");
        junk.close();

        for (const QString &name : {kStoreFile, kMergeFile, QString("junk.mdb")}) {
            const QString path = store.path(name);
            // Taken before the attempt and compared after it, so a file that was emptied or
            // rewritten before the error was raised is noticed.
            const QByteArray before = fileDigest(path);
            try {
                if (name == kMergeFile)
                    schema::createMergeFile(path);
                else
                    schema::createStoreFile(path, test::TestStore::sampleProfile());
                QFAIL("an existing file was overwritten");
            } catch (const NaloError &error) {
                QCOMPARE(error.number(), err::PathFileAccess);
            }
            QCOMPARE(fileDigest(path), before);
        }
        // The digest covers only the main file. In WAL mode the sale may still be in the log
        // beside it, so the row is read back too.
        QCOMPARE(store.rows("銷售主檔").size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_Schema)
#include "tst_Schema.moc"
