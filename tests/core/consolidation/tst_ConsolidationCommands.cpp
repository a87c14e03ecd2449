// The day's routine from naloctl: a demo store sells and exports, the head office (made with naloctl
// init --head-office, its product master loaded) merges the file and converts it into the exact
// invoice list and transfer file; a broken store file is reported and kept.

#include "DemoSales.h"
#include "NaloctlRun.h"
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
using nalo::test::Run;
using nalo::test::sell;

namespace {

QString blanks(int n)
{
    return QString(n, u' ');
}

// Encodes each text as Big5 and ends it with CR LF, the last one too, so whole files can be
// compared byte for byte.
QByteArray lines(const QStringList &texts)
{
    QByteArray bytes;
    for (const QString &text : texts)
        bytes += big5::encode(text) + "\r\n";
    return bytes;
}

// A file that cannot be opened gives "(missing)", so a failed comparison tells it apart from an
// empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Goes before the command name in each call. It pins the day on which the expected file names and
// dates below depend.
const QStringList kDay = {"--today", "2024-03-05"};

} // namespace

class tst_ConsolidationCommands : public QObject {
    Q_OBJECT
private slots:
    // Each step feeds the next: the shop's export is copied to the office, merged there, then
    // converted. A failing check ends the test at once, and QVERIFY2 prints what the command
    // wrote.
    void theDaysRoutine()
    {
        QTemporaryDir base;
        const QString shop = base.filePath("shop");
        const QString office = base.filePath("office");
        QCOMPARE(naloctl(base.path(), kDay + QStringList{"demo", shop}).code, 0);
        QVERIFY(QDir().mkpath(office));
        QCOMPARE(naloctl(office, {"init", "--head-office", "--name", "總公司", "--store-code", "7"}).code, 0);
        // The last two names are folders: the converted files are looked for under "conversion" in
        // the office folder further down.
        DeviceMap::write(QDir(office).filePath(DeviceMap::kFile), "lpt1.txt", "com1.txt", "com2.txt", "export",
                         "conversion");

        const QList<DemoStore::Product> products = DemoStore::products();
        const DemoStore::Product &a = products[0];
        const DemoStore::Product &b = products[1];
        {
            // The block closes this direct connection to the shop's data before naloctl works on
            // the same folder.
            InFolder in(shop);
            today::set(QDate(2024, 3, 5));
            Connection store;
            // The demo store's own e-invoice sales of the day go, with their messages: this day holds the
            // two sales below.
            store.exec("DELETE FROM 銷售主檔");
            store.exec("DELETE FROM 電子發票");
            store.exec("DELETE FROM 電子發票訊息");
            // Two at 525 and one at 105 make 1155 with tax, the total the invoice list must show.
            // The next sale is a single line of 1050. Together they give two invoices but three
            // sale lines.
            sell(store, "00000001", counter::InvoiceKind::CashRegister, {{a, 2, 525}, {b, 1, 105}});
            sell(store, "00000002", counter::InvoiceKind::ThreePart, {{b, 1, 1050}});
            // Ends the pinned date in this process; the naloctl calls get theirs through --today.
            today::set(QDate());
        }
        // The head office loads its own product master from the head office's pnmaster.txt, the one the
        // demo store was made with.
        QVERIFY(QFile::copy(QDir(shop).filePath("pnmaster.txt"), QDir(office).filePath("pnmaster.txt")));
        const Run refreshed = naloctl(office, kDay + QStringList{"refresh-master"});
        QVERIFY2(refreshed.code == 0, qPrintable(refreshed.err));

        const Run exported = naloctl(shop, kDay + QStringList{"export"});
        QVERIFY2(exported.code == 0, qPrintable(exported.err));
        const QString file = QDir(shop).filePath("export/20240305A01nalosale2.txt");
        // The count is of sale lines, not invoices: two from the first sale and one from the
        // second.
        QVERIFY2(exported.out.contains(file + "：3 筆"), qPrintable(exported.out));
        // Each record takes 114 bytes including its CR LF, so the three lines make 342.
        QCOMPARE(QFileInfo(file).size(), 3 * 114);
        // The copy stands for carrying the file to the head office, which looks for store files in
        // its own folder.
        QVERIFY(QFile::copy(file, QDir(office).filePath("20240305A01nalosale2.txt")));

        const Run merged = naloctl(office, kDay + QStringList{"merge"});
        QVERIFY2(merged.code == 0, qPrintable(merged.err));
        QVERIFY2(merged.out.contains("已載入 20240305A01nalosale2.txt：3 筆"), qPrintable(merged.out));
        // A loaded file is renamed from .txt to .bak, which shows that it has been taken in.
        QVERIFY(QFileInfo::exists(QDir(office).filePath("20240305A01nalosale2.bak")));

        const Run converted = naloctl(office, kDay + QStringList{"convert"});
        QVERIFY2(converted.code == 0, qPrintable(converted.err));
        const QString list = QDir(office).filePath("conversion/20240305inv.txt");
        const QString transfer = QDir(office).filePath("conversion/20240305inv.mrg");
        // The same three sale lines count here as two vouchers with three details, one voucher for
        // each invoice.
        QCOMPARE(converted.out,
                 QString("已寫出發票明細表 %1：2 張發票\n已寫出轉MRG檔 %2：2 張傳票，3 筆明細\n").arg(list, transfer));

        // The list shows amounts with tax, and a total line follows each invoice. Spacing matters
        // as much as the figures, since the bytes are compared.
        QCOMPARE(fileBytes(list),
                 lines({"  發票日期  發票種類  發票號碼             含稅價格      攤位代號", "",
                        "  2024/03/05   收銀機  AB00000001" + blanks(13) + " 1155 " + blanks(5) + " 2 ",
                        "合計:" + blanks(49) + " 1155 ",
                        "  2024/03/05   手三聯  AB00000002" + blanks(13) + " 1050 " + blanks(5) + " 2 ",
                        "合計:" + blanks(49) + " 1050 "}));
        // Builds the expected voucher line. Years count from 1911, so 2024/03/05 becomes 1130305
        // and its month 11303. The kind is 6 for the cash-register invoice and 3 for the
        // three-part one. Net and tax are separate, left-aligned in 14 characters: 1050 is split
        // into 1000 and 50.
        const auto header = [](const QString &number, const QString &invoice, const QString &net, const QString &kind,
                               const QString &tax) {
            return "5,1130305," + number + "," + blanks(10) + ",7333301A,7   ," + blanks(50) + ",0,O   ,  ,電腦轉帳,"
                   + blanks(8) + ",A  ," + blanks(8) + ",2,1130305," + invoice + "," + net.leftJustified(14) + ","
                   + kind + ",0,0," + tax.leftJustified(14) + "," + blanks(12) + "," + blanks(20) + ",0" + blanks(13)
                   + ",11303";
        };
        // Builds an expected detail line. The product number is trimmed and padded again to 20
        // characters, and the amount is the line's share of the net, without tax.
        const auto item = [](const DemoStore::Product &p, const QString &quantity, const QString &amount) {
            return p.產品編號.trimmed().leftJustified(20) + "," + blanks(10) + ",0" + blanks(13) + ","
                   + quantity.leftJustified(14) + "," + amount.leftJustified(14) + "," + blanks(12) + "," + blanks(12)
                   + "," + blanks(12);
        };
        // 1155 is 1100 and 55 of tax: two at 525 take 1000, the last line the 100 left.
        QCOMPARE(fileBytes(transfer),
                 lines({"@@", header("71133053001", "AB00000001", "1100", "6", "55"), item(a, "2", "1000"),
                        item(b, "1", "100"), "@@", header("71133053002", "AB00000002", "1000", "3", "50"),
                        item(b, "1", "1000")}));

        // Only one of the two when asked.
        QVERIFY(QFile::remove(list) && QFile::remove(transfer));
        // Both files were removed first; otherwise the list left by the full conversion would make
        // the check for its absence fail.
        QCOMPARE(naloctl(office, kDay + QStringList{"convert", "--mrg"}).code, 0);
        QVERIFY(QFileInfo::exists(transfer) && !QFileInfo::exists(list));
        QCOMPARE(naloctl(office, kDay + QStringList{"convert", "--list"}).code, 0);
        QVERIFY(QFileInfo::exists(list));
    }

