// The day's conversion at the head office: inv.txt and inv.mrg byte for byte, the voucher numbers and
// their sequences, the tax split, item lines that add up to their voucher, and a transfer that cannot
// be finished leaving no file.

#include "TestStore.h"
#include "consolidation/InvoiceConversion.h"
#include "data/Schema.h"
#include "shared/Big5.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::consolidation;

namespace {

// The one day the conversion is asked for. sale() stores the same day as text, 2003/05/12, and the
// expected voucher texts derive from it: 2003 less 1911 is 92, so 920512 and the 92512 inside the
// voucher numbers change with it.
const QDate kDay(2003, 5, 12);

QString blanks(int n)
{
    return QString(n, u' ');
}

// The head office after a load: 總合銷售檔 rows as the load stores them (padded texts), and products.
class HeadOffice {
public:
    // The connection opens the merge file after the store has been built, because members are
    // initialised in the order they are declared below, store first. Swapping the two declarations
    // would open the file before the store exists.
    HeadOffice() : merge(kMergeFile) {}

    // One row of 總合銷售檔; by default a live cash-register line of stall 2 on kDay.
    void sale(const QString &invoice, const QString &part, double price, int quantity = 1, const QVariantMap &more = {})
    {
        // The part number is padded to 13 characters here but to 15 in product(), so every test
        // that finds a product also proves that the conversion matches the two in spite of their
        // different padding.
        QVariantMap values = {{"料號", part.leftJustified(13, u' ')},
                              {"商品名稱", "滑鼠"},
                              {"價格", price},
                              {"數量", quantity},
                              {"訂單號碼", blanks(8)},
                              {"發票號碼", invoice},
                              {"發票種類", "E"},
                              {"交易類別", "M"},
                              {"訂金", "N"},
                              {"信用卡號", blanks(16)},
                              {"統一編號", blanks(8)},
                              {"交易日期", "2003/05/12"},
                              {"回傳資料", "N"},
                              {"沖銷欄", "N"},
                              {"訂單總價", 0},
                              {"沖應收", "N"},
                              {"攤位代號", "2"}};
        // Entries in more replace the defaults of the same column. A key that is no column of the
        // table is silently dropped, since the row below is picked by column name, so a mistyped
        // key leaves the default in force.
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            values[it.key()] = it.value();
        QVariantList row;
        // The INSERT names no columns, so the values must come in the table's own order, while a
        // QVariantMap iterates by key. A column without an entry becomes null, and the 17
        // placeholders must match the number of columns.
        for (const QString &column : schema::table("總合銷售檔").columnNames())
            row << values.value(column);
        merge.exec("INSERT INTO 總合銷售檔 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", row);
    }

    void product(const QString &part, const QString &productNumber)
    {
        store.insert("料號主檔", {part.leftJustified(15, u' '), "滑鼠", "S01", "N", 10, 2, 300, 450, "滑鼠類",
                                  "2003/05/01", productNumber.leftJustified(20, u' ')});
    }

    // Runs the conversion for kDay into the vbsamp folder below the test store. list asks for
    // inv.txt and transfer for inv.mrg, so a test can check that the file it did not ask for is
    // absent.
    ConversionResult convert(const QString &storeCode = "7", bool list = true, bool transfer = true)
    {
        NoProgress progress;
        return convertDay(merge, store.db(), {kDay, storeCode, store.path("vbsamp"), list, transfer}, progress);
    }

