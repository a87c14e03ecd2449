// The head office's day with a sales history set: naloctl merge loads each store file into the history
// before it renames it (a file the history cannot take keeps its name and is taken by the next load,
// its rows counted once); naloctl convert --history writes, for every day of a period, the same bytes
// as the daily route's convert of that day; a stall exporting every day for a week (each file holding
// all its days, fractional prices, a later-day return) and the head office merging each day's file
// leave a history whose days agree with the stall's own day totals.

#include "DemoSales.h"
#include "NaloctlRun.h"
#include "PgCluster.h"
#include "StoreLines.h"
#include "counter/Checkout.h"
#include "counter/DailyTotals.h"
#include "counter/SaleLines.h"
#include "data/Connection.h"
#include "data/StoreCheck.h"
#include "platform/DeviceMap.h"
#include "setup/DemoStore.h"
#include "shared/Big5.h"
#include "shared/Today.h"
#include "transactions/SalesReturn.h"

#include <QtTest>

using namespace nalo;
using nalo::test::InFolder;
using nalo::test::naloctl;
using nalo::test::PgCluster;
using nalo::test::Run;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing " + path.toUtf8() + ")");
}

void sellOn(const QDate &day, const QString &serial, counter::InvoiceKind kind,
            const QList<std::tuple<DemoStore::Product, int, int>> &lines)
{
    today::set(day);
    Connection store;
    test::sell(store, serial, kind, lines);
    today::set(QDate());
}

// A line of stall 3's file, written by hand.
QByteArray stallThreeLine(const QString &part, const QByteArray &price, const QByteArray &quantity,
                          const QByteArray &invoice, const QByteArray &kind, const QByteArray &order,
                          const QByteArray &date, const QByteArray &written = "N")
{
    return test::storeLine(part.toLatin1(), test::kMouseBig5, price, quantity, invoice, date, written, "3", kind,
                           order);
}

// A demo store in base/shop and a head office in base/office whose nalosale.ini points at a new history
// database on pg (made), with the shop's product master; the demo store's own sales gone.
void makeShopAndOffice(const QString &base, PgCluster &pg, const QString &database)
{
    QVERIFY2(pg.createDatabase(database), qPrintable(pg.problem()));
    const QString shop = QDir(base).filePath("shop");
    const QString office = QDir(base).filePath("office");
    QCOMPARE(naloctl(base, {"--today", "2024-03-05", "demo", shop}).code, 0);
    QVERIFY(QDir().mkpath(office));
    QCOMPARE(naloctl(office, {"init", "--head-office", "--name", "總公司", "--store-code", "7"}).code, 0);
    DeviceMap::write(QDir(office).filePath(DeviceMap::kFile), "lpt1.txt", "com1.txt", "com2.txt", "export",
                     "conversion");
    {
        QFile ini(QDir(office).filePath(DeviceMap::kFile));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("\n" + pg.historySetting(database));
    }
    QCOMPARE(naloctl(office, {"history", "init"}).code, 0);
    QVERIFY(QFile::copy(QDir(shop).filePath("pnmaster.txt"), QDir(office).filePath("pnmaster.txt")));
    QCOMPARE(naloctl(office, {"refresh-master"}).code, 0);
    InFolder in(shop);
    // The demo store's own e-invoice sales go, with their messages: the days hold the test's sales only.
    Connection demo(kStoreFile);
    for (const char *table : {"銷售主檔", "電子發票", "電子發票訊息"})
        demo.exec(QStringLiteral("DELETE FROM %1").arg(QString::fromUtf8(table)));
}

} // namespace

class tst_HistoryRoutine : public QObject {
    Q_OBJECT

    std::unique_ptr<PgCluster> m_pg;

private slots:
    void initTestCase()
    {
        m_pg = std::make_unique<PgCluster>();
        QVERIFY2(m_pg->problem().isEmpty(), qPrintable(m_pg->problem()));
    }