    // One whole file and one with a short line are merged in the same run, to show that the bad
    // one does not stop the good one.
    void aBrokenStoreFileIsReportedAndKept()
    {
        QTemporaryDir office;
        QCOMPARE(naloctl(office.path(), {"init", "--head-office"}).code, 0);
        // The pieces add up to one record: 13 + 20 + 33 + 24 + 24 bytes, the last piece including
        // CR LF. The size check below catches a slip in the spacing before it could look like a
        // load error.
        const QByteArray good = "12345        " + QByteArray(20, ' ') + "100     1           AB00000001EMN"
                                + QByteArray(24, ' ') + "2024/03/05NN0       N2\r\n";
        QCOMPARE(good.size(), 114);
        // The second file has good records on both sides of the short line, so a load that merely
        // skipped the bad line would be noticed.
        for (const auto &[name, bytes] : {std::pair{"20240305A01nalosale2.txt", good + good},
                                          std::pair{"20240305A02nalosale2.txt", good + "short line\r\n" + good}}) {
            QFile file(office.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const Run run = naloctl(office.path(), {"merge"});
        // The exit code is 1 although one file was loaded: a single refused file is enough.
        QCOMPARE(run.code, 1);
        // A total of 2 proves that none of the refused file's good records got in; with them it
        // would be 4.
        QVERIFY2(run.out.contains("已載入 20240305A01nalosale2.txt：2 筆") && run.out.contains("總合銷售檔現有 2 筆"),
                 qPrintable(run.out));
        // The message gives the line, counted from 1, and its length without the line end: "short
        // line" has 10 bytes.
        QVERIFY2(run.err.contains("20240305A02nalosale2.txt 沒有載入，檔名不變：第 2 行：只有 10 個位元組"),
                 qPrintable(run.err));
        // The refused file keeps its .txt name, while the loaded one became .bak.
        QVERIFY(QFileInfo::exists(office.filePath("20240305A02nalosale2.txt")));
        QVERIFY(QFileInfo::exists(office.filePath("20240305A01nalosale2.bak")));
    }

    // A head office folder with nalomerge.mdb alone (set up before e-invoices) still loads, quietly; where an
    // e-invoice step needs the company's tax number it is told why that step waited, never that the load
    // failed and nothing changed.
    void aHeadOfficeWithoutItsOwnProfileStillLoads()
    {
        QTemporaryDir office;
        QCOMPARE(naloctl(office.path(), {"init", "--head-office"}).code, 0);
        QVERIFY(QFile::remove(office.filePath("nalo.mdb")));
        // Writes a store file of one valid record; the same record serves for both days, only the
        // file name differs.
        const auto storeFile = [&](const QString &name) {
            QFile file(office.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("12345        " + QByteArray(20, ' ') + "100     1           AB00000001EMN" + QByteArray(24, ' ')
                       + "2024/03/05NN0       N2\r\n");
        };
        storeFile("20240305A01nalosale2.txt");
        Run run = naloctl(office.path(), {"merge"});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains("已載入 20240305A01nalosale2.txt：1 筆"), qPrintable(run.out + run.err));
        // No download folder is set yet, so the missing tax number must not be mentioned at all.
        QVERIFY2(!(run.out + run.err).contains("統一編號"), qPrintable(run.out + run.err));

        storeFile("20240306A01nalosale2.txt");
        QVERIFY(QDir(office.path()).mkdir("download"));
        QFile ini(office.filePath("nalosale.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Naming a download folder brings in the step that needs the tax number. The file is
        // closed afterwards so that the text is on disk before naloctl reads it.
        ini.write("[folders]\nturnkey-download=download\n");
        ini.close();
        run = naloctl(office.path(), {"merge"});
        QVERIFY2(run.out.contains("已載入 20240306A01nalosale2.txt：1 筆"), qPrintable(run.out + run.err));
        QVERIFY2(!run.err.contains("總合銷售檔沒有改變"), qPrintable(run.err));
        // The record is loaded and the file renamed as before; the output only adds that the
        // company's tax number could not be read.
        QVERIFY2((run.out + run.err).contains("讀不到本公司的統一編號"), qPrintable(run.out + run.err));
        QVERIFY(QFileInfo::exists(office.filePath("20240306A01nalosale2.bak")));
    }

    // A folder set up by a plain init has no head office data, so both jobs end with 1 and name
    // the database they need.
    void theHeadOfficeJobsRefuseAStore()
    {
        QTemporaryDir shop;
        QCOMPARE(naloctl(shop.path(), {"init"}).code, 0);
        for (const QString &command : {"merge", "convert"}) {
            const Run run = naloctl(shop.path(), {command});
            QCOMPARE(run.code, 1);
            QVERIFY2(run.err.contains("nalomerge.mdb"), qPrintable(run.err));
        }
        // A surplus argument is a usage error and gives 2, distinct from the 1 of a job that
        // failed.
        QCOMPARE(naloctl(shop.path(), {"export", "extra"}).code, 2);
    }
};

// Runs without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(tst_ConsolidationCommands)
#include "tst_ConsolidationCommands.moc"
