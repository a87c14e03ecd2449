/*
 * Tests the counter's checkout: the checks on what the screen holds, the texts shown to the clerk,
 * and storeSale, which turns the lines keyed into 臨時銷售檔 into rows of 銷售主檔. A storing case builds
 * its own TestStore, seeds tables, calls storeSale with a screen and a shared SaleRow, then
 * compares table contents as texts or single cells. An ordinary cash-register sale also replaces
 * 重印檔, so cases seed that table with a marker row and look whether it survived. A sale that is
 * refused or fails must leave the tables as they were. The date is pinned for the whole run.
 */
#include "TestStore.h"
#include "counter/Checkout.h"
#include "counter/InvoicePrint.h"
#include "counter/SaleLines.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace nalo;
using namespace nalo::counter;

// Lets a CounterScreen travel through a test data table, whose cells are held as QVariant. The
// macro has to stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(nalo::counter::CounterScreen)

namespace {

// The pinned day in the form the sales table stores it. It has to change together with the date
// set in initTestCase.
const QString kDay = QStringLiteral("2024/03/15");

// A cash sale on the cash-register invoice that passes every check.
CounterScreen cashSale()
{
    // Only the invoice number, AB00001234, is filled in. The cases rely on the defaults for the
    // rest: register invoice, cash payment, no order.
    CounterScreen s;
    s.prefix = "AB";
    s.serial = "00001234";
    return s;
}

// The price is the deposit paid now, the total the price of the whole order. Both stay texts, so a
// case can leave either one empty.
CounterScreen depositScreen(const QString &price, const QString &total)
{
    CounterScreen s = cashSale();
    s.mode = OrderMode::Deposit;
    s.orderNumber = "O0000001";
    s.priceText = price;
    s.totalText = total;
    return s;
}

// The columns are 料號, 商品名稱, 數量, 價格, 小計, with quantity before price. The two lines come to 300 +
// 1200 = 1500, the amount later cases expect.
void keyTwoLines(const test::TestStore &store)
{
    store.insert("臨時銷售檔", {"12345", "滑鼠", 2, 150, 300});
    store.insert("臨時銷售檔", {"4712345678901", "鍵盤", 1, 1200, 1200});
}

// 重印檔 holding the last cash-register invoice before this sale.
void lastInvoiceCopy(const test::TestStore &store)
{
    // Part 99999 is in none of the lines the tests key, so its presence afterwards shows that the
    // old copy was kept.
    store.insert("重印檔", {"99999", "喇叭", 1, 800, 800});
}

} // namespace

