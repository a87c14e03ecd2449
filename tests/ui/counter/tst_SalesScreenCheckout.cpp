// Checkout on the sales screen from the click to the printed invoice: the stored rows, the reprint
// copy, the emptied sale, the bytes on LPT1, the advanced number and the reset screen; deposits and
// their settlement, a refused checkout, a failing printer and the reprint that recovers from it, and
// the return from a two-part hand-written invoice.

#include "ModalWindows.h"
#include "SalesScreenProbe.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "counter/DailyTotals.h"
#include "counter/InvoicePrint.h"
#include "counter/SalesScreen.h"
#include "platform/DeviceMap.h"
#include "shared/NaloError.h"
#include "shared/SharedRecords.h"
#include "shared/Today.h"
#include "ui_SalesScreen.h"
#include "utilities/StartupCalculator.h"

#include <QtTest>

using namespace nalo;
using nalo::test::showActive;
using namespace nalo::counter;

namespace {

// LPT1 goes to a path in the store folder.
void mapPrinter(const test::TestStore &store, const QString &name)
{
    // Writes the device map into the store folder, with two other devices sent to /dev/null. It
    // may be called again while a screen is open: the failing-printer test does so to "repair" the
    // printer, and relies on the new path being used by the next print.
    DeviceMap::write(store.path(DeviceMap::kFile), store.path(name), "/dev/null", "/dev/null", store.path("export"),
                     store.path("vbsamp"));
}

QByteArray printed(const test::TestStore &store)
{
    // Reads the fixed name lpt1.prn, so it sees output only if mapPrinter was given that name. A
    // missing file gives empty bytes, just like an empty one; tests that require nothing to be
    // printed check QFile::exists instead.
    QFile file(store.path("lpt1.prn"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The bytes the printout gives for this sale.
QByteArray expectedInvoice(const PrintInput &screen, const QList<PrintLine> &lines)
{
    // Works on a copy and fills in the shop profile and the date, so callers set only what
    // distinguishes their sale. An empty {} therefore stands for a plain cash sale.
    PrintInput input = screen;
    input.store = test::TestStore::sampleProfile();
    input.dateText = today::shortText();
    // invoiceBytes reports the number of forms here. The value is dropped, as the tests check the
    // advance through the invoice number on the screen.
    int forms = 0;
    return invoiceBytes(input, lines, forms);
}

QVariantList saleRow(const QString &part, const QString &name, double price, int quantity, const QString &order,
                     const QString &invoice, const QString &kind, const QString &payment, const QString &deposit,
                     const QString &card, const QString &tax, double orderTotal, const QString &settles)
{
    // The 17 columns of 銷售主檔 in stored order. Price comes before quantity here, the reverse of
    // 臨時銷售檔, so 2 pieces at 150 go in as 150, 2. The tests pair "E" with the cash-register
    // invoice, "H" with the hand-written one, "M" with cash and "C" with card.
    return {part, name, price,      quantity, order, invoice, kind, payment, deposit, card, tax, today::shortText(),
            "N",  "N",  orderTotal, settles,  "2"};
}

// A stored row compared as the texts and numbers it holds.
QVariantList normalised(const QVariantList &row)
{
    QVariantList out;
    // Numbers become doubles, so an integer 150 and a stored 150.0 compare equal. Texts are left
    // alone, so the text "2" still differs from the number 2 and a column stored with the wrong
    // type is noticed.
    for (const QVariant &v : row)
        out << (v.typeId() == QMetaType::QString ? v : QVariant(v.toDouble()));
    return out;
}

void type(QLineEdit *field, const QString &text)
{
    // Focus and single key presses take the path of real typing, including the field's length
    // limit and its handlers, which setText would partly bypass.
    field->setFocus();
    QTest::keyClicks(field, text);
}

void setNumber(test::ScriptedDialogs &dialogs, SalesScreen &w, const QString &number)
{
    // Queued first, because the click asks for the number and takes the answer before it returns.
    // The clear() at the end drops whatever that exchange recorded, so a test's message counts
    // start at the checkout.
    dialogs.typed << number;
    test::inside(w).Command2->click();
    dialogs.clear();
}

void clickButton(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Must match the rows keepTwoLines inserts, as it is the expected printout of that sale. The total
// is 300 + 1200 = 1500. The item name is not part of a PrintLine.
const QList<PrintLine> kTwoLines = {{"12345", 2, 150, 300}, {"4712345678901", 1, 1200, 1200}};

void keepTwoLines(const test::TestStore &store, SalesScreen &w)
{
    // The rows go in behind the screen's back, so the grid and the total are refreshed directly.
    // Without that, a checkout right afterwards could run on a screen that does not show the lines
    // yet.
    store.insert("臨時銷售檔", {"12345", "光學滑鼠", 2, 150, 300});
    store.insert("臨時銷售檔", {"4712345678901", "鍵盤", 1, 1200, 1200});
    w.refreshGrid();
    w.refreshTotal();
}

} // namespace

// Runs checkouts end to end on a temporary store: map the printer, show the screen, set an invoice
// number, keep some lines, then click Command1[0] and compare the stored rows, the printed bytes
// and the state of the screen. showActive comes early because typing and the focus checks need an
// active window.
class tst_SalesScreenCheckout : public QObject {
    Q_OBJECT

private slots:
    // One fixed date for the whole class: the stored rows, the printed invoice and the expected
    // values all take it from today, so a run across midnight cannot make them differ.
    void initTestCase() { today::set(QDate(2024, 3, 15)); }
    void cleanupTestCase() { today::set(QDate()); }

    void aCashSaleIsStoredPrintedAndTheScreenReset()
    {
        test::TestStore store;
        mapPrinter(store, "lpt1.prn");
        // A leftover copy of an earlier sale. The checkout must replace it: the count below is 2
        // and not 3, and the first row is 12345.
        store.insert("重印檔", {"99999", "喇叭", 1, 800, 800});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        // Keyed in lower case on purpose; the stored rows and the screen must carry AB.
        setNumber(dialogs, w, "ab00001234");
        keepTwoLines(store, w);
        // Stopping the timer makes two later checks meaningful: that the checkout starts it again,
        // and that the day's total does not come from one of its ticks.
        test::inside(w).Timer4.stop();

        clickButton(test::inside(w).Command1[0]);
        QCOMPARE(dialogs.prompts(), QStringList{"   要繼續執行,請按確定           "});

        const QList<QVariantList> rows = store.rows("銷售主檔");
        QCOMPARE(rows.size(), 2);
        QCOMPARE(normalised(rows[0]),
                 normalised(saleRow("12345", "光學滑鼠", 150, 2, "", "AB00001234", "E", "M", "N", "", "", 0, "N")));
        QCOMPARE(normalised(rows[1]), normalised(saleRow("4712345678901", "鍵盤", 1200, 1, "", "AB00001234", "E", "M",
                                                         "N", "", "", 0, "N")));
        QCOMPARE(store.rows("重印檔").size(), 2);
        QCOMPARE(store.rows("重印檔")[0][0].toString(), QString("12345"));
        // The kept sale must be empty after the checkout, or the same lines would be sold again to
        // the next customer.
        QVERIFY(store.rows("臨時銷售檔").isEmpty());
        QCOMPARE(printed(store), expectedInvoice({}, kTwoLines));

        // The after-sale reset.
        QCOMPARE(test::inside(w).Text1[7]->text(), QString("AB"));
        // One form was printed, so 1234 becomes 1235. The leading zeros must survive, as the
        // number part is eight digits wide.
        QCOMPARE(test::inside(w).Text1[0]->text(), QString("00001235"));
        QCOMPARE(test::inside(w).FormsPrinted, 0);
        QVERIFY(test::inside(w).Text1[6]->text().isEmpty() && test::inside(w).Text2->text().isEmpty());
        QVERIFY(test::inside(w).Timer4.isActive());
        // The day's figures count the sale at once, not at the timer's next tick (stopped above).
        QCOMPARE(test::inside(w).Label4[counter::TotalSales]->text(), QString("1500"));
        QCOMPARE(QApplication::focusWidget(), test::inside(w).Text1[4]);
        QCOMPARE(w.Adodc1()->rowCount(), 0);
        // What happened, shown without a box, until the next line is keyed.
        QCOMPARE(w.form()->CheckoutResult->text(), QString("發票 AB00001234　金額 1500"));
        // A single key in the part number field is enough to clear the result line.
        QTest::keyClicks(test::inside(w).Text1[4], "1");
        QCOMPARE(w.form()->CheckoutResult->text(), QString());
    }

    void theResultShowsTheChangeOfWhatTheCalculatorReceived()
    {
        test::TestStore store;
        mapPrinter(store, "lpt1.prn");
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        StartupCalculator *calculator = StartupCalculator::showBeside(w);
        setNumber(dialogs, w, "AB00001234");
        keepTwoLines(store, w);
        // The received amount is put straight into the calculator's field; the checkout picks it
        // up from there.
        calculator->Text1[0]->setText("2000");

        clickButton(test::inside(w).Command1[0]);
        // 2000 received less 1500 due leaves 500. Without an open calculator the line stops after
        // the amount, as in the cash sale test.
        QCOMPARE(w.form()->CheckoutResult->text(), QString("發票 AB00001234　金額 1500　收款 2000　找零 500"));
        // The accessible name has to follow the text, so that a screen reader announces the
        // current result and not a fixed caption.
        QCOMPARE(w.form()->CheckoutResult->accessibleName(), w.form()->CheckoutResult->text());
    }

    // Thirteen lines take two forms: the number moves on by the forms printed, not by one sale.
    void aSaleOfThirteenLinesAdvancesTheNumberByTwoForms()
    {
        test::TestStore store;
        mapPrinter(store, "lpt1.prn");
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        setNumber(dialogs, w, "AB00001234");
        QList<PrintLine> lines;
        // Rows and expected print lines are filled in the same loop to keep them in the same
        // order. Prices run from 101 to 113, so a swapped or missing line shows up in the bytes.
        for (int i = 1; i <= 13; ++i) {
            store.insert("臨時銷售檔", {QString("P%1").arg(i), "滑鼠", 1, 100 + i, 100 + i});
            lines.append({QString("P%1").arg(i), 1, double(100 + i), double(100 + i)});
        }
        w.refreshGrid();
        w.refreshTotal();

        clickButton(test::inside(w).Command1[0]);
        QCOMPARE(printed(store), expectedInvoice({}, lines));
        // A form feed ends a form, so two of them mean two forms, and the number moves from 1234
        // to 1236.
        QCOMPARE(printed(store).count('\x0c'), 2);
        QCOMPARE(test::inside(w).Text1[7]->text() + test::inside(w).Text1[0]->text(), QString("AB00001236"));
    }

    void aCardSaleStoresTheMaskedNumberAndPrintsTheTax()
    {
        test::TestStore store;
        mapPrinter(store, "lpt1.prn");
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        setNumber(dialogs, w, "AB00001234");
        keepTwoLines(store, w);

        // The card option comes first because the card number field is disabled until then, and
        // keys sent to a disabled field would be lost.
        test::inside(w).Option1[2]->click();
        type(test::inside(w).Text1[3], "4000123412341234");
        type(test::inside(w).Text1[2], "12345678");
        clickButton(test::inside(w).Command1[0]);
        QCOMPARE(dialogs.messages.size(), 1); // the question only

        const QList<QVariantList> rows = store.rows("銷售主檔");
        QCOMPARE(rows.size(), 2);
        // mid(4, 7) compares columns 4 to 10: order, invoice, kind, payment, deposit flag, card
        // and tax number. Item, price and quantity are covered by the cash sale test. Of the 16
        // card digits the row keeps the last four, behind twelve asterisks.
        for (const QVariantList &row : rows)
            QCOMPARE(normalised(row).mid(4, 7), normalised(saleRow("", "", 0, 0, "", "AB00001234", "E", "C", "N",
                                                                   "************1234", "12345678", 0, "N"))
                                                    .mid(4, 7));
        PrintInput screen;
        // The expected printout is computed from the full number, as the screen holds it. The
        // separate check below makes sure those sixteen digits do not reach the paper in clear.
        screen.cardNumber = "4000123412341234";
        screen.taxNumber = "12345678";
        QCOMPARE(printed(store), expectedInvoice(screen, kTwoLines));
        QVERIFY(!printed(store).contains("4000123412341234"));

        QCOMPARE(test::inside(w).Text1[0]->text(), QString("00001235"));
        QVERIFY(test::inside(w).Text1[3]->text().isEmpty() && test::inside(w).Text1[2]->text().isEmpty());
        QVERIFY(test::inside(w).Option1[2]->isChecked()); // the payment choice stays
    }

    void aDepositThenItsSettlement()
    {
        test::TestStore store;
        mapPrinter(store, "lpt1.prn");
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        setNumber(dialogs, w, "AB00001234");

        // The deposit: 500 on an order of 3000.
        test::inside(w).Check1[0]->click();
        // The order number field is disabled at the start, so the deposit box must be ticked
        // before anything can be typed here.
        type(test::inside(w).Text1[1], "A0000001");
        type(test::inside(w).Text1[6], "500");
        type(test::inside(w).Text2, "3000");
        clickButton(test::inside(w).Command1[0]);
        QCOMPARE(dialogs.messages.size(), 1);
        QList<QVariantList> rows = store.rows("銷售主檔");
        QCOMPARE(rows.size(), 1);
        // A deposit has no item lines. It is stored as a single row with part "N" and name 訂單, the
        // 500 paid as its price, quantity 1, the deposit flag "Y" and the order total 3000.
        QCOMPARE(normalised(rows[0]),
                 normalised(saleRow("N", "訂單", 500, 1, "A0000001", "AB00001234", "E", "M", "Y", "", "", 3000, "N")));
        PrintInput deposit;
        deposit.orderNumber = "A0000001";
        deposit.depositText = "500";
        deposit.deposit = true;
        // The list of lines is empty because a deposit invoice is printed from the order number
        // and the amount paid.
        QCOMPARE(printed(store), expectedInvoice(deposit, {}));
        QCOMPARE(test::inside(w).Text1[0]->text(), QString("00001235"));
        QVERIFY(test::inside(w).Text1[1]->text().isEmpty() && test::inside(w).Text1[6]->text().isEmpty());
        QVERIFY(test::inside(w).Check1[0]->isChecked()); // the mode stays
        QCOMPARE(QApplication::focusWidget(), test::inside(w).Text1[6]);

        // The customer collects: one line settles the order.
        dialogs.clear();
        test::inside(w).Check1[1]->click();
        type(test::inside(w).Text1[1], "A0000001");
        // 2 × 1500 = 3000, the full value of the order; the deposit is not taken off in the line
        // itself.
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 2, 1500, 3000});
        w.refreshGrid();
        w.refreshTotal(); // what Timer1 does
        clickButton(test::inside(w).Command1[0]);
        QCOMPARE(dialogs.messages.size(), 1);

        rows = store.rows("銷售主檔");
        QCOMPARE(rows.size(), 2);
        // The settlement row carries the same order number and "Y" in the settles column, while
        // its order total is 0. Its invoice number is 1235, because the deposit used up 1234.
        QCOMPARE(normalised(rows[1]), normalised(saleRow("12345", "光學滑鼠", 1500, 2, "A0000001", "AB00001235", "E",
                                                         "M", "Y", "", "", 0, "Y")));
        // Nobody keyed this amount for the settlement: the screen found the 500 through the order
        // number. The expected printout below needs the same figure.
        QCOMPARE(test::inside(w).OrderDeposit, 500);
        PrintInput settlement;
        settlement.orderNumber = "A0000001";
        settlement.settlement = true;
        settlement.orderDeposit = 500;
        QCOMPARE(printed(store), expectedInvoice(settlement, {{"12345", 2, 1500, 3000}}));
        QCOMPARE(test::inside(w).Text1[0]->text(), QString("00001236"));
        QVERIFY(test::inside(w).Text1[1]->text().isEmpty());
    }

    void aRefusedCheckoutStoresNothing()
    {
        test::TestStore store;
        mapPrinter(store, "lpt1.prn");
        store.insert("重印檔", {"99999", "喇叭", 1, 800, 800});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        setNumber(dialogs, w, "AB00001234");
        keepTwoLines(store, w);

        // The refusal is checked after a complete setup, so the missing card number is the one
        // thing that can stop this checkout.
        test::inside(w).Option1[2]->click(); // card, but no card number
        clickButton(test::inside(w).Command1[0]);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].prompt, QString("  請輸入信用卡號碼 "));
        QCOMPARE(dialogs.messages[0].title, QString("錯誤"));
        QCOMPARE(dialogs.messages[0].icon, BoxIcon::Stop);
        // The cashier is put into the field that is missing, ready to type.
        QCOMPARE(QApplication::focusWidget(), test::inside(w).Text1[3]);

        QVERIFY(store.rows("銷售主檔").isEmpty());
        QCOMPARE(store.rows("臨時銷售檔").size(), 2);
        // Still the older sale's single row. A refused checkout must not overwrite the copy that
        // the last printed invoice could be reprinted from.
        QCOMPARE(store.rows("重印檔").size(), 1);
        QVERIFY(!QFile::exists(store.path("lpt1.prn")));
        QCOMPARE(test::inside(w).Text1[0]->text(), QString("00001234"));
    }