    // An unreadable file gives "(missing)" rather than empty bytes, so a test that expects an
    // empty file fails when the file was not written at all.
    QByteArray file(const QString &suffix) const
    {
        QFile f(store.path("vbsamp/20030512inv." + suffix));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    // The lines of inv.mrg, decoded.
    QStringList transferLines() const
    {
        // The terminator of the last line leaves one empty piece after the split, which is
        // dropped. An empty file splits into a single empty piece as well and so ends as an empty
        // list, which taxSplit() relies on for the day without a voucher.
        QStringList lines = big5::decode(file("mrg")).split("\r\n");
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Must stay ahead of merge: it is built first and destroyed last, so the connection is closed
    // before the store goes away.
    test::TestStore store{true};
    Connection merge;
};

// The expected bytes of a file: each line in Big5 with CR LF after it, the last one included.
QByteArray lines(const QStringList &texts)
{
    QByteArray bytes;
    for (const QString &text : texts)
        bytes += big5::encode(text) + "\r\n";
    return bytes;
}

const QString kHeading = "  發票日期  發票種類  發票號碼             含稅價格      攤位代號";

// One item line of inv.mrg with eight fields; the product number is padded to 20, quantity and
// amount to 14 each. leftJustified does not cut, so a text that is too long lengthens the line and
// the comparison fails instead of hiding it.
QString itemLine(const QString &product, const QString &quantity, const QString &amount)
{
    return product.leftJustified(20) + "," + blanks(10) + ",0" + blanks(13) + "," + quantity.leftJustified(14) + ","
           + amount.leftJustified(14) + "," + blanks(12) + "," + blanks(12) + "," + blanks(12);
}

} // namespace

class tst_InvoiceConversion : public QObject {
    Q_OBJECT
private slots:
    void textForms()
    {
        // Months 1 to 9 are their own digit and 10 to 12 become A to C, which keeps the month in a
        // voucher number to one character.
        QCOMPARE(monthCode(1), QString("1"));
        QCOMPARE(monthCode(5), QString("5"));
        QCOMPARE(monthCode(10), QString("A"));
        QCOMPARE(monthCode(12), QString("C"));
        QCOMPARE(rocDate(kDay), QString("920512"));
        // From 2011 on the year has three digits (2011 less 1911 is 100), so the text grows from
        // six to seven characters.
        QCOMPARE(rocDate(QDate(2011, 10, 1)), QString("1001001"));
        QCOMPARE(sequenceText(1), QString("001"));
        QCOMPARE(sequenceText(12), QString("012"));
        // Three digits are a minimum: 1000 is written in full and not cut to 000, which would
        // repeat an earlier number.
        QCOMPARE(sequenceText(1000), QString("1000"));
        // The place of the sign is kept for zero and positive values by a blank, so only a
        // negative value shows a minus there.
        QCOMPARE(signedText(1234), QString(" 1234"));
        QCOMPARE(signedText(0), QString(" 0"));
        QCOMPARE(signedText(-12.5), QString("-12.5"));
    }

    // Ten rows carry eight invoice numbers, of which four are listed. The others drop out through
    // a zero sum, a counter-row, a voided row and another date.
    void invoiceListOfTwoStalls()
    {
        HeadOffice office;
        office.sale("AB00000001", "111", 1000);
        office.sale("AB00000001", "222", 234);
        // The amount is price times quantity, 250 × 2 = 500, where the invoice above adds two
        // lines, 1000 + 234 = 1234.
        office.sale("AB00000002", "111", 250, 2, {{"發票種類", "T"}});
        office.sale("AB00000005", "111", 100);
        office.sale("AB00000005", "111", -100); // price 0: left out
        office.sale("AB00000003", "111", 100, 1, {{"攤位代號", "3"}});
        office.sale("AB00000004", "111", 50, 1, {{"攤位代號", "3"}, {"發票種類", "T"}});
        office.sale("AB00000006", "111", 70, 1, {{"沖銷欄", "C"}});            // counter-row: not an invoice
        office.sale("AB00000007", "111", 70, 1, {{"沖銷欄", "Y"}});            // voided
        office.sale("AB00000008", "111", 70, 1, {{"交易日期", "2003/05/11"}}); // another day
        const ConversionResult result = office.convert("7", true, false);

        QCOMPARE(result.listedInvoices, 4);
        // Prices are aligned on the right: blanks and digits make 17 places in an invoice line (13
        // + 4 for 1234, 15 + 2 for 50) and 53 in a total line (49 + 4, 51 + 2). Stall 2 comes
        // before stall 3.
        QCOMPARE(office.file("txt"),
                 lines({kHeading, "", "  2003/05/12   收銀機  AB00000001" + blanks(13) + " 1234 " + blanks(5) + " 2 ",
                        "合計:" + blanks(49) + " 1234 ",
                        "  2003/05/12   手三聯  AB00000002" + blanks(14) + " 500 " + blanks(5) + " 2 ",
                        "合計:" + blanks(50) + " 500 ",
                        "  2003/05/12   收銀機  AB00000003" + blanks(14) + " 100 " + blanks(5) + " 3 ",
                        "合計:" + blanks(50) + " 100 ",
                        "  2003/05/12   手三聯  AB00000004" + blanks(15) + " 50 " + blanks(5) + " 3 ",
                        "合計:" + blanks(51) + " 50 "}));
        QVERIFY(!QFileInfo::exists(office.store.path("vbsamp/20030512inv.mrg")));
    }

