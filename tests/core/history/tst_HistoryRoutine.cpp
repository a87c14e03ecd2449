// The head office's day with a sales history set: naloctl merge loads each store file into the history
// before it renames it (a file the history cannot take keeps its name and is taken by the next load,
// its rows counted once); naloctl convert --history writes, for every day of a period, the same bytes
// as the daily route's convert of that day.

#include "DemoSales.h"
#include "NaloctlRun.h"
#include "PgCluster.h"
#include "StoreLines.h"
#include "counter/Checkout.h"
#include "counter/SaleLines.h"
#include "data/Connection.h"
#include "data/StoreCheck.h"
#include "platform/DeviceMap.h"
#include "setup/DemoStore.h"
#include "shared/Big5.h"
#include "shared/Today.h"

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
QByteArray stallThreeLine(const QString &part, const QByteArray &price, const QByteArray &quantity, const QByteArray &invoice,
                          const QByteArray &kind, const QByteArray &order, const QByteArray &date,
                          const QByteArray &written = "N")
{
    return test::storeLine(part.toLatin1(), test::kMouseBig5, price, quantity, invoice, date, written, "3", kind, order);
}

} // namespace

class tst_HistoryRoutine : public QObject {
    Q_OBJECT
private slots:
    void mergeFeedsTheHistoryAndConvertFromItIsTheDailyRoute()
    {
        PgCluster pg;
        QVERIFY2(pg.problem().isEmpty(), qPrintable(pg.problem()));
        QVERIFY2(pg.createDatabase(), qPrintable(pg.problem()));
        QTemporaryDir base;
        const QString shop = base.filePath("shop");
        const QString office = base.filePath("office");
        QCOMPARE(naloctl(base.path(), {"--today", "2024-03-05", "demo", shop}).code, 0);
        QVERIFY(QDir().mkpath(office));
        QCOMPARE(naloctl(office, {"init", "--head-office", "--name", "總公司", "--store-code", "7"}).code, 0);
        DeviceMap::write(QDir(office).filePath(DeviceMap::kFile), "lpt1.txt", "com1.txt", "com2.txt", "export", "conversion");
        {
            QFile ini(QDir(office).filePath(DeviceMap::kFile));
            QVERIFY(ini.open(QIODevice::Append));
            ini.write("\n" + pg.historySetting());
        }
        QCOMPARE(naloctl(office, {"history", "init"}).code, 0);
        QVERIFY(QFile::copy(QDir(shop).filePath("pnmaster.txt"), QDir(office).filePath("pnmaster.txt")));
        QCOMPARE(naloctl(office, {"refresh-master"}).code, 0);

        // Two days of the demo store in one export, and a hand-made file of stall 3 with a fraction, a
        // written-off line, an order's invoice and a negative line.
        const QList<DemoStore::Product> p = DemoStore::products(6);
        {
            InFolder in(shop);
            // The demo store's own e-invoice sales go, with their messages: these days hold the sales below.
            Connection demo(kStoreFile);
            for (const char *table : {"銷售主檔", "電子發票", "電子發票訊息"})
                demo.exec(QStringLiteral("DELETE FROM %1").arg(QString::fromUtf8(table)));
            sellOn({2024, 3, 4}, "00000001", counter::InvoiceKind::CashRegister, {{p[0], 2, 525}, {p[1], 1, 105}});
            sellOn({2024, 3, 5}, "00000002", counter::InvoiceKind::ThreePart, {{p[1], 1, 1050}});
            sellOn({2024, 3, 5}, "00000003", counter::InvoiceKind::CashRegister, {{p[2], 3, 99}, {p[3], 1, 10}});
        }
        QCOMPARE(naloctl(shop, {"--today", "2024-03-05", "export"}).code, 0);
        QVERIFY(QFile::copy(QDir(shop).filePath("export/20240305A01nalosale2.txt"), QDir(office).filePath("20240305A01nalosale2.txt")));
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
        QVERIFY2(merged.err.contains("20240305A01nalosale2.txt 已載入，但沒有存入銷售歷史，檔名不變：無法連上銷售歷史資料庫"),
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
        QCOMPARE(daily.keys(), QStringList({"20240304inv.mrg", "20240304inv.txt", "20240305inv.mrg", "20240305inv.txt"}));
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
        QVERIFY2(again.out.contains("略過 20240305A01nalosale2.bak") && again.out.contains("略過 20240305A01nalosale3.bak"),
                 qPrintable(again.out));
        QCOMPARE(pg.psql("SELECT count(*) FROM 歷史銷售").trimmed(), QString("11"));

        // Without --from, or on a store folder's nalosale.ini without [history], convert --history refuses.
        QCOMPARE(naloctl(office, {"convert", "--history", "--to", "2024-03-31"}).code, 2);
        const Run unset = naloctl(shop, {"convert", "--history", "--from", "2024-03-01", "--to", "2024-03-31"});
        QCOMPARE(unset.code, 1);
    }
};

QTEST_GUILESS_MAIN(tst_HistoryRoutine)
#include "tst_HistoryRoutine.moc"