class tst_Checkout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { today::set(QDate(2024, 3, 15)); }
    void cleanupTestCase() { today::set(QDate()); }

    // An empty prompt means the screen passes. The variable s is reused, so each row that uses it
    // first assigns a new screen; without that, the fields changed for one row would leak into the
    // next.
    void checks_data()
    {
        QTest::addColumn<CounterScreen>("screen");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("focus");

        CounterScreen s = cashSale();
        s.prefix.clear();
        QTest::newRow("letters empty") << s << "     發票號碼沒輸入   "
                                       << "資料不齊全" << int(InvoicePrefix);
        s = cashSale();
        s.serial.clear();
        // Missing digits send the focus to the letters field, just as missing letters do. Only a
        // number of the wrong length sends it to the digits.
        QTest::newRow("digits empty") << s << "     發票號碼沒輸入   "
                                      << "資料不齊全" << int(InvoicePrefix);
        s = cashSale();
        s.serial = "0000123";
        QTest::newRow("seven digits") << s << "  發票號碼錯誤,號碼長度應該是兩碼英文加八碼數字 "
                                      << "發票號碼錯誤" << int(InvoiceSerial);
        s = cashSale();
        s.prefix = "A";
        // The length is wrong in the letters this time, 1 + 8 characters, yet the focus still goes
        // to the digits.
        QTest::newRow("one letter") << s << "  發票號碼錯誤,號碼長度應該是兩碼英文加八碼數字 "
                                    << "發票號碼錯誤" << int(InvoiceSerial);
        // Both amounts are valid, so the missing order number is the only thing left to refuse.
        s = depositScreen("500", "3000");
        s.orderNumber.clear();
        QTest::newRow("deposit without order") << s << "  請輸入訂購單號碼 "
                                               << "錯誤" << int(OrderNumber);
        s = cashSale();
        s.mode = OrderMode::Settlement;
        // A total is given so that the missing order number, not the lack of goods, is what the
        // row tests.
        s.totalText = "1500";
        QTest::newRow("settlement without order") << s << "  請輸入訂購單號碼 "
                                                  << "錯誤" << int(OrderNumber);
        s = cashSale();
        s.payment = Payment::Card;
        QTest::newRow("card without number") << s << "  請輸入信用卡號碼 "
                                             << "錯誤" << int(CardNumber);
        s = cashSale();
        s.kind = InvoiceKind::ThreePart;
        QTest::newRow("three-part without tax number") << s << "     請輸入統一編號     "
                                                       << "錯誤" << int(TaxNumber);
        // Either amount may be the missing one, and the prompt names both, so no field is given
        // the focus.
        QTest::newRow("deposit without amount") << depositScreen("", "3000") << "  請輸入訂金或訂購單總售價 "
                                                << "資料錯誤" << int(NoField);
        QTest::newRow("deposit without total") << depositScreen("500", "") << "  請輸入訂金或訂購單總售價 "
                                               << "資料錯誤" << int(NoField);
        // The order number is there but totalText is not. checkCheckout gets only the screen, so
        // an empty total is how it knows that no goods were keyed.
        s = cashSale();
        s.mode = OrderMode::Settlement;
        s.orderNumber = "O0000001";
        QTest::newRow("settlement without lines") << s << "          請輸入客人取貨產品之編號才能銷帳          "
                                                  << "資料錯誤" << int(NoField);
        QTest::newRow("deposit above total")
            << depositScreen("3500", "3000") << "          金額錯誤,訂單總金額不可低於訂金         "
            << "資料錯誤" << int(NoField);
        // Compared as numbers, not as texts ("500" > "3000" as text).
        QTest::newRow("deposit below total") << depositScreen("500", "3000") << QString() << QString() << int(NoField);
        // The boundary: an order may be paid in full by its deposit, 3000 of 3000.
        QTest::newRow("deposit equal to total")
            << depositScreen("3000", "3000") << QString() << QString() << int(NoField);
        // Card payment and the three-part invoice each ask for one more field. With both filled,
        // neither check may stop the sale.
        s = cashSale();
        s.payment = Payment::Card;
        s.cardNumber = "4311222233334444";
        s.kind = InvoiceKind::ThreePart;
        s.taxNumber = "12345678";
        QTest::newRow("card on three-part passes") << s << QString() << QString() << int(NoField);
        QTest::newRow("cash sale passes") << cashSale() << QString() << QString() << int(NoField);
    }

    void checks()
    {
        QFETCH(CounterScreen, screen);
        QFETCH(QString, prompt);
        QFETCH(QString, title);
        QFETCH(int, focus);

        const std::optional<Refusal> refusal = checkCheckout(screen);
        // A row that should pass ends here, since there is no refusal whose message could be
        // compared.
        if (prompt.isEmpty()) {
            QVERIFY2(!refusal, qPrintable(refusal ? refusal->message.prompt : QString()));
            return;
        }
        // QVERIFY returns from the test on failure, so the lines below read the optional only when
        // it holds a refusal.
        QVERIFY(refusal);
        QCOMPARE(refusal->message.prompt, prompt);
        QCOMPARE(refusal->message.title, title);
        QCOMPARE(refusal->message.icon, BoxIcon::Stop);
        QCOMPARE(refusal->message.buttons, BoxButtons::Ok);
        QCOMPARE(refusal->focus, focus);
    }

    // The texts are compared exactly, so the blanks that pad the prompts are part of what is
    // tested.
    void messages()
    {
        const Message q = checkoutQuestion();
        QCOMPARE(q.prompt, QString("   要繼續執行,請按確定           "));
        QCOMPARE(q.title, QString("繼續?"));
        QCOMPARE(q.icon, BoxIcon::Question);
        QCOMPARE(q.buttons, BoxButtons::YesNo);
        const Message m = noSuchOrderMessage();
        QCOMPARE(m.prompt, QString("        沒有這筆訂單,或訂單已沖銷        "));
        QCOMPARE(m.title, QString("資料錯誤"));
        QCOMPARE(m.icon, BoxIcon::Stop);
        QCOMPARE(m.buttons, BoxButtons::Ok);
    }

    void twoLineCashSale()
    {
        test::TestStore store;
        keyTwoLines(store);
        lastInvoiceCopy(store);
        SaleRow saleRow;
        // The record is shared between sales. An order number left from an earlier one must not
        // reach the rows of this sale.
        saleRow.訂單號碼 = "left over";

        const CheckoutResult result = storeSale(store.db(), cashSale(), store.profile(), saleRow);

        QCOMPARE(result.outcome, CheckoutOutcome::Stored);
        QVERIFY(!result.orderDeposit);
        // In 銷售主檔 the price comes before the quantity, the reverse of 臨時銷售檔: the first line keyed
        // as 2 at 150 is stored as "150", "2".
        const QList<QStringList> expected = {
            {"12345", "滑鼠", "150", "2", "", "AB00001234", "E", "M", "N", "", "", kDay, "N", "N", "0", "N", "2"},
            {"4712345678901", "鍵盤", "1200", "1", "", "AB00001234", "E", "M", "N", "", "", kDay, "N", "N", "0", "N",
             "2"},
        };
        QCOMPARE(store.texts("銷售主檔"), expected);
        // The copy keeps the column order and the sequence of the keyed lines, and the old 99999
        // row is gone: it is replaced, not added to.
        const QList<QStringList> copy = {{"12345", "滑鼠", "2", "150", "300"},
                                         {"4712345678901", "鍵盤", "1", "1200", "1200"}};
        QCOMPARE(store.texts("重印檔"), copy);
        QVERIFY(store.rows("臨時銷售檔").isEmpty());
        // Fields left empty are stored as empty texts, which the export and the day's queries compare.
        QCOMPARE(store.db()
                     .value("SELECT count(*) FROM 銷售主檔 WHERE 訂單號碼 IS NULL OR 信用卡號 IS NULL OR "
                            "統一編號 IS NULL")
                     .toInt(),
                 0);
        // The shared record holds the sale and its last line.
        QCOMPARE(saleRow.訂單號碼, QString());
        QCOMPARE(saleRow.發票號碼, QString("AB00001234"));
        QCOMPARE(saleRow.交易日期, kDay);
        QCOMPARE(saleRow.料號, QString("4712345678901"));
        // QCOMPARE wants both sides of the same type, so the 1 is written as the field's qint16.
        QCOMPARE(saleRow.數量, qint16(1));
    }

    // Each kind of invoice has its own code in the sales rows, and only the cash-register kind
    // replaces the reprint copy.
    void invoiceKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("taxNumber");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("copyReplaced");
        QTest::newRow("cash register") << int(InvoiceKind::CashRegister) << ""
                                       << "E" << true;
        QTest::newRow("two-part") << int(InvoiceKind::TwoPart) << ""
                                  << "H" << false;
        QTest::newRow("three-part") << int(InvoiceKind::ThreePart) << "12345678"
                                    << "T" << false;
    }

    void invoiceKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, taxNumber);
        QFETCH(QString, code);
        QFETCH(bool, copyReplaced);
        test::TestStore store;
        keyTwoLines(store);
        lastInvoiceCopy(store);
        CounterScreen screen = cashSale();
        screen.kind = InvoiceKind(kind);
        screen.taxNumber = taxNumber;
        SaleRow saleRow;

        QCOMPARE(storeSale(store.db(), screen, store.profile(), saleRow).outcome, CheckoutOutcome::Stored);

        const auto rows = store.rows("銷售主檔");
        QCOMPARE(rows.size(), 2);
        for (const QVariantList &row : rows) {
            // Cells are read by position: 6 is the invoice kind's code and 10 the tax number. A
            // column added before them would shift both.
            QCOMPARE(row[6].toString(), code);
            QCOMPARE(row[10].toString(), taxNumber);
        }
        // The seeded copy has one row and the sale two lines. Two rows starting with 12345 mean it
        // was replaced, one row with 99999 that it was left alone.
        QCOMPARE(store.rows("重印檔").size(), copyReplaced ? 2 : 1);
        QCOMPARE(store.rows("重印檔")[0][0].toString(), QString(copyReplaced ? "12345" : "99999"));
        QVERIFY(store.rows("臨時銷售檔").isEmpty());
    }

    // A deposit sells no goods. Lines keyed beforehand are not stored, but they are cleared so
    // that they can't end up in the next sale.
    void depositStoresOneRow()
    {
        test::TestStore store;
        store.insert("臨時銷售檔", {"12345", "滑鼠", 1, 150, 150}); // keyed before "訂金" was ticked
        lastInvoiceCopy(store);
        SaleRow saleRow;

        const CheckoutResult result = storeSale(store.db(), depositScreen("500", "3000"), store.profile(), saleRow);

        QCOMPARE(result.outcome, CheckoutOutcome::Stored);
        QVERIFY(!result.orderDeposit);
        // The single row has part "N", name "訂單", the deposit 500 as price with quantity 1, and
        // the order's total 3000 in a column of its own.
        const QList<QStringList> expected = {{"N", "訂單", "500", "1", "O0000001", "AB00001234", "E", "M", "Y", "", "",
                                              kDay, "N", "N", "3000", "N", "2"}};
        QCOMPARE(store.texts("銷售主檔"), expected);
        // The invoice is a register one, code "E", and still the copy stays: a deposit doesn't
        // replace it.
        QCOMPARE(store.texts("重印檔"), (QList<QStringList>{{"99999", "喇叭", "1", "800", "800"}}));
        QVERIFY(store.rows("臨時銷售檔").isEmpty());
    }

    void settlementOfAMissingOrder()
    {
        test::TestStore store;
        // Only a voided row and another order's row: no live row of O0000001.
        store.insertSale({{"料號", "N"}, {"訂單號碼", "O0000001"}, {"訂金", "Y"}, {"沖銷欄", "Y"}});
        store.insertSale({{"料號", "N"}, {"訂單號碼", "O0000002"}, {"訂金", "Y"}});
        keyTwoLines(store);
        lastInvoiceCopy(store);
        // The table already holds the two seeded rows, so "nothing written" means equal to this
        // snapshot, not empty.
        const auto before = store.texts("銷售主檔");
        CounterScreen screen = cashSale();
        screen.mode = OrderMode::Settlement;
        screen.orderNumber = "O0000001";
        screen.totalText = "1500";
        SaleRow saleRow;

        const CheckoutResult result = storeSale(store.db(), screen, store.profile(), saleRow);

        QCOMPARE(result.outcome, CheckoutOutcome::NoSuchOrder);
        QVERIFY(!result.orderDeposit);
        QCOMPARE(store.texts("銷售主檔"), before);
        // The keyed lines stay, so the clerk can correct the order number without keying the goods
        // again.
        QCOMPARE(store.rows("臨時銷售檔").size(), 2);
        QCOMPARE(store.texts("重印檔"), (QList<QStringList>{{"99999", "喇叭", "1", "800", "800"}}));
    }

    // The voided deposit is 300 and the live one 500. Taking the order's first row without looking
    // at 沖銷欄 would report 300.
    void settlementAgainstADeposit()
    {
        test::TestStore store;
        // A voided deposit written first, then the live one: the order's deposit is the first live row.
        store.insertSale({{"料號", "N"},
                          {"商品名稱", "訂單"},
                          {"價格", 300},
                          {"訂單號碼", "O0000001"},
                          {"訂金", "Y"},
                          {"沖銷欄", "Y"},
                          {"交易日期", "2024/03/01"}});
        store.insertSale({{"料號", "N"},
                          {"商品名稱", "訂單"},
                          {"價格", 500},
                          {"訂單號碼", "O0000001"},
                          {"訂金", "Y"},
                          {"訂單總價", 3000},
                          {"交易日期", "2024/03/02"}});
        keyTwoLines(store);
        CounterScreen screen = cashSale();
        screen.mode = OrderMode::Settlement;
        screen.orderNumber = "O0000001";
        screen.totalText = "1500";
        SaleRow saleRow;

        const CheckoutResult result = storeSale(store.db(), screen, store.profile(), saleRow);

        QCOMPARE(result.outcome, CheckoutOutcome::Stored);
        // The deposit is handed back only for a settlement; the plain sale and the deposit itself
        // leave this optional empty.
        QCOMPARE(result.orderDeposit, std::optional<qint32>(500));
        const auto rows = store.texts("銷售主檔");
        QCOMPARE(rows.size(), 4);
        // Settlement rows carry the order number and a "Y" in both the ninth and the sixteenth
        // column. A deposit row has "Y" only in the ninth, an ordinary sale in neither.
        const QList<QStringList> expected = {
            {"12345", "滑鼠", "150", "2", "O0000001", "AB00001234", "E", "M", "Y", "", "", kDay, "N", "N", "0", "Y",
             "2"},
            {"4712345678901", "鍵盤", "1200", "1", "O0000001", "AB00001234", "E", "M", "Y", "", "", kDay, "N", "N", "0",
             "Y", "2"},
        };
        // The two seeded deposits come first, so the sale's own rows start at index 2.
        QCOMPARE(rows.mid(2), expected);
        QCOMPARE(store.rows("重印檔").size(), 2);
        QVERIFY(store.rows("臨時銷售檔").isEmpty());
    }

    // The screen holds the full number, but neither the table nor the shared record may. Both are
    // checked, because the record lives on after the sale.
    void cardPaymentStoresTheMaskedNumber()
    {
        test::TestStore store;
        keyTwoLines(store);
        CounterScreen screen = cashSale();
        screen.payment = Payment::Card;
        screen.cardNumber = "4311222233334444";
        SaleRow saleRow;

        storeSale(store.db(), screen, store.profile(), saleRow);

        for (const QVariantList &row : store.rows("銷售主檔")) {
            // Position 7 is the payment code, "C" for card where a cash sale has "M", and position
            // 9 is the card number.
            QCOMPARE(row[7].toString(), QString("C"));
            QCOMPARE(row[9].toString(), QString("************4444"));
        }
        QCOMPARE(saleRow.信用卡號, QString("************4444"));
    }

    // The length is kept and the last four characters stay readable: 11 digits give 7 stars and 4
    // digits. Four or fewer characters leave nothing to cover.
    void maskCardNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("masked");
        QTest::newRow("16") << "4311222233334444"
                            << "************4444";
        QTest::newRow("11") << "37123456789"
                            << "*******6789";
        QTest::newRow("4") << "1234"
                           << "1234";
        QTest::newRow("empty") << ""
                               << "";
    }

    void maskCardNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, masked);
        // The namespace is needed: inside this class the plain name means the test slot itself,
        // which hides the function.
        QCOMPARE(counter::maskCardNumber(typed), masked);
    }

    void noLinesWritesNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("ordinary") << int(OrderMode::None);
        QTest::newRow("settlement") << int(OrderMode::Settlement);
    }

    void noLinesWritesNothing()
    {
        QFETCH(int, mode);
        test::TestStore store;
        // This live deposit makes the settlement's order one that can be found, so the empty 臨時銷售檔
        // is the only reason left to stop the sale.
        store.insertSale({{"料號", "N"}, {"價格", 500}, {"訂單號碼", "O0000001"}, {"訂金", "Y"}});
        lastInvoiceCopy(store);
        const auto before = store.texts("銷售主檔");
        CounterScreen screen = cashSale();
        // The screen is not passed through checkCheckout here. storeSale must notice the missing
        // lines by itself, from the table.
        screen.mode = OrderMode(mode);
        screen.orderNumber = screen.mode == OrderMode::Settlement ? "O0000001" : "";
        SaleRow saleRow;

        QCOMPARE(storeSale(store.db(), screen, store.profile(), saleRow).outcome, CheckoutOutcome::NoLines);

        QCOMPARE(store.texts("銷售主檔"), before);
        QCOMPARE(store.texts("重印檔"), (QList<QStringList>{{"99999", "喇叭", "1", "800", "800"}}));
    }

    // The message has to name a different way out for each kind of invoice, so the kind decides
    // which button name is looked for.
    void aNumberThatCarriesASaleIsRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pointsTo");
        QTest::newRow("cash register, its printout failed") << int(InvoiceKind::CashRegister) << "「重印上一筆」";
        QTest::newRow("three-part form keyed twice") << int(InvoiceKind::ThreePart) << "「發票號碼設定」";
    }

    void aNumberThatCarriesASaleIsRefused()
    {
        QFETCH(int, kind);
        QFETCH(QString, pointsTo);
        test::TestStore store;
        CounterScreen screen = cashSale();
        screen.kind = InvoiceKind(kind);
        screen.taxNumber = "12345678";
        SaleRow saleRow;
        keyTwoLines(store);
        QCOMPARE(storeSale(store.db(), screen, store.profile(), saleRow).outcome, CheckoutOutcome::Stored);
        // Both snapshots are taken after the first sale, which used AB00001234 and emptied the
        // keyed lines. The second attempt must change neither table.
        const auto sales = store.texts("銷售主檔");
        const auto copy = store.texts("重印檔");

        // The next customer's line, on the number the screen still shows.
        store.insert("臨時銷售檔", {"54321", "喇叭", 1, 800, 800});
        QCOMPARE(storeSale(store.db(), screen, store.profile(), saleRow).outcome, CheckoutOutcome::NumberUsed);
        QCOMPARE(store.texts("銷售主檔"), sales);
        QCOMPARE(store.texts("重印檔"), copy);
        // The next customer's line is still waiting, ready to be sold under another number.
        QCOMPARE(store.rows("臨時銷售檔").size(), 1);
        const Message m = numberUsedMessage(InvoiceKind(kind));
        QVERIFY2(m.prompt.contains(pointsTo), qPrintable(m.prompt));
        QCOMPARE(m.icon, BoxIcon::Stop);
    }

    // A second connection to the same file stands in for the other program. SQLite allows one
    // writer at a time, so storeSale has to wait until that connection commits.
    void anotherProgramsLockIsWaitedOut()
    {
        test::TestStore store;
        keyTwoLines(store);
        store.db(); // the window's connection is open before the other program takes the lock
        std::atomic<bool> locked = false;
        std::thread other([&] {
            Connection connection(store.path(kStoreFile));
            // BEGIN IMMEDIATE takes the write lock at once instead of at the first write.
            connection.execute("BEGIN IMMEDIATE");
            connection.execute("INSERT INTO 做廢發票 VALUES ('ZZ00000001', '2024/03/15')");
            // Set only after the insert, so the main thread can't start its sale before the lock
            // is held.
            locked = true;
            // Held for 1000 ms while the test asks for a wait of at least 500. The margin covers
            // the time between setting the flag and starting the timer.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            connection.execute("COMMIT");
        });
        while (!locked)
            std::this_thread::yield();
        SaleRow saleRow;
        QElapsedTimer waited;
        waited.start();
        // The failure is kept and checked after the join. A failing check returns from the
        // function, and destroying a thread that is still joinable ends the whole program.
        QString failure;
        try {
            storeSale(store.db(), cashSale(), store.profile(), saleRow);
        } catch (const NaloError &e) {
            failure = e.detail();
        }
        // Read before the join, so that waiting for the thread isn't counted as waiting for the
        // lock.
        const qint64 ms = waited.elapsed();
        other.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(ms >= 500, qPrintable(QString::number(ms))); // it did wait for the lock
        QCOMPARE(store.rows("銷售主檔").size(), 2);
        QCOMPARE(store.rows("做廢發票").size(), 1);
    }

    void anOlderFileWithTextInItsNumbersSellsWhatItShows()
    {
        // Files made before the line columns were typed could take a grid edit such as "3元" as text.
        test::TestStore store;
        store.exec("DROP TABLE 臨時銷售檔");
        // NUMERIC turns "50" and "1.5" into numbers but keeps what it can't convert, such as "3元"
        // and "1 2", as text.
        store.exec("CREATE TABLE 臨時銷售檔 (料號 TEXT, 商品名稱 TEXT, 數量 NUMERIC, 價格 NUMERIC, 小計 NUMERIC)");
        store.insert("臨時銷售檔", {"12345", "滑鼠", "3元", "50", 150});
        // The quantity 1.5 counts as 2, and "1 2" without its blank is 12, which gives the 24 of
        // the subtotal.
        store.insert("臨時銷售檔", {"67890", "鍵盤", "1.5", "1 2", 24});
        // Read before the sale, which empties the table this total is taken from.
        const double total = runningTotal(store.db()).toDouble();
        SaleRow saleRow;
        QCOMPARE(storeSale(store.db(), cashSale(), store.profile(), saleRow).outcome, CheckoutOutcome::Stored);

        // 3 × 50 and 2 × 12: the total shown, the rows stored and the copy printed agree.
        QCOMPARE(total, 174.0);
        const auto rows = store.rows("銷售主檔");
        // Price is at position 2 and quantity at 3 in each stored row; multiplied and added they
        // must give the 174 shown before the sale.
        QCOMPARE(rows[0][2].toDouble() * rows[0][3].toDouble() + rows[1][2].toDouble() * rows[1][3].toDouble(), total);
        const QList<PrintLine> printed = reprintCopy(store.db());
        QCOMPARE(printed.size(), 2);
        QCOMPARE(printed[0].數量 * printed[0].價格 + printed[1].數量 * printed[1].價格, total);
    }

    // Most rows lie just past a limit: 100000 against 99999 for a register price, 100000000
    // against eight digits for a two-part price, 10000 against four digits for a quantity. The
    // others are a fraction, negative values and a scanned barcode.
    void aLineTheEntryRowWouldRefuseIsNotSold_data()
    {
        QTest::addColumn<int>("kind");
        // QVariant columns let one table hold whole numbers and fractions, handed to the insert as
        // they are.
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QString>("named"); // in the message, beside 第 2 筆(料號 67890)
        // The trailing underscore is needed because register is a reserved word in C++.
        const int register_ = int(InvoiceKind::CashRegister);
        const int twoPart = int(InvoiceKind::TwoPart);
        // What a barcode scan typed into a price cell used to store.
        QTest::newRow("scanned into the price")
            << register_ << QVariant(1) << QVariant(4718110947967.0) << "價格 4718110947967";
        QTest::newRow("above the register invoice") << register_ << QVariant(1) << QVariant(100000) << "99999";
        QTest::newRow("beyond the export's 8 bytes") << twoPart << QVariant(1) << QVariant(100000000) << "8 位數字";
        QTest::newRow("a fraction of a dollar") << twoPart << QVariant(1) << QVariant(12.5) << "價格 12.5";
        QTest::newRow("negative price") << twoPart << QVariant(1) << QVariant(-30) << "價格 -30";
        QTest::newRow("beyond the export's 4 bytes") << twoPart << QVariant(10000) << QVariant(1) << "數量 10000";
        QTest::newRow("negative quantity") << register_ << QVariant(-1) << QVariant(100) << "數量 -1";
    }

    void aLineTheEntryRowWouldRefuseIsNotSold()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, price);
        QFETCH(QString, named);
        test::TestStore store;
        // The first line is in order. It shows that one bad line stops the whole sale, and that
        // the message counts lines from 1 and names the second.
        store.insert("臨時銷售檔", {"12345", "滑鼠", 1, 150, 150});
        store.insert("臨時銷售檔", {"67890", "隨身碟", quantity, price, 150});
        lastInvoiceCopy(store);
        const auto lines = store.texts("臨時銷售檔");
        CounterScreen screen = cashSale();
        screen.kind = InvoiceKind(kind);
        SaleRow saleRow;

        const CheckoutResult result = storeSale(store.db(), screen, store.profile(), saleRow);
        QCOMPARE(result.outcome, CheckoutOutcome::LineRefused);
        QVERIFY(result.refusal);
        // Position and part number point the clerk to the line; the last text is the offending
        // value or the limit it breaks.
        QVERIFY2(result.refusal->prompt.contains("第 2 筆(料號 67890)") && result.refusal->prompt.contains(named),
                 qPrintable(result.refusal->prompt));
        QCOMPARE(result.refusal->icon, BoxIcon::Stop);
        QVERIFY(store.rows("銷售主檔").isEmpty());
        QCOMPARE(store.texts("臨時銷售檔"), lines);
        QCOMPARE(store.texts("重印檔"), (QList<QStringList>{{"99999", "喇叭", "1", "800", "800"}}));
    }

    void theLimitsOfALineAreSold()
    {
        // 9999 pieces at 99999999 on a hand-written invoice, 99999 on the register invoice.
        test::TestStore store;
        // The factor 9999.0 makes this a floating-point product. The result, 999899990001, would
        // overflow a 32-bit int.
        store.insert("臨時銷售檔", {"12345", "滑鼠", 9999, 99999999, 9999.0 * 99999999});
        CounterScreen screen = cashSale();
        screen.kind = InvoiceKind::TwoPart;
        SaleRow saleRow;
        QCOMPARE(storeSale(store.db(), screen, store.profile(), saleRow).outcome, CheckoutOutcome::Stored);
        // A quantity of 0 is sold too: the lower limit is zero, not one.
        store.insert("臨時銷售檔", {"12345", "滑鼠", 0, 99999, 0});
        screen = cashSale();
        // AB00001234 now carries the first sale, so the second needs a number of its own.
        screen.serial = "00001235";
        QCOMPARE(storeSale(store.db(), screen, store.profile(), saleRow).outcome, CheckoutOutcome::Stored);
    }

    // The amount due is 1500 in each row. Blanks in the received text are ignored, so " 1 500 " is
    // an exact payment, and too little money shows as negative change: 1000 - 1500 = -500.
    void theResultOfACheckout_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing received") << ""
                                          << "發票 AB00001234　金額 1500";
        QTest::newRow("change") << "2000"
                                << "發票 AB00001234　金額 1500　收款 2000　找零 500";
        QTest::newRow("exact") << " 1 500 "
                               << "發票 AB00001234　金額 1500　收款 1500　找零 0";
        QTest::newRow("short") << "1000"
                               << "發票 AB00001234　金額 1500　收款 1000　找零 -500";
        // Text that isn't a number drops both the received sum and the change, just as an empty
        // field does.
        QTest::newRow("letters") << "abc"
                                 << "發票 AB00001234　金額 1500";
        // Twenty nines are more than a 64-bit integer can hold, so the text is treated like one
        // with no sum in it.
        QTest::newRow("not a sum of money") << QString(20, u'9') << "發票 AB00001234　金額 1500";
    }

    void theResultOfACheckout()
    {
        QFETCH(QString, received);
        QFETCH(QString, shown);
        QCOMPARE(checkoutResultText("AB00001234", 1500, received), shown);
    }

    // The amount is what the customer pays now: 300 + 1200 for the goods, but for the deposit its
    // 500 and not the order's 3000.
    void storedSalesTellTheirAmount()
    {
        test::TestStore store;
        keyTwoLines(store);
        SaleRow saleRow;
        QCOMPARE(storeSale(store.db(), cashSale(), store.profile(), saleRow).amount, 1500.0);
        CounterScreen deposit = depositScreen("500", "3000");
        // The cash sale above used 00001234, and a number that already carries a sale is refused.
        deposit.serial = "00001235";
        QCOMPARE(storeSale(store.db(), deposit, store.profile(), saleRow).amount, 500.0);
    }

    void aFailureMidwayLeavesEverythingAsBefore()
    {
        test::TestStore store;
        // An earlier sale under another number gives the table a row that has to survive, without
        // making this sale's number a used one.
        store.insertSale({{"發票號碼", "AB00001233"}});
        store.insert("臨時銷售檔", {"12345", "滑鼠", 1, 150, 150});
        store.insert("臨時銷售檔", {"67890", "隨身碟", 4, 10, 40});
        // The second row's insert fails, after the first was written.
        store.exec("CREATE TRIGGER refuse_second BEFORE INSERT ON 銷售主檔 WHEN NEW.料號 = '67890' "
                   "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
        lastInvoiceCopy(store);
        const auto sales = store.texts("銷售主檔");
        const auto copy = store.texts("重印檔");
        const auto lines = store.texts("臨時銷售檔");
        SaleRow saleRow;

        try {
            storeSale(store.db(), cashSale(), store.profile(), saleRow);
            // Reached only when storeSale returns normally, which would hide the failed write from
            // the caller.
            QFAIL("the failing insert was not reported");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::Database);
        }

        QCOMPARE(store.texts("銷售主檔"), sales);
        QCOMPARE(store.texts("重印檔"), copy);
        // The lines must still be there as well, so the sale can be tried again.
        QCOMPARE(store.texts("臨時銷售檔"), lines);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it;
// without that the Q_OBJECT parts would not be defined.
QTEST_GUILESS_MAIN(tst_Checkout)
#include "tst_Checkout.moc"