    void eInvoicesAreListedByTheirNameAndBookedAsCashRegisterInvoices()
    {
        HeadOffice office;
        office.product("12345", "P-0002");
        office.sale("AB12345600", "12345", 1050, 1, {{"發票種類", "D"}});
        office.sale("AB00000001", "12345", 105);
        office.convert();
        // 電子發票 has one character more than 收銀機, two bytes in Big5, so two blanks fewer (11 in
        // place of 13 for a price of four digits) keep the price in its column.
        QCOMPARE(office.file("txt"),
                 lines({kHeading, "", "  2003/05/12   電子發票  AB12345600" + blanks(11) + " 1050 " + blanks(5) + " 2 ",
                        "合計:" + blanks(49) + " 1050 ",
                        "  2003/05/12   收銀機  AB00000001" + blanks(14) + " 105 " + blanks(5) + " 2 ",
                        "合計:" + blanks(50) + " 105 "}));
        // Latin-1 maps each byte to one character, which is enough here because the texts searched
        // for are plain ASCII; the Chinese fields come out unreadable but are not looked at.
        const QStringList vouchers = QString::fromLatin1(office.file("mrg")).split(u'\n');
        QCOMPARE(vouchers.filter(",AB12345600,").size(), 1);
        // The same codes that theVoucherOfTheExample() expects for an invoice of kind E, so kind D
        // differs in the list only.
        QVERIFY(vouchers.filter(",AB12345600,").first().contains(",6,0,0,"));
    }

    void aDayWithoutInvoices()
    {
        HeadOffice office;
        const ConversionResult result = office.convert();
        // The list is written even for an empty day, with its heading and a total of 0. The
        // transfer file exists too but holds nothing, not even the "@@" line; were it absent,
        // file() would return "(missing)".
        QCOMPARE(office.file("txt"), lines({kHeading, "", "合計:" + blanks(52) + " 0 "}));
        QCOMPARE(office.file("mrg"), QByteArray());
        QCOMPARE(result.vouchers, 0);
        QVERIFY(result.problems.isEmpty());
    }

    // Two lines of 525 make 1050, which splits into 1000 net and 50 tax, and each item gets 500 of
    // the net.
    void theVoucherOfTheExample()
    {
        HeadOffice office;
        office.product("4712345678901", "P-0001");
        office.product("12345", "P-0002");
        office.sale("AB12345678", "4712345678901", 525);
        office.sale("AB12345678", "12345", 525);
        const ConversionResult result = office.convert("7", false, true);

        QCOMPARE(result.vouchers, 1);
        QCOMPARE(result.itemLines, 2);
        QCOMPARE(result.lastInvoice, QString("AB12345678"));
        // The voucher number is the store code 7, then 92, month code 5, day 12, a digit that is 3
        // for stall 2 and 4 for stall 3, and the sequence 001. The blanks are part of the format,
        // since the file is compared byte for byte.
        const QString header = "5,920512,7925123001," + blanks(10) + ",7333301A,7   ," + blanks(50)
                               + ",0,O   ,  ,電腦轉帳," + blanks(8) + ",A  ," + blanks(8) + ",2,920512,AB12345678,"
                               + "1000" + blanks(10) + ",6,0,0,50" + blanks(12) + "," + blanks(12) + "," + blanks(20)
                               + ",0" + blanks(13) + ",9205";
        QCOMPARE(office.file("mrg"),
                 lines({"@@", header, itemLine("P-0001", "1", "500"), itemLine("P-0002", "1", "500")}));
        QVERIFY(!QFileInfo::exists(office.store.path("vbsamp/20030512inv.txt")));
    }

