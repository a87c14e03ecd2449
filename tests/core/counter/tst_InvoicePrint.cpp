/*
 * Compares the bytes of printed invoices with hand-built Big5 text, then checks the same printout
 * on its way from a database table to a printer file. Expected collects the wanted bytes, and its
 * calls return the same object, so a whole form reads as one chain. Tests of invoiceBytes() pass
 * the lines in and get the number of forms through an out parameter, while printInvoice() reads
 * its lines from 重印檔 and returns that number. twoRowCashInvoice() serves both groups, which ties
 * the file output to the in-memory output. Refusals are expected as NaloError and told apart by
 * their number.
 */
#include "TestStore.h"
#include "counter/InvoicePrint.h"
#include "shared/Amounts.h"
#include "shared/Big5.h"
#include "shared/NaloError.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::counter;

namespace {

QString sp(int n)
{
    return QString(n, u' ');
}

// The expected printout, line by line, in Big5 with CR LF.
class Expected {
public:
    // Without an argument this adds a bare CR LF, which is how empty() makes its blank lines. The
    // text is encoded first, so a Chinese character counts as two bytes while a blank from sp()
    // stays one.
    Expected &line(const QString &text = QString())
    {
        bytes += big5::encode(text) + "\r\n";
        return *this;
    }
    Expected &empty(int count)
    {
        for (int i = 0; i < count; ++i)
            line();
        return *this;
    }
    // The sample store's heading; tax and card as they must appear, order line only when given.
    Expected &heading(const QString &tax = QString(), const QString &card = QString(),
                      const QString &orderLine = QString())
    {
        line("測試門市");
        line("地址: 台北市信義區松仁路1號");
        line("電話: 02-2345-6789 #12345675");
        line("   2024/03/15");
        // The tax and card lines are written even when their text is empty, leaving just the
        // indent. That keeps the heading at seven lines whenever no order line is given.
        line("     " + tax);
        line("       " + card);
        line();
        // The order line makes the heading one line longer, and the blanks below the rows make up
        // for it: a one-row deposit is followed by 12 blank lines, a one-row sale by 13.
        if (!orderLine.isEmpty())
            line(orderLine);
        return *this;
    }
    Expected &titles() { return line("料號        單價   數量    小計"); }
    Expected &formFeed()
    {
        bytes += QByteArray("\x0c\r\n");
        return *this;
    }
    Expected &close()
    {
        // The last form ends with ESC p ahead of the form feed, while formFeed() between two forms
        // leaves ESC p out. Both append raw bytes, since control codes do not go through the Big5
        // encoder.
        bytes += QByteArray("\x1b"
                            "p"
                            "\x0c\r\n");
        return *this;
    }
    // The chains start from a temporary Expected, so this member has to be copied out within the
    // same statement. A reference kept to the chain's result would dangle.
    QByteArray bytes;
};

// Tax number, card number, order and deposit fields keep their defaults. The tests rely on these
// meaning a cash sale without either number.
PrintInput sampleInput()
{
    PrintInput input;
    input.store = test::TestStore::sampleProfile();
    input.dateText = "2024/03/15";
    return input;
}

// The fields are part number, quantity, price and subtotal. The subtotals add up to 1500, the
// total used in the expected forms.
const QList<PrintLine> kTwoRows = {{"12345", 2, 150, 300}, {"4712345678901", 1, 1200, 1200}};

// The two-row sale without tax number, paid in cash.
QByteArray twoRowCashInvoice()
{
    // Each number stands between two blanks of its own, behind padding that shrinks as it gains
    // digits: 10 less the digits for the price, 3 for the quantity, 7 for the subtotal and 21 for
    // the cash total. So 150 follows seven blanks and 1200 follows six, whatever the length of the
    // part number. The empty(2) stands where net amount and tax would be printed.
    return Expected()
        .heading()
        .titles()
        .line("12345" + sp(7) + " 150 " + sp(2) + " 2 " + sp(4) + " 300 ")
        .line("4712345678901" + sp(6) + " 1200 " + sp(2) + " 1 " + sp(3) + " 1200 ")
        .empty(12)
        .empty(2)
        .line("   現金" + sp(17) + " 1500 ")
        .close()
        .bytes;
}

int openDescriptors()
{
    // Listing the folder takes a descriptor of its own, which is counted on every call and so
    // cancels out when two counts are compared. QDir::System is needed to include entries that
    // lead to sockets, pipes or devices.
    return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row.
class tst_InvoicePrint : public QObject {
    Q_OBJECT
private slots:
    void twoRowSale_data()
    {
        QTest::addColumn<QString>("taxNumber");
        QTest::addColumn<QString>("cardNumber");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("cash, no tax number") << ""
                                             << "" << twoRowCashInvoice();
        // The 16-digit card number shows its last four digits behind 12 asterisks. With a tax
        // number, the total of 1500 is split into 1429 and 71 on the two lines that otherwise stay
        // blank, and the card total has 15 blanks before it instead of 17.
        QTest::newRow("card with tax number")
            << "12345678"
            << "4311222233334444"
            << Expected()
                   .heading("12345678", "************4444")
                   .titles()
                   .line("12345" + sp(7) + " 150 " + sp(2) + " 2 " + sp(4) + " 300 ")
                   .line("4712345678901" + sp(6) + " 1200 " + sp(2) + " 1 " + sp(3) + " 1200 ")
                   .empty(12)
                   .line(sp(24) + " 1429 ")
                   .line(sp(26) + " 71 ")
                   .line("   信用卡" + sp(15) + " 1500 ")
                   .close()
                   .bytes;
        // A card number without a tax number: k is 4, not 6.
        QTest::newRow("card, no tax number")
            << ""
            << "37123456789"
            << Expected()
                   .heading("", "*******6789")
                   .titles()
                   .line("12345" + sp(7) + " 150 " + sp(2) + " 2 " + sp(4) + " 300 ")
                   .line("4712345678901" + sp(6) + " 1200 " + sp(2) + " 1 " + sp(3) + " 1200 ")
                   .empty(14)
                   .line("   信用卡" + sp(17) + " 1500 ")
                   .close()
                   .bytes;
    }

    void twoRowSale()
    {
        QFETCH(QString, taxNumber);
        QFETCH(QString, cardNumber);
        QFETCH(QByteArray, expected);
        PrintInput input = sampleInput();
        input.taxNumber = taxNumber;
        input.cardNumber = cardNumber;
        // A count that no printout can have, so the comparison with 1 fails if the call leaves the
        // variable untouched.
        int forms = -1;
        QCOMPARE(invoiceBytes(input, kTwoRows, forms), expected);
        QCOMPARE(forms, 1);
    }

    void pageBreaks_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("forms");
        QTest::newRow("11 rows") << 11 << 1;
        // A form holds 12 rows, and the break comes as soon as the twelfth is printed. An invoice
        // of exactly 12 rows therefore gets a second form without any rows, which carries the
        // total.
        QTest::newRow("12 rows") << 12 << 2;
        QTest::newRow("13 rows") << 13 << 2;
    }

    // Rows of 100 x 1; the last row's 小計 is 150, so the closing row shows whether it takes up the rest.
    void pageBreaks()
    {
        QFETCH(int, rows);
        QFETCH(int, forms);
        QList<PrintLine> lines;
        for (int i = 1; i < rows; ++i)
            lines << PrintLine{"12345", 1, 100, 100};
        lines << PrintLine{"67890", 1, 100, 150};

        const QString ordinary = "12345" + sp(7) + " 100 " + sp(2) + " 1 " + sp(4) + " 100 ";
        // The closing row prints what is left of the total, with the price worked out from it: for
        // 11 rows, 1150 less ten times 100 gives 150, not the line's own price of 100.
        const QString closing = "67890" + sp(7) + " 150 " + sp(2) + " 1 " + sp(4) + " 150 ";
        // On a second form the last row prints its own price times quantity, so it shows 100
        // although its subtotal is 150.
        const QString ownPrice = "67890" + sp(7) + " 100 " + sp(2) + " 1 " + sp(4) + " 100 ";
        Expected expected;
        expected.heading().titles();
        // This writes the rows before the last one on the first form, at most 11 of them. The
        // twelfth is added in the branches below, because it is the closing row for 12 rows but an
        // ordinary one for 13.
        for (int i = 1; i < qMin(rows, 12); ++i)
            expected.line(ordinary);
        if (rows == 11) {
            expected.line(closing).empty(3);
        } else if (rows == 12) {
            // The second form repeats the heading but not the column titles. Rows and blanks
            // together still make 14 lines, here 0 and 14, in the next branch 1 and 13.
            expected.line(closing).formFeed().heading().empty(14);
        } else {
            expected.line(ordinary).formFeed().heading().line(ownPrice).empty(13);
        }
        // The total is the sum of the subtotals and does not depend on what the last row printed:
        // 1150, 1250 and 1350 for the three cases.
        const QString total = QString::number(100 * (rows - 1) + 150);
        expected.empty(2).line("   現金" + sp(17) + " " + total + " ").close();

        int printed = 0;
        QCOMPARE(invoiceBytes(sampleInput(), lines, printed), expected.bytes);
        QCOMPARE(printed, forms);
    }

    void closingRowTakesUpTheTotal()
    {
        int forms = 0;
        const QByteArray expected = Expected()
                                        .heading()
                                        .titles()
                                        .line("12345" + sp(7) + " 500 " + sp(2) + " 2 " + sp(3) + " 1000 ")
                                        .empty(13)
                                        .empty(2)
                                        .line("   現金" + sp(17) + " 1000 ")
                                        .close()
                                        .bytes;
        // The price of 450 does not fit the subtotal of 1000 for two pieces. The printed price is
        // 1000 / 2 = 500, so that price times quantity agrees with the total.
        QCOMPARE(invoiceBytes(sampleInput(), {{"12345", 2, 450, 1000}}, forms), expected);
    }

    void settlementInvoice()
    {
        PrintInput input = sampleInput();
        input.settlement = true;
        input.orderNumber = "O0000001";
        input.orderDeposit = 500;
        // The three lines are merged into one row with quantity 1 and their sum, 100 + 400 + 1200
        // = 1700. The deposit of 500 appears in the order line and is not taken off the total.
        const QList<PrintLine> lines = {
            {"12345", 1, 100, 100}, {"67890", 2, 200, 400}, {"4712345678901", 1, 1200, 1200}};
        const QByteArray expected = Expected()
                                        .heading("", "", "訂單號碼: O0000001( 500 )")
                                        .titles()
                                        .line("電腦週邊一批" + sp(8) + "1" + sp(3) + " 1700 ")
                                        .empty(9)
                                        .empty(2)
                                        .line("   現金" + sp(17) + " 1700 ")
                                        .close()
                                        .bytes;
        int forms = 0;
        QCOMPARE(invoiceBytes(input, lines, forms), expected);
        QCOMPARE(forms, 1);
    }

    void depositInvoice()
    {
        PrintInput input = sampleInput();
        input.deposit = true;
        input.orderNumber = "O0000001";
        input.depositText = "1000";
        input.taxNumber = "12345678";
        input.cardNumber = "4311222233334444";
        // The amount comes from depositText, and the order line shows 0 because orderDeposit was
        // not set. Here 1000 splits into 952 and 48. The tax has one blank less before it than in
        // a sale, 25 for two digits where a sale has 26.
        const QByteArray expected = Expected()
                                        .heading("12345678", "************4444", "訂單號碼: O0000001( 0 )")
                                        .titles()
                                        .line("訂金" + sp(17) + "1" + sp(4) + " 1000 ")
                                        .empty(12)
                                        .line(sp(25) + " 952 ")
                                        .line(sp(25) + " 48 ")
                                        .line("刷卡" + sp(22) + " 1000 ")
                                        .close()
                                        .bytes;
        int forms = 0;
        // The lines of 重印檔 play no part in a deposit invoice.
        QCOMPARE(invoiceBytes(input, kTwoRows, forms), expected);
        QCOMPARE(forms, 1);
    }

    void depositInCashWithoutTaxNumber()
    {
        PrintInput input = sampleInput();
        input.deposit = true;
        input.orderNumber = "O0000001";
        input.depositText = "500";
        const QByteArray expected = Expected()
                                        .heading("", "", "訂單號碼: O0000001( 0 )")
                                        .titles()
                                        .line("訂金" + sp(17) + "1" + sp(5) + " 500 ")
                                        .empty(14)
                                        .line("現金" + sp(23) + " 500 ")
                                        .close()
                                        .bytes;
        int forms = 0;
        QCOMPARE(invoiceBytes(input, {}, forms), expected);
    }

    void negativeBlankCountsWriteNoBlanks()
    {
        // Quantity 1000 has four digits in a padding of 3 less the digits, and the subtotal
        // 12345678 has eight in one of 7 less the digits. Both counts come to -1 and must print as
        // no padding, which pushes the rest of the row to the right.
        const QList<PrintLine> lines = {{"12345", 1000, 5, 5000}, {"67890", 1, 12345678, 12345678}};
        const QByteArray expected = Expected()
                                        .heading()
                                        .titles()
                                        .line("12345" + sp(9) + " 5 " + " 1000 " + sp(3) + " 5000 ")
                                        .line("67890" + sp(2) + " 12345678 " + sp(2) + " 1 " + " 12345678 ")
                                        .empty(12)
                                        .empty(2)
                                        .line("   現金" + sp(13) + " 12350678 ")
                                        .close()
                                        .bytes;
        int forms = 0;
        QCOMPARE(invoiceBytes(sampleInput(), lines, forms), expected);
    }

    void negativeAmountsCarryTheirSign()
    {
        // A price with a fraction is printed rounded, halves to even.
        const QList<PrintLine> lines = {{"12345", 1, 100.5, 100}, {"67890", 1, -50, -50}};
        // A minus sign takes the place of the leading blank and counts as a digit for the padding,
        // so -50 is padded like 150. The total is 100 - 50 = 50.
        const QByteArray expected = Expected()
                                        .heading()
                                        .titles()
                                        .line("12345" + sp(7) + " 100 " + sp(2) + " 1 " + sp(4) + " 100 ")
                                        .line("67890" + sp(7) + "-50 " + sp(2) + " 1 " + sp(4) + "-50 ")
                                        .empty(12)
                                        .empty(2)
                                        .line("   現金" + sp(19) + " 50 ")
                                        .close()
                                        .bytes;
        int forms = 0;
        QCOMPARE(invoiceBytes(sampleInput(), lines, forms), expected);
    }

    void noLinesIsRefused()
    {
        // The starting value differs from 0, so the last comparison shows that the count is reset
        // before the exception leaves the call.
        int forms = 7;
        try {
            invoiceBytes(sampleInput(), {}, forms);
            QFAIL("an invoice without lines was printed");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::InvalidArgument);
        }
        QCOMPARE(forms, 0);
    }