    void mergeFeedsTheHistoryAndConvertFromItIsTheDailyRoute()
    {
        PgCluster &pg = *m_pg;
        QTemporaryDir base;
        const QString shop = base.filePath("shop");
        const QString office = base.filePath("office");
        makeShopAndOffice(base.path(), pg, "nalo");
        if (QTest::currentTestFailed())
            return;

        // Two days of the demo store in one export, and a hand-made file of stall 3 with a fraction, a
        // written-off line, an order's invoice and a negative line.
        const QList<DemoStore::Product> p = DemoStore::products(6);
        {
            InFolder in(shop);
            sellOn({2024, 3, 4}, "00000001", counter::InvoiceKind::CashRegister, {{p[0], 2, 525}, {p[1], 1, 105}});
            sellOn({2024, 3, 5}, "00000002", counter::InvoiceKind::ThreePart, {{p[1], 1, 1050}});
            sellOn({2024, 3, 5}, "00000003", counter::InvoiceKind::CashRegister, {{p[2], 3, 99}, {p[3], 1, 10}});
        }
        QCOMPARE(naloctl(shop, {"--today", "2024-03-05", "export"}).code, 0);
        QVERIFY(QFile::copy(QDir(shop).filePath("export/20240305A01nalosale2.txt"),
                            QDir(office).filePath("20240305A01nalosale2.txt")));
        {
            QFile other(QDir(office).filePath("20240305A01nalosale3.txt"));
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write(stallThreeLine(p[4].料號.trimmed(), "10.5", "3", "CD00000001", "E", "", "2024/03/05")
                        + stallThreeLine(p[5].料號.trimmed(), "200", "1", "CD00000001", "E", "", "2024/03/05")
                        + stallThreeLine(p[4].料號.trimmed(), "10.5", "-1", "CD00000001", "E", "", "2024/03/05")
                        + stallThreeLine(p[5].料號.trimmed(), "999", "1", "CD00000001", "E", "", "2024/03/05", "Y")
                        + stallThreeLine(p[4].料號.trimmed(), "300", "1", "CD00000002", "H", "O1", "2024/03/05")
                        + stallThreeLine(p[4].料號.trimmed(), "80", "1", "CD00000003", "T", "", "2024/03/04"));
        }

        // The server away: the load of 總合銷售檔 goes on, the files keep their names for the next load.
        QVERIFY(pg.stop());
        Run merged = naloctl(office, {"merge"});
        QVERIFY(pg.start());
        QCOMPARE(merged.code, 1);
        QVERIFY2(merged.err.contains(
                     "20240305A01nalosale2.txt 已載入，但沒有存入銷售歷史，檔名不變：無法連上銷售歷史資料庫"),
                 qPrintable(merged.err));
        QVERIFY(QFileInfo::exists(QDir(office).filePath("20240305A01nalosale2.txt")));
        QVERIFY(QFileInfo::exists(QDir(office).filePath("20240305A01nalosale3.txt")));
        QCOMPARE(pg.psql("SELECT count(*) FROM 載入批次").trimmed(), QString("0"));

        merged = naloctl(office, {"merge"});
        QVERIFY2(merged.code == 0, qPrintable(merged.err));
        QVERIFY(QFileInfo::exists(QDir(office).filePath("20240305A01nalosale2.bak")));
        QVERIFY(QFileInfo::exists(QDir(office).filePath("20240305A01nalosale3.bak")));
        QCOMPARE(pg.psql("SELECT count(*) FROM 歷史銷售").trimmed(), QString("11"));

        // The daily route, day by day, then the history for the month.
        QDir conversion(QDir(office).filePath("conversion"));
        QMap<QString, QByteArray> daily;
        for (const QString &day : {"2024-03-04", "2024-03-05"}) {
            const Run converted = naloctl(office, {"--today", day, "convert"});
            QVERIFY2(converted.code == 0, qPrintable(converted.err));
        }
        for (const QString &name : conversion.entryList(QDir::Files)) {
            daily[name] = fileBytes(conversion.filePath(name));
            QVERIFY(conversion.remove(name));
        }
        QCOMPARE(daily.keys(),
                 QStringList({"20240304inv.mrg", "20240304inv.txt", "20240305inv.mrg", "20240305inv.txt"}));
        // Both files and both stalls in each day's files.
        QVERIFY(daily["20240304inv.txt"].contains("AB00000001") && daily["20240304inv.mrg"].contains("CD00000003"));
        QVERIFY(daily["20240305inv.mrg"].contains("AB00000003") && daily["20240305inv.mrg"].contains("CD00000001"));
        QVERIFY(daily["20240305inv.txt"].contains("CD00000002") && !daily["20240305inv.mrg"].contains("CD00000002"));
        const Run history = naloctl(office, {"convert", "--history", "--from", "2024-03-01", "--to", "2024-03-31"});
        QVERIFY2(history.code == 0, qPrintable(history.err));
        QVERIFY2(history.out.contains("2024-03-01 到 2024-03-31 有銷售的 2 天已轉檔"), qPrintable(history.out));
        for (auto it = daily.cbegin(); it != daily.cend(); ++it)
            QCOMPARE(fileBytes(conversion.filePath(it.key())), it.value());

        // A load again of the same bytes changes nothing.
        const Run again = naloctl(office, {"history", "load", "20240305A01nalosale2.bak", "20240305A01nalosale3.bak"});
        QVERIFY2(again.out.contains("略過 20240305A01nalosale2.bak")
                     && again.out.contains("略過 20240305A01nalosale3.bak"),
                 qPrintable(again.out));
        QCOMPARE(pg.psql("SELECT count(*) FROM 歷史銷售").trimmed(), QString("11"));

        // Without --from, or on a store folder's nalosale.ini without [history], convert --history refuses.
        QCOMPARE(naloctl(office, {"convert", "--history", "--to", "2024-03-31"}).code, 2);
        const Run unset = naloctl(shop, {"convert", "--history", "--from", "2024-03-01", "--to", "2024-03-31"});
        QCOMPARE(unset.code, 1);
    }