    // The net is the price divided by 1.05 and rounded to a whole number, and the tax is the rest:
    // 100 / 1.05 = 95.24 gives 95 and 5, while 1 / 1.05 = 0.95 gives 1 and no tax.
    void taxSplit_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("tax");
        QTest::newRow("1050") << 1050.0 << "1000"
                              << "50";
        QTest::newRow("100") << 100.0 << "95"
                             << "5";
        QTest::newRow("1") << 1.0 << "1"
                           << "0";
        // 0.4 / 1.05 rounds to 0, so nothing is left to book. The empty net tells taxSplit() to
        // expect an empty transfer file.
        QTest::newRow("0.4: no voucher") << 0.4 << ""
                                         << "";
        QTest::newRow("a return's day") << -1050.0 << "-1000"
                                        << "-50";
    }

    void taxSplit()
    {
        QFETCH(double, price);
        QFETCH(QString, net);
        QFETCH(QString, tax);
        HeadOffice office;
        office.product("111", "P-1");
        office.sale("AB00000001", "111", price);
        office.convert();
        const QStringList mrg = office.transferLines();
        if (net.isEmpty()) {
            QVERIFY(mrg.isEmpty());
            return;
        }
        const QStringList fields = mrg.value(1).split(u',');
        QCOMPARE(fields.size(), 26);
        QCOMPARE(fields[17], net.leftJustified(14));
        QCOMPARE(fields[21], tax.leftJustified(14));
        QCOMPARE(mrg.value(2).split(u',').value(4), net.leftJustified(14)); // the one item takes the whole net
    }

    // The sequence counts within one stall and starts again at 001 for the next. The order's
    // invoice sits between the two groups to show that it leaves no gap and is not reported as
    // transferred.
    void voucherSequencesOfTwoStalls()
    {
        HeadOffice office;
        office.product("111", "P-1");
        for (const QString &invoice : {"AB00000001", "AB00000002", "AB00000003"})
            office.sale(invoice, "111", 100);
        // A customer order's invoice is not transferred and takes no number.
        office.sale("AB00000004", "111", 100, 1, {{"訂單號碼", "00001234"}, {"訂金", "Y"}});
        for (const QString &invoice : {"AB00000011", "AB00000012"})
            office.sale(invoice, "111", 100, 1, {{"攤位代號", "3"}});
        const ConversionResult result = office.convert("A01");

        QStringList numbers;
        // Only voucher lines begin with "5,"; the item lines here begin with the product number
        // P-1 and the separators with "@@". The third field is the voucher number.
        for (const QString &line : office.transferLines())
            if (line.startsWith("5,"))
                numbers << line.split(u',')[2];
        QCOMPARE(numbers,
                 (QStringList{"A01925123001", "A01925123002", "A01925123003", "A01925124001", "A01925124002"}));
        // The last invoice in the order of the transfer, which is the last one of stall 3.
        QCOMPARE(result.lastInvoice, QString("AB00000012"));
        // The store code field is four characters wide, so A01 gets one blank.
        QCOMPARE(office.transferLines().value(1).split(u',').value(5), QString("A01 "));
    }

