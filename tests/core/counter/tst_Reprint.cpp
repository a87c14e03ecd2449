/*
 * Tests the steps of reprinting a spoiled invoice: checking the counter screen, asking the
 * questions, finding out whether there is anything to print, and moving the sale to the next
 * invoice number. Two tables matter here. 銷售主檔 holds the sales with their invoice numbers and is
 * what renumberInvoice() changes, while 重印檔 holds the lines that get printed. Tests of renumbering
 * take a text snapshot of all sales and compare it afterwards, so a change to a neighbouring sale
 * shows up too. The last test runs checkout, printing, renumbering and printing again in that
 * order.
 */
#include "TestStore.h"
#include "counter/Checkout.h"
#include "counter/InvoicePrint.h"
#include "counter/Reprint.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::counter;

// Allows a CounterScreen to be a column of a test table. The macro has to stand outside any
// namespace and name the type in full.
Q_DECLARE_METATYPE(nalo::counter::CounterScreen)

namespace {

// The screen as it stands before a reprint of a cash sale: the next form is AB00001231.
CounterScreen nextForm()
{
    // The other fields keep their defaults, which stand for a cash sale without an order. Tests
    // turn this into other cases by changing single fields.
    CounterScreen s;
    s.prefix = "AB";
    s.serial = "00001231";
    return s;
}

QList<QStringList> saleTexts(const test::TestStore &store)
{
    return store.texts("銷售主檔");
}

// Column of 發票號碼 in 銷售主檔 rows.
constexpr int kInvoiceColumn = 5;

// The spoiled invoice AB00001230 (two identical lines and one other), with its neighbours.
void spoiledInvoiceAmongOthers(const test::TestStore &store)
{
    // AB00001231 is left free as the number to move to, while AB00001232 is taken and serves as
    // the target that must be refused.
    store.insertSale({{"料號", "12345"}, {"發票號碼", "AB00001229"}});
    store.insertSale({{"料號", "12345"}, {"數量", 2}, {"價格", 150}, {"發票號碼", "AB00001230"}});
    store.insertSale({{"料號", "12345"}, {"數量", 2}, {"價格", 150}, {"發票號碼", "AB00001230"}});
    store.insertSale({{"料號", "4712345678901"}, {"價格", 1200}, {"發票號碼", "AB00001230"}});
    store.insertSale({{"料號", "99999"}, {"發票號碼", "AB00001232"}});
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same result as an empty one. Two missing printouts
    // would compare equal, so a caller has to check that the bytes it compares with are not empty.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class tst_Reprint : public QObject {
    Q_OBJECT
private slots:
    // The date is fixed before the first test, so the text from today::shortText() does not depend
    // on the day the tests run.
    void initTestCase() { today::set(QDate(2024, 3, 15)); }
    void cleanupTestCase() { today::set(QDate()); }

    // Each refusing screen also fails every later check, so the row shows which check comes first.
    void checks_data()
    {
        QTest::addColumn<CounterScreen>("screen");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("focus");

        // The number AB00001231 is valid here, but the deposit has no order number, the card
        // payment no card number, and the amount is missing. The rows below show the order of the
        // checks: empty number, wrong length, order number, card number, deposit amount.
        CounterScreen failsAllLater = nextForm();
        failsAllLater.mode = OrderMode::Deposit;
        failsAllLater.payment = Payment::Card;

        CounterScreen s = failsAllLater;
        s.prefix.clear();
        QTest::newRow("letters empty") << s << "     發票號碼沒輸入   "
                                       << "資料不齊全" << int(InvoicePrefix);
        // Each copy starts again from the screen that fails everything. Here only the digits are
        // missing, yet the focus goes to the letters, the first field of the number.
        s = failsAllLater;
        s.serial.clear();
        s.prefix = "A"; // empty beats wrong length
        QTest::newRow("digits empty") << s << "     發票號碼沒輸入   "
                                      << "資料不齊全" << int(InvoicePrefix);
        // A wrong length sends the focus to the digits, even when it is the letters that are too
        // long.
        s = failsAllLater;
        s.prefix = "ABC";
        QTest::newRow("three letters") << s << "  發票號碼錯誤,號碼長度應該是兩碼英文加八碼數字 "
                                       << "發票號碼錯誤" << int(InvoiceSerial);
        s = failsAllLater;
        s.serial = "0000123";
        QTest::newRow("seven digits") << s << "  發票號碼錯誤,號碼長度應該是兩碼英文加八碼數字 "
                                      << "發票號碼錯誤" << int(InvoiceSerial);
        QTest::newRow("deposit without order") << failsAllLater << "  請輸入訂單號碼 "
                                               << "錯誤" << int(OrderNumber);
        s = failsAllLater;
        s.orderNumber = "O0000001";
        QTest::newRow("card without number") << s << "  請輸入信用卡號碼 "
                                             << "錯誤" << int(CardNumber);
        // This continues from the previous row instead of starting again: the order number is
        // still filled in, so only the amount is left to refuse.
        s.cardNumber = "4311222233334444";
        QTest::newRow("deposit without amount") << s << "          請輸入訂金金額      "
                                                << "資料錯誤" << int(NoField);
    }

    void checks()
    {
        QFETCH(CounterScreen, screen);
        QFETCH(QString, prompt);
        QFETCH(QString, title);
        QFETCH(int, focus);
        const std::optional<Refusal> refusal = checkReprint(screen);
        // QVERIFY leaves the function when it fails, so the lines below do not read an empty
        // optional.
        QVERIFY(refusal);
        QCOMPARE(refusal->message.prompt, prompt);
        QCOMPARE(refusal->message.title, title);
        QCOMPARE(refusal->message.icon, BoxIcon::Stop);
        QCOMPARE(refusal->message.buttons, BoxButtons::Ok);
        QCOMPARE(refusal->focus, focus);
    }

    // What checkout refuses but the reprint lets through.
    void passes_data()
    {
        QTest::addColumn<CounterScreen>("screen");
        QTest::newRow("cash sale") << nextForm();
        // The reprint asks for an order number in deposit mode but not in settlement mode, and the
        // kind of invoice does not make it ask for a tax number.
        CounterScreen s = nextForm();
        s.mode = OrderMode::Settlement;
        QTest::newRow("settlement without order number") << s;
        s = nextForm();
        s.kind = InvoiceKind::ThreePart;
        QTest::newRow("three-part without tax number") << s;
        s = nextForm();
        s.mode = OrderMode::Deposit;
        s.orderNumber = "O0000001";
        // In deposit mode the price field holds the deposit amount. Without it this screen would
        // be refused like the last row of checks_data().
        s.priceText = "500";
        s.payment = Payment::Card;
        s.cardNumber = "4311222233334444";
        QTest::newRow("deposit by card, everything filled") << s;
    }

    void passes()
    {
        QFETCH(CounterScreen, screen);
        const std::optional<Refusal> refusal = checkReprint(screen);
        // The message may be evaluated even when the check passes, and then there is no refusal to
        // read a prompt from, hence the conditional.
        QVERIFY2(!refusal, qPrintable(refusal ? refusal->message.prompt : QString()));
    }

    void questionsAndInputBox()
    {
        const Message warning = reprintWarningQuestion();
        // The blanks around the prompts are part of the compared text, so trimming them fails the
        // test.
        QCOMPARE(warning.prompt, QStringLiteral("     重印發票不可更改原發票之任何資料       "));
        const Message goOn = reprintGoOnQuestion();
        QCOMPARE(goOn.prompt, QStringLiteral("     要繼續執行請按確定           "));
        for (const Message &question : {warning, goOn}) {
            QCOMPARE(question.title, QStringLiteral("繼續?"));
            QCOMPARE(question.icon, BoxIcon::Question);
            QCOMPARE(question.buttons, BoxButtons::YesNo);
        }
        QCOMPARE(kReprintNumberPrompt, QStringLiteral("請輸入要重印的發票號碼"));
        QCOMPARE(kReprintNumberTitle, QStringLiteral("資料輸入"));
    }

    void nothingToPrint()
    {
        test::TestStore store;
        // 銷售主檔 rows do not count: only the reprint copy is printed.
        store.insertSale({{"發票號碼", "AB00001230"}});
        QVERIFY(reprintCopyEmpty(store.db()));
        store.insert("重印檔", {"12345", "滑鼠", 2, 150, 300});
        QVERIFY(!reprintCopyEmpty(store.db()));

        const Message message = nothingToPrintMessage();
        QCOMPARE(message.prompt, QStringLiteral("  並無資料可供列印 "));
        QCOMPARE(message.title, QStringLiteral("錯誤"));
        QCOMPARE(message.icon, BoxIcon::Stop);
        QCOMPARE(message.buttons, BoxButtons::Ok);
    }

    void renumberMovesEveryRowOfTheOldNumberOnly()
    {
        test::TestStore store;
        spoiledInvoiceAmongOthers(store);
        // The expected rows come from the snapshot, with the invoice number replaced in memory.
        // Comparing whole rows proves that no other column and no neighbouring invoice was
        // touched.
        QList<QStringList> expected = saleTexts(store);
        for (QStringList &row : expected)
            if (row[kInvoiceColumn] == "AB00001230")
                row[kInvoiceColumn] = "AB00001231";

        renumberInvoice(store.db(), "AB00001230", "AB00001231");

        QCOMPARE(saleTexts(store), expected);
        QVERIFY(store.rows("銷售主檔", "發票號碼 = 'AB00001230'").isEmpty());
        // Two of the three rows are identical, so both of them have to be moved along with the
        // third.
        QCOMPARE(store.rows("銷售主檔", "發票號碼 = 'AB00001231'").size(), 3);
    }

    void renumberOfANumberNoRowCarries()
    {
        test::TestStore store;
        spoiledInvoiceAmongOthers(store);
        const QList<QStringList> before = saleTexts(store);
        // The target AB00001231 is free, so the refusal can only be about the old number. It is
        // returned as a message, not thrown, and nothing is written.
        const std::optional<Message> refusal = renumberInvoice(store.db(), "AB00001233", "AB00001231");
        QVERIFY(refusal);
        QCOMPARE(refusal->prompt, QStringLiteral("  沒有一筆銷售資料的發票號碼是 AB00001233,發票沒有重印 "));
        QCOMPARE(refusal->icon, BoxIcon::Stop);
        QCOMPARE(saleTexts(store), before);
    }

    void renumberOntoANumberAnotherSaleCarriesIsRefused()
    {
        test::TestStore store;
        spoiledInvoiceAmongOthers(store);
        const QList<QStringList> before = saleTexts(store);
        // Going on would put the rows of two sales under one invoice number, and they could not be
        // told apart by it afterwards.
        const std::optional<Message> refusal = renumberInvoice(store.db(), "AB00001230", "AB00001232");
        QVERIFY(refusal);
        QCOMPARE(refusal->title, QString("發票號碼重複"));
        QCOMPARE(saleTexts(store), before);
        // Onto its own number (the invoice whose printout failed) it goes on.
        QVERIFY(!renumberInvoice(store.db(), "AB00001230", "AB00001230"));
    }

    // A row that cannot be written leaves the whole invoice under its old number.
    void renumberIsAllOrNothing()
    {
        test::TestStore store;
        spoiledInvoiceAmongOthers(store);
        // The trigger refuses the row that was inserted last of the three. The two before it can
        // already have been changed by then, so a partial update would show up in the snapshot.
        store.exec("CREATE TRIGGER refuse_keyboard BEFORE UPDATE ON 銷售主檔 WHEN OLD.料號 = '4712345678901' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const QList<QStringList> before = saleTexts(store);
        try {
            renumberInvoice(store.db(), "AB00001230", "AB00001231");
            QFAIL("a refused row went unnoticed");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::Database);
        }
        QCOMPARE(saleTexts(store), before);
        // No transaction is left open on the file.
        store.exec("DROP TRIGGER refuse_keyboard");
        // With the trigger gone, the same call has to succeed on the same connection and move all
        // three rows.
        renumberInvoice(store.db(), "AB00001230", "AB00001231");
        QCOMPARE(store.rows("銷售主檔", "發票號碼 = 'AB00001231'").size(), 3);
    }

    // Checkout of AB00001230, a spoiled form, the reprint on AB00001231: the same invoice comes out.
    void reprintPrintsTheOriginalSale()
    {
        test::TestStore store;
        store.insert("臨時銷售檔", {"12345", "滑鼠", 2, 150, 300});
        store.insert("臨時銷售檔", {"12345", "滑鼠", 2, 150, 300});
        store.insert("臨時銷售檔", {"4712345678901", "鍵盤", 1, 1200, 1200});
        CounterScreen sale = nextForm();
        sale.serial = "00001230";
        SaleRow saleRow;
        // Checkout has to fill 重印檔 from the lines in 臨時銷售檔, since this test puts nothing there
        // itself and both printouts below read from it.
        QCOMPARE(storeSale(store.db(), sale, store.profile(), saleRow).outcome, CheckoutOutcome::Stored);

        PrintInput input;
        input.store = store.profile();
        input.dateText = today::shortText();
        const QString printer = store.path("lpt1.prn");
        QCOMPARE(printInvoice(store.db(), input, printer), 1);
        const QByteArray original = fileBytes(printer);
        // Guards the comparison at the end, which two empty results would also pass.
        QVERIFY(!original.isEmpty());

        QVERIFY(checkReprint(nextForm()) == std::nullopt);
        QVERIFY(!reprintCopyEmpty(store.db()));
        renumberInvoice(store.db(), "AB00001230", nextForm().invoiceNumber());
        // Removing the first printout makes sure that the bytes read below were written by the
        // second one.
        QFile::remove(printer);
        QCOMPARE(printInvoice(store.db(), input, printer), 1);

        // The printout does not contain the invoice number, so the two have to match byte for byte
        // although the sale has been renumbered in between.
        QCOMPARE(fileBytes(printer), original);
        QVERIFY(store.rows("銷售主檔", "發票號碼 = 'AB00001230'").isEmpty());
        QCOMPARE(store.rows("銷售主檔", "發票號碼 = 'AB00001231'").size(), 3);
        // Printing does not use up the copy, so the same invoice can be printed once more if this
        // form is spoiled as well.
        QCOMPARE(store.rows("重印檔").size(), 3);
    }
};

QTEST_GUILESS_MAIN(tst_Reprint)
#include "tst_Reprint.moc"