    void aWeekOfDailyExportsAndMergesCountsEachSaleOnce()
    {
        QTemporaryDir base;
        const QString shop = base.filePath("shop");
        const QString office = base.filePath("office");
        makeShopAndOffice(base.path(), *m_pg, "week");
        if (QTest::currentTestFailed())
            return;
        const QList<DemoStore::Product> p = DemoStore::products(3);
        QDir conversion(QDir(office).filePath("conversion"));
        QMap<QString, QByteArray> daily;     // each day's conversion files, made right after its merge
        QMap<QString, QStringList> stallDay; // the stall's own day totals: 總銷售額 and 有效發票
        int serial = 0;
        for (int d = 0; d < 7; ++d) {
            const QDate day(2024, 3, 4 + d);
            const QString iso = day.toString(Qt::ISODate);
            {
                InFolder in(shop);
                today::set(day);
                Connection store;
                const QString invoice = "AB" + QString::number(++serial).rightJustified(8, u'0');
                test::sell(store, invoice.mid(2), counter::InvoiceKind::CashRegister, {{p[0], 1 + d % 2, 525}});
                // A fractional price on every day, 33.3 × 3, as a store of older versions holds them (the
                // counter takes whole prices only).
                store.execute(
                    "INSERT INTO 銷售主檔 (料號, 商品名稱, 價格, 數量, 訂單號碼, 發票號碼, 發票種類, 交易類別, 訂金, "
                    "信用卡號, 統一編號, 交易日期, 回傳資料, 沖銷欄, 訂單總價, 沖應收, 攤位代號) SELECT ?, ?, 33.3, 3, "
                    "訂單號碼, 發票號碼, 發票種類, 交易類別, 訂金, 信用卡號, 統一編號, 交易日期, 回傳資料, 沖銷欄, 訂單總價, "
                    "沖應收, 攤位代號 FROM 銷售主檔 WHERE 發票號碼 = ?",
                    {p[1].料號, p[1].商品名稱, invoice});
                test::sell(store, QString::number(++serial).rightJustified(8, u'0'), counter::InvoiceKind::CashRegister,
                           {{p[2], 2, 99}});
                if (d == 3) {
                    // The first invoice of 03-05 taken back on 03-07: counter-rows dated 03-07.
                    QList<qint64> rowids;
                    store.forEach("SELECT rowid FROM 銷售主檔 WHERE 發票號碼 = 'AB00000003' ORDER BY rowid", {},
                                  [&](const QSqlQuery &row) { rowids << row.value(0).toLongLong(); });
                    SaleRow saleRow;
                    QCOMPARE(transactions::takeBackInvoice(store, "AB00000003", rowids, loadStoreInfo(store), saleRow)
                                 .outcome,
                             transactions::ReturnOutcome::Countered);
                }
                counter::refreshDailyTotals(store, today::shortText(day), 0, [&](int label, const QString &text) {
                    if (label == counter::TotalSales || label == counter::ValidInvoices)
                        stallDay[day.toString("yyyy/MM/dd")] << text;
                });
                today::set(QDate());
            }
            QCOMPARE(naloctl(shop, {"--today", iso, "export"}).code, 0);
            const QString name = day.toString("yyyyMMdd") + "A01nalosale2.txt";
            QVERIFY(QFile::copy(QDir(shop).filePath("export/" + name), QDir(office).filePath(name)));
            const Run merged = naloctl(office, {"--today", iso, "merge"});
            QVERIFY2(merged.code == 0, qPrintable(merged.err));
            const Run converted = naloctl(office, {"--today", iso, "convert"});
            QVERIFY2(converted.code == 0, qPrintable(converted.out + converted.err));
            for (const QString &file : conversion.entryList(QDir::Files)) {
                daily[file] = fileBytes(conversion.filePath(file));
                QVERIFY(conversion.remove(file));
            }
        }
        // Every day has its list and a transfer file (the fractional tax is sound).
        QCOMPARE(daily.size(), 14);

        // Each day as the stall's day totals show it: 營業額 its 總銷售額 (the return taken away on 03-07),
        // 發票數 its 有效發票; every sale once.
        const Run report =
            naloctl(office, {"history", "report", "--from", "2024-03-01", "--to", "2024-03-31", "--csv"});
        QVERIFY2(report.code == 0, qPrintable(report.err));
        QStringList lines = report.out.split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.takeFirst(), QString("日期,筆數,發票數,數量,營業額,退貨前營業額"));
        QCOMPARE(lines.size(), 7);
        int rows = 0;
        for (const QString &line : lines) {
            const QStringList cells = line.split(u',');
            QVERIFY2(stallDay.contains(cells[0]), qPrintable(line));
            const QStringList &stall = stallDay[cells[0]]; // in the panel's order: 總銷售額, then 有效發票
            QCOMPARE(cells[4].toDouble(), stall[0].toDouble());
            QCOMPARE(cells[2], stall[1]);
            rows += cells[1].toInt();
        }
        QCOMPARE(stallDay["2024/03/07"][0].toDouble(), 1050 + 99.9 + 198 - (1050 + 99.9));
        {
            InFolder in(shop);
            Connection store;
            QCOMPARE(rows, store.scalar("SELECT count(*) FROM 銷售主檔 WHERE 沖銷欄 <> 'Y'").toInt());
        }

        // The period from the history: the same bytes as each day's own conversion.
        const Run history = naloctl(office, {"convert", "--history", "--from", "2024-03-04", "--to", "2024-03-10"});
        QVERIFY2(history.code == 0, qPrintable(history.out + history.err));
        for (auto it = daily.cbegin(); it != daily.cend(); ++it)
            QCOMPARE(fileBytes(conversion.filePath(it.key())), it.value());
    }
};

QTEST_GUILESS_MAIN(tst_HistoryRoutine)
#include "tst_HistoryRoutine.moc"