    // Each item's net is rounded by itself, and the last item takes whatever is left of the
    // voucher's net, so the items add up exactly. The first voucher has 315 + 210 = 525, net 500:
    // 315 / 1.05 = 300 leaves 200.
    void itemLinesAddUpToTheirVoucher()
    {
        HeadOffice office;
        office.product("111", "P-1");
        office.product("222", "P-2");
        // Three of 105 and one of 210: net 500; the first line's amount is 300, not the unit's 100.
        office.sale("AB00000001", "111", 105, 3);
        office.sale("AB00000001", "222", 210, 1);
        // Three of 100 and the order's deposit line last: net 286, the last item takes 286 - 190.
        office.sale("AB00000002", "111", 100);
        office.sale("AB00000002", "111", 100);
        office.sale("AB00000002", "222", 100);
        // Were the deposit line counted, both the net and the choice of the last item would be
        // wrong. Without it 300 / 1.05 = 285.7 gives 286, each 100 gives 95, and the third item
        // gets 96.
        office.sale("AB00000002", "N", 1000, 1, {{"訂單號碼", "00001234"}, {"訂金", "Y"}, {"訂單總價", 5000}});
        office.convert();

        const QStringList mrg = office.transferLines();
        // Each voucher brings its own "@@" and header: 2 + 2 items and 2 + 3 items make nine
        // lines, so the second voucher's items start at index 6.
        QCOMPARE(mrg.size(), 9);
        QCOMPARE(mrg[2], itemLine("P-1", "3", "300"));
        QCOMPARE(mrg[3], itemLine("P-2", "1", "200"));
        QCOMPARE(mrg[6], itemLine("P-1", "1", "95"));
        QCOMPARE(mrg[7], itemLine("P-1", "1", "95"));
        QCOMPARE(mrg[8], itemLine("P-2", "1", "96"));
    }

    // The limits are the widths themselves: a check of ">=" in place of ">" refuses these.
    void valuesThatFillTheirFieldExactlyAreTransferred()
    {
        HeadOffice office;
        // 20 characters fill the product number and the four of A012 fill the store code, so
        // neither field has a blank left. The refusal test goes one character beyond both limits.
        const QString product(20, u'P');
        office.product("111", product);
        office.sale("AB00000001", "111", 105);
        const ConversionResult result = office.convert("A012");
        QVERIFY2(result.problems.isEmpty(), qPrintable(result.problems.join('\n')));
        const QStringList mrg = office.transferLines();
        QCOMPARE(mrg.size(), 3);
        QCOMPARE(mrg[1].split(u',').value(5), QString("A012"));
        QCOMPARE(mrg[2], itemLine(product, "1", "100"));
    }

    // All problems of a run are collected, the store code first and then the invoices in order, so
    // the user sees them together. The good lines, 111 and invoice AB00000003, do not cause a
    // partial file.
    void aTransferThatCannotBeFinishedIsNotWritten()
    {
        HeadOffice office;
        office.product("111", "P-1");
        office.product("222", QString(21, u'X'));
        QVERIFY(QDir().mkpath(office.store.path("vbsamp")));
        {
            // The block ends before the conversion runs, so the destructor has closed the file and
            // its content is on disk by then.
            QFile earlier(office.store.path("vbsamp/20030512inv.mrg"));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("an earlier transfer");
        }
        office.sale("AB00000001", "999", 100);
        office.sale("AB00000001", "111", 100);
        office.sale("AB00000002", "222", 100);
        office.sale("AB00000003", "111", 100);
        const ConversionResult result = office.convert("12345");

        QCOMPARE(result.problems,
                 (QStringList{"門市代號「12345」超過 4 個字", "發票 AB00000001：料號 999 不在料號主檔",
                              "發票 AB00000002：料號 222 的產品編號「" + QString(21, u'X') + "」超過 20 個字"}));
        QVERIFY(result.transferPath.isEmpty());
        QCOMPARE(office.file("mrg"), QByteArray("an earlier transfer"));
        // Hidden files are listed too, so a temporary file left behind by the abandoned transfer
        // would show up here.
        QCOMPARE(QDir(office.store.path("vbsamp")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"20030512inv.mrg", "20030512inv.txt"}));
        QVERIFY(!result.listPath.isEmpty()); // the list is written whole all the same

        // The box names the count and shows problems in its prompt, while the detail holds the
        // full list, one problem to a line.
        const Message box = conversionProblemsMessage(result);
        QVERIFY2(box.prompt.contains("轉MRG檔沒有寫出，有 3 個問題") && box.prompt.contains("料號 999 不在料號主檔"),
                 qPrintable(box.prompt));
        QCOMPARE(box.detail, result.problems.join(u'\n'));
    }
};

// Supplies main() with a core application and no GUI, so the test runs without a display. The moc
// file included below belongs to the Q_OBJECT class that is declared in this source file.
QTEST_GUILESS_MAIN(tst_InvoiceConversion)
#include "tst_InvoiceConversion.moc"