    void netAndTax_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("net");
        QTest::addColumn<int>("tax");
        // The rows agree with net = amount / 1.05, rounded, and tax as the remainder, so the two
        // parts add up to the amount. For 10, 9.52 rounds to 10 and no tax is left.
        QTest::newRow("1050") << 1050.0 << 1000 << 50;
        QTest::newRow("1000") << 1000.0 << 952 << 48;
        QTest::newRow("100") << 100.0 << 95 << 5;
        QTest::newRow("10") << 10.0 << 10 << 0;
        QTest::newRow("1500") << 1500.0 << 1429 << 71;
        QTest::newRow("0") << 0.0 << 0 << 0;
        QTest::newRow("-1050") << -1050.0 << -1000 << -50;
    }

    void netAndTax()
    {
        QFETCH(double, amount);
        QFETCH(int, net);
        QFETCH(int, tax);
        QCOMPARE(netAmount(amount), net);
        QCOMPARE(taxAmount(amount), tax);
    }

    void printsTheReprintCopyToAFile()
    {
        test::TestStore store;
        store.insert("重印檔", {"12345", "滑鼠", 2, 150, 300});
        store.insert("重印檔", {"4712345678901", "鍵盤", 1, 1200, 1200});
        const QString printer = store.path("lpt1.prn");
        {
            // The inner block closes this file before printInvoice() opens the same path.
            QFile old(printer); // an earlier printout is replaced, not appended to
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old printout");
        }

        QCOMPARE(printInvoice(store.db(), sampleInput(), printer), 1);

        QFile file(printer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), twoRowCashInvoice());
    }

    void anEmptyCopyPrintsNothing()
    {
        test::TestStore store;
        const QString printer = store.path("lpt1.prn");
        try {
            printInvoice(store.db(), sampleInput(), printer);
            QFAIL("an empty reprint copy was printed");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::InvalidArgument);
        }
        // QFileInfo gives size 0 for a missing file as well as for an empty one, so the test holds
        // whether or not the printer was opened before the refusal.
        QCOMPARE(QFileInfo(printer).size(), 0);
    }

    void anUnopenablePrinterFails()
    {
        test::TestStore store;
        // With a line to print, the refusal of an empty copy cannot come ahead of the failure to
        // open the path.
        store.insert("重印檔", {"12345", "滑鼠", 2, 150, 300});
        try {
            printInvoice(store.db(), sampleInput(), store.path("no/such/folder/lpt1"));
            QFAIL("printed to a folder that does not exist");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::PathFileAccess);
        }
    }

    void aRefusingPrinterIsClosed()
    {
        // /dev/full can be opened but refuses written data for lack of space, so this reaches the
        // failure after opening. Systems without it or without /proc skip the test.
        if (!QFileInfo("/dev/full").isWritable() || !QDir("/proc/self/fd").exists())
            QSKIP("needs /dev/full and /proc");
        test::TestStore store;
        store.insert("重印檔", {"12345", "滑鼠", 2, 150, 300});
        store.db(); // the window's connection is open before the printout
        const int before = openDescriptors();
        try {
            printInvoice(store.db(), sampleInput(), "/dev/full");
            QFAIL("a full device took the invoice");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::PathFileAccess);
        }
        // An equal count means that the printer was closed on the way out through the exception.
        QCOMPARE(openDescriptors(), before);
    }
};

// Runs the slots without a GUI application. The moc output has to be included at the end because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_InvoicePrint)
#include "tst_InvoicePrint.moc"