    void aFailingPrinterLeavesTheNumberAndTheReprintPrintsIt()
    {
        test::TestStore store;
        QVERIFY(QDir(store.path(QString())).mkdir("printer-folder"));
        mapPrinter(store, "printer-folder"); // a folder cannot be opened for writing
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        setNumber(dialogs, w, "AB00001234");
        keepTwoLines(store, w);
        test::inside(w).Timer4.stop(); // the start-up refresh is done
        // What the reprint needs again: the buyer's tax number and the card.
        test::inside(w).Option1[2]->click();
        type(test::inside(w).Text1[3], "4000123412341234");
        type(test::inside(w).Text1[2], "12345678");

        clickButton(test::inside(w).Command1[0]);
        // In order: the question before the checkout, the program error, and the advice on the
        // reprint.
        QCOMPARE(dialogs.messages.size(), 3);
        QCOMPARE(dialogs.messages[1].prompt,
                 QString("其他錯誤發生 Err Code 75請詳細記下發生錯誤之操作過程,並通知程式設計人員"));
        QCOMPARE(dialogs.messages[1].title, QString("程式錯誤"));
        QCOMPARE(dialogs.messages[1].icon, BoxIcon::None);
        QCOMPARE(dialogs.messages[1].buttons, BoxButtons::Ok);
        QVERIFY(dialogs.messages[1].detail.contains("printer-folder"));
        // Then how the invoice still gets printed.
        QCOMPARE(dialogs.messages[2].title, QString("發票未印出"));
        QVERIFY(dialogs.messages[2].prompt.contains("「重印上一筆」"));
        // ... and why it was not, in its own text.
        QVERIFY2(dialogs.messages[2].prompt.contains("原因:") && dialogs.messages[2].prompt.contains("printer-folder"),
                 qPrintable(dialogs.messages[2].prompt));
        // The sale is stored, so the day's totals show it as after any other.
        QVERIFY(test::inside(w).Timer4.isActive());
        QCOMPARE(test::inside(w).Label4[counter::TotalSales]->text(), QString("1500"));
        // The sale is stored; the number stays for the form that was not printed.
        QCOMPARE(store.rows("銷售主檔").size(), 2);
        QVERIFY(store.rows("臨時銷售檔").isEmpty());
        // The reprint copy has to be written in spite of the failure, since the later reprint
        // takes its lines from it.
        QCOMPARE(store.rows("重印檔").size(), 2);
        QCOMPARE(test::inside(w).Text1[7]->text() + test::inside(w).Text1[0]->text(), QString("AB00001234"));
        // Card and tax number stay on the screen, unlike after a printed sale, because the reprint
        // puts them on the invoice again.
        QCOMPARE(test::inside(w).Text1[3]->text(), QString("4000123412341234"));
        QCOMPARE(test::inside(w).Text1[2]->text(), QString("12345678"));

        // The next customer's sale is not stored under the number of the invoice that did not print.
        dialogs.clear();
        // A different sale of one line at 150, so that it cannot be mistaken for the two lines
        // waiting to be reprinted.
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 1, 150, 150});
        w.refreshTotal();
        clickButton(test::inside(w).Command1[0]);
        // The question still comes first; only after it is the number found to be in use.
        QCOMPARE(dialogs.prompts(), (QStringList{"   要繼續執行,請按確定           ",
                                                 numberUsedMessage(InvoiceKind::CashRegister).prompt}));
        QCOMPARE(store.rows("銷售主檔").size(), 2);
        QCOMPARE(store.rows("臨時銷售檔").size(), 1);
        // The blocked sale must leave the copy of the unprinted invoice alone, or the reprint
        // below would print the wrong lines.
        QCOMPARE(store.rows("重印檔").size(), 2);

        // Printer fixed: "重印上一筆" with one mistyped number first.
        mapPrinter(store, "lpt1.prn");
        dialogs.clear();
        // Both answers are queued before the click. The first has a digit as its second character
        // and is refused, so the number is asked for again and the second answer is used.
        dialogs.typed << "a100001234"
                      << "ab00001234";
        clickButton(test::inside(w).Command1[4]);
        QCOMPARE(dialogs.prompts(),
                 (QStringList{"     重印發票不可更改原發票之任何資料       ", "  發票號碼錯誤,發票頭兩碼應該是英文",
                              "     要繼續執行請按確定           "}));
        QCOMPARE(dialogs.inputs.size(), 2);
        QCOMPARE(dialogs.inputs[0].prompt, QString("請輸入要重印的發票號碼"));
        // The second prompt offers the refused entry for correction, already in capitals.
        QCOMPARE(dialogs.inputs[1].defaultText, QString("A100001234"));

        PrintInput screen;
        screen.cardNumber = "4000123412341234";
        screen.taxNumber = "12345678";
        // The printout has the two lines of the failed invoice and not the one line still waiting
        // in 臨時銷售檔.
        QCOMPARE(printed(store), expectedInvoice(screen, kTwoLines));
        // The number moves on now that its form is printed, although the sale itself was stored
        // much earlier.
        QCOMPARE(test::inside(w).Text1[0]->text(), QString("00001235"));
        const QList<QVariantList> rows = store.rows("銷售主檔");
        // Still two rows: a reprint prints the stored sale again and adds no new one.
        QCOMPARE(rows.size(), 2);
        for (const QVariantList &row : rows)
            QCOMPARE(row[5].toString(), QString("AB00001234"));
    }

    void aReprintOfANumberNoSaleCarriesSaysSoAndPrintsNothing()
    {
        test::TestStore store;
        mapPrinter(store, "lpt1.prn");
        store.insert("重印檔", {"12345", "光學滑鼠", 2, 150, 300});
        store.insertSale({{"發票號碼", "AB00001234"}});
        // Taken before the screen exists, to show afterwards that a failed reprint changed nothing
        // in the sales.
        const auto sales = store.texts("銷售主檔");
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        // One higher than the number of the stored sale, so the reprint below asks for an invoice
        // that no row carries.
        setNumber(dialogs, w, "AB00001235");

        // The number on the screen, typed after a renumbering had moved the sale on.
        dialogs.typed << "AB00001235";
        clickButton(test::inside(w).Command1[4]);
        // The missing sale is reported after the confirmation, and its message names the number
        // that was typed.
        QCOMPARE(dialogs.prompts(),
                 (QStringList{"     重印發票不可更改原發票之任何資料       ", "     要繼續執行請按確定           ",
                              "  沒有一筆銷售資料的發票號碼是 AB00001235,發票沒有重印 "}));
        QCOMPARE(dialogs.messages.last().icon, BoxIcon::Stop);
        QVERIFY(!QFile::exists(store.path("lpt1.prn")));
        QCOMPARE(store.texts("銷售主檔"), sales);
        QCOMPARE(test::inside(w).Text1[7]->text() + test::inside(w).Text1[0]->text(), QString("AB00001235"));
    }

    void aTwoPartInvoiceReturnsToTheCashRegisterNumber()
    {
        test::TestStore store;
        mapPrinter(store, "lpt1.prn");
        store.insert("重印檔", {"99999", "喇叭", 1, 800, 800});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        setNumber(dialogs, w, "AB00001234");

        // Switching the invoice kind comes before the second setNumber, so HW00000077 is set for
        // the hand-written invoice while AB00001234 is remembered for the return.
        test::inside(w).Option1[1]->click(); // 手二
        setNumber(dialogs, w, "HW00000077");
        keepTwoLines(store, w);
        QCOMPARE(test::inside(w).Command1[0]->text(), QString("確  定"));
        clickButton(test::inside(w).Command1[0]);
        QCOMPARE(dialogs.messages.size(), 1);

        const QList<QVariantList> rows = store.rows("銷售主檔");
        QCOMPARE(rows.size(), 2);
        for (const QVariantList &row : rows) {
            // Columns 5 and 6 are the invoice number and the invoice kind.
            QCOMPARE(row[5].toString(), QString("HW00000077"));
            QCOMPARE(row[6].toString(), QString("H"));
        }
        QVERIFY(!QFile::exists(store.path("lpt1.prn"))); // written by hand
        // Nothing was printed, so there is nothing to reprint, and the copy of the last printed
        // sale must survive untouched.
        QCOMPARE(store.rows("重印檔"), (QList<QVariantList>{{"99999", "喇叭", 1, 800, 800}}));

        QVERIFY(test::inside(w).Option1[0]->isChecked());
        // The cash-register number comes back unchanged: no form of that series was used, so it
        // must not advance.
        QCOMPARE(test::inside(w).Text1[7]->text() + test::inside(w).Text1[0]->text(), QString("AB00001234"));
        QCOMPARE(test::inside(w).SavedInvoiceNo, QString("AB00001234"));
        QCOMPARE(test::inside(w).Command1[0]->text(), QString("列印發票"));
    }
};

QTEST_MAIN(tst_SalesScreenCheckout)
#include "tst_SalesScreenCheckout.moc"
