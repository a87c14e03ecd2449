/*
 * Runs electronic-invoice sales through checkCheckout and storeSale against a fresh TestStore for
 * each case. Number ranges are recorded first and goods lines are keyed into 臨時銷售檔; a stored sale
 * then takes its period's next number, writes 銷售主檔 and 電子發票 and clears the keyed lines. The
 * refusal tests check the other half of that bargain: the outcome and its wording, and that the
 * range, the tables or the keyed lines are as they were. The period follows from the sale's day,
 * so the suite pins today and some tests move it or pass their own time.
 */
#include "TestStore.h"
#include "counter/Checkout.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/IssuedInvoice.h"
#include "einvoice/MigStall.h"
#include "einvoice/NumberRanges.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::counter;

namespace {

// With no arguments this is a sale without buyer number, carrier or donation code, the plainest
// one that checkCheckout accepts. Tests change single fields of the returned screen for orders and
// deposits.
CounterScreen einvoiceSale(const QString &ban = {}, const QString &carrier = {}, const QString &donation = {})
{
    CounterScreen s;
    s.kind = InvoiceKind::Electronic;
    s.taxNumber = ban;
    s.carrier = carrier;
    s.donation = donation;
    return s;
}

// The values are item number, name, quantity, price and amount: 2 x 150 = 300 and 1 x 1200 = 1200,
// so the sale comes to 1500.
void keyTwoLines(const test::TestStore &store)
{
    store.insert("臨時銷售檔", {"12345", "滑鼠", 2, 150, 300});
    store.insert("臨時銷售檔", {"4712345678901", "鍵盤", 1, 1200, 1200});
}

} // namespace

class tst_EinvoiceCheckout : public QObject {
    Q_OBJECT
private slots:
    // The last day of period 11512: year 2026 - 1911 = 115, and the two-month period is named
    // after its even month, 12. One day later is 11602, so this date tests the boundary as well.
    void initTestCase() { today::set(QDate(2026, 12, 31)); }
    void cleanupTestCase() { today::set(QDate()); }

    void checksTheBuyerNotATypedNumber()
    {
        // No number on the screen: the program takes it.
        QCOMPARE(checkCheckout(einvoiceSale()), std::nullopt);
        // The two numbers differ only in the last digit. With the tax number's weights
        // 1,2,1,2,1,2,4,1 and the digits of each product added, the first gives 40 and the second
        // 41; a multiple of 5 is needed.
        QCOMPARE(checkCheckout(einvoiceSale("04595257")), std::nullopt);
        const std::optional<Refusal> bad = checkCheckout(einvoiceSale("04595258"));
        QVERIFY(bad);
        QCOMPARE(bad->focus, int(TaxNumber));
        // A mobile barcode carrier is a slash and seven more characters; this one stops after
        // four.
        QCOMPARE(checkCheckout(einvoiceSale({}, "/3ABC")).value().focus, int(Carrier));
        // The same carrier is accepted in the next test, so it is the donation code beside it that
        // is refused, and the focus goes there.
        QCOMPARE(checkCheckout(einvoiceSale({}, "/3ABC+7A", "168")).value().focus, int(Donation));
    }

    void aSaleTakesTheNextNumberOfItsPeriodWithItsRows()
    {
        test::TestStore store;
        einvoice::addRange(store.db(), "11512", "AB", "12345600", "12345649");
        // Both periods have a range, so the numbers below show that the sale's day picks the
        // range, not the order of entry.
        einvoice::addRange(store.db(), "11602", "CD", "00000000", "00000049");
        keyTwoLines(store);
        SaleRow row;
        const CheckoutResult first = storeSale(store.db(), einvoiceSale({}, "/3ABC+7A"), store.profile(), row);
        QCOMPARE(first.outcome, CheckoutOutcome::Stored);
        QCOMPARE(first.einvoiceNumber, QString("AB12345600"));
        const QList<QStringList> rows = store.texts("銷售主檔");
        QCOMPARE(rows.size(), 2);
        // Each goods line becomes its own row, and all rows of one sale repeat its number and
        // date.
        for (const QStringList &r : rows) {
            QCOMPARE(r[5], QString("AB12345600"));
            QCOMPARE(r[6], QString("D"));
            QCOMPARE(r[11], QString("2026/12/31"));
        }
        const einvoice::IssuedInvoice invoice = *einvoice::readIssuedInvoice(store.db(), "AB12345600");
        QCOMPARE(invoice.totalAmount, 1500);
        QCOMPARE(invoice.carrierId, QString("/3ABC+7A"));
        // The invoice went to a carrier, so it does not count as printed.
        QVERIFY(!invoice.printed);
        QCOMPARE(invoice.sellerBan, store.profile().統一編號);
        QCOMPARE(invoice.items.size(), 2);
        QCOMPARE(store.texts("臨時銷售檔").size(), 0);

        // The next day is in the next period, and a deposit's invoice carries the deposit.
        today::set(QDate(2027, 1, 1));
        // The first sale emptied 臨時銷售檔, so this deposit has no goods lines; its invoice is for the
        // 500 paid now, not for the order's 3000.
        CounterScreen deposit = einvoiceSale();
        deposit.mode = OrderMode::Deposit;
        deposit.orderNumber = "O1";
        deposit.priceText = "500";
        deposit.totalText = "3000";
        QCOMPARE(storeSale(store.db(), deposit, store.profile(), row).einvoiceNumber, QString("CD00000000"));
        QCOMPARE(einvoice::readIssuedInvoice(store.db(), "CD00000000")->totalAmount, 500);
        // initTestCase runs only once, so the pinned day has to be put back for the tests that
        // follow.
        today::set(QDate(2026, 12, 31));
    }

    void noNumberLeftStoresNothing()
    {
        test::TestStore store;
        einvoice::addRange(store.db(), "11602", "CD", "00000000", "00000049"); // another period only
        keyTwoLines(store);
        SaleRow row;
        const CheckoutResult result = storeSale(store.db(), einvoiceSale(), store.profile(), row);
        QCOMPARE(result.outcome, CheckoutOutcome::NoNumberLeft);
        // The prompt names the period as a clerk reads it, not as the code 11512.
        QVERIFY(result.refusal->prompt.contains("115年11-12月"));
        QCOMPARE(store.texts("銷售主檔").size(), 0);
        QCOMPARE(store.texts("臨時銷售檔").size(), 2);
        QCOMPARE(store.texts("電子發票").size(), 0);
    }

    void aSaleThatIsNotStoredLeavesItsNumberUnused()
    {
        test::TestStore store;
        einvoice::addRange(store.db(), "11512", "AB", "12345600", "12345649");
        // A line the sale refuses (a quantity beyond 16 bits), and a sale without lines.
        store.insert("臨時銷售檔", {"12345", "滑鼠", 40000, 1, 40000});
        SaleRow row;
        // 40000 is above 32767, the largest signed 16-bit value.
        QCOMPARE(storeSale(store.db(), einvoiceSale(), store.profile(), row).outcome, CheckoutOutcome::LineRefused);
        // Without this the refused line would still be there and the second sale would fail for
        // the first reason again.
        store.exec("DELETE FROM 臨時銷售檔");
        QCOMPARE(storeSale(store.db(), einvoiceSale(), store.profile(), row).outcome, CheckoutOutcome::NoLines);
        // Two failed sales later the first number of the range is still the next one.
        QCOMPARE(einvoice::peekNumber(store.db(), "11512"), QString("AB12345600"));
        QCOMPARE(store.texts("電子發票").size(), 0);
    }

    // No e-invoice for 0: refused before a number is taken, nothing stored.
    void zeroAmountsAreRefusedBeforeANumberIsTaken_data()
    {
        QTest::addColumn<QVariantList>("lines"); // price, quantity pairs; empty: a deposit of 0
        QTest::addColumn<QString>("named");
        QTest::newRow("price 0") << QVariantList{0, 1, 0, 2} << "金額是 0";
        // The other line still brings the total to 100, so a check of the total alone would let
        // this through; the prompt has to point at the second line.
        QTest::newRow("a line of quantity 0") << QVariantList{100, 1, 250, 0} << "第 2 筆";
        QTest::newRow("a deposit of 0") << QVariantList{} << "金額是 0";
    }
    void zeroAmountsAreRefusedBeforeANumberIsTaken()
    {
        QFETCH(QVariantList, lines);
        QFETCH(QString, named);
        test::TestStore store;
        einvoice::addRange(store.db(), "11512", "AB", "12345600", "12345649");
        CounterScreen sale = einvoiceSale();
        // The test data gives price before quantity while the table takes quantity first, hence
        // lines[i + 1] ahead of lines[i]. For 100, 1, 250, 0 this keys P0 with amount 100 and P2
        // with amount 0.
        for (qsizetype i = 0; i < lines.size(); i += 2)
            store.insert("臨時銷售檔", {"P" + QString::number(i), "線", lines[i + 1], lines[i],
                                        lines[i].toInt() * lines[i + 1].toInt()});
        if (lines.isEmpty()) {
            sale.mode = OrderMode::Deposit;
            sale.orderNumber = "O1";
            sale.priceText = "0";
            sale.totalText = "500";
        }
        SaleRow row;
        const CheckoutResult result = storeSale(store.db(), sale, store.profile(), row);
        QCOMPARE(result.outcome, CheckoutOutcome::LineRefused);
        QVERIFY2(result.refusal->prompt.contains(named), qPrintable(result.refusal->prompt));
        QCOMPARE(einvoice::peekNumber(store.db(), "11512"), QString("AB12345600"));
        QCOMPARE(store.texts("銷售主檔").size(), 0);
        QCOMPARE(store.texts("電子發票").size(), 0);
    }

    // One reading of the clock stamps the sale: its day, its time and its number's period agree.
    void aSaleAtMidnightIsStampedByOneReading()
    {
        test::TestStore store;
        einvoice::addRange(store.db(), "11512", "AB", "12345600", "12345649");
        einvoice::addRange(store.db(), "11602", "CD", "00000000", "00000049");
        SaleRow row;
        // The two moments are one millisecond apart but lie in different periods. Today stays
        // pinned to 2026-12-31, so in the second pass a date taken from there instead of from the
        // given time would show.
        for (const QDateTime &at :
             {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)), QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0))}) {
            keyTwoLines(store);
            const QString number = storeSale(store.db(), einvoiceSale(), store.profile(), row, at).einvoiceNumber;
            const einvoice::IssuedInvoice invoice = *einvoice::readIssuedInvoice(store.db(), number);
            QCOMPARE(invoice.period, einvoice::periodOf(at.date()));
            QCOMPARE(invoice.date, at.date());
            // The invoice keeps whole seconds: 23:59:59.999 is stored as 23:59:59, cut off and not
            // rounded up into the next day.
            QCOMPARE(invoice.time, QTime(at.time().hour(), at.time().minute(), at.time().second()));
            // Selected by number, because in the second pass the table also holds the rows of the
            // first sale.
            QCOMPARE(store.texts("銷售主檔", QString("發票號碼 = '%1'").arg(number)).first()[11],
                     at.date().toString("yyyy/MM/dd"));
        }
        // Each range has moved on by exactly one number.
        QCOMPARE(einvoice::peekNumber(store.db(), "11512"), QString("AB12345601"));
        QCOMPARE(einvoice::peekNumber(store.db(), "11602"), QString("CD00000001"));
    }

    // An order's e-invoices add up to its total: the settlement's bills what is still owed, as one line
    // named after the order (amounts may not be negative in the message).
    void aSettlementBillsWhatIsStillOwed()
    {
        test::TestStore store;
        einvoice::addRange(store.db(), "11512", "AB", "12345600", "12345649");
        SaleRow row;
        CounterScreen deposit = einvoiceSale();
        deposit.mode = OrderMode::Deposit;
        deposit.orderNumber = "O1";
        deposit.priceText = "100";
        deposit.totalText = "500";
        QCOMPARE(storeSale(store.db(), deposit, store.profile(), row).einvoiceNumber, QString("AB12345600"));
        // A second deposit on paper counts as well: it is invoiced too.
        CounterScreen paper = deposit;
        // A paper invoice brings its own typed prefix and serial, so it takes nothing from the
        // electronic range.
        paper.kind = InvoiceKind::TwoPart;
        paper.prefix = "ZZ";
        paper.serial = "00000001";
        paper.priceText = "50";
        QCOMPARE(storeSale(store.db(), paper, store.profile(), row).outcome, CheckoutOutcome::Stored);

        store.insert("臨時銷售檔", {"12345", "印表機", 1, 500, 500});
        CounterScreen settle = einvoiceSale();
        settle.mode = OrderMode::Settlement;
        settle.orderNumber = "O1";
        // The screen names only the first deposit of 100. The expected 350 is 500 - 100 - 50, so
        // the deduction has to come from the deposits stored for O1, not from this field.
        settle.priceText = "100";
        settle.totalText = "500";
        const CheckoutResult settled = storeSale(store.db(), settle, store.profile(), row);
        QCOMPARE(settled.outcome, CheckoutOutcome::Stored);
        QCOMPARE(settled.amount, 350.0);
        const einvoice::IssuedInvoice invoice = *einvoice::readIssuedInvoice(store.db(), settled.einvoiceNumber);
        QCOMPARE(invoice.totalAmount, 350);
        // However the tax is rounded, the two parts must add up to the billed total.
        QCOMPARE(invoice.salesAmount + invoice.taxAmount, 350);
        QCOMPARE(invoice.depositDeducted, 150);
        QCOMPARE(invoice.items.size(), 1); // the goods stay as sold in 銷售主檔
        // Checks the message itself as well as the stored invoice, since the single line for the
        // balance has to appear in both.
        const QString f0401 = QString::fromUtf8(
            einvoice::storedMessage(store.db(), store.profile(),
                                    einvoice::messageRecord(store.db(), einvoice::MigKind::F0401, invoice.number)));
        QCOMPARE(f0401.count("<ProductItem>"), 1);
        QVERIFY2(f0401.contains("<Description>訂單 O1 取貨尾款（商品 500 元扣除訂金 150 元）</Description>"),
                 qPrintable(f0401));
        QVERIFY(f0401.contains("<Amount>350</Amount>") && f0401.contains("<TotalAmount>350</TotalAmount>"));

        // Nothing is left to bill once the deposits cover the goods: no invoice of 0.
        CounterScreen second = deposit;
        // O2 has one deposit of 100 and goods of 100, so 100 - 100 leaves 0. The deposits of O1
        // must not be counted here.
        second.orderNumber = "O2";
        storeSale(store.db(), second, store.profile(), row);
        store.insert("臨時銷售檔", {"12345", "墨水", 1, 100, 100});
        settle.orderNumber = "O2";
        const CheckoutResult covered = storeSale(store.db(), settle, store.profile(), row);
        QCOMPARE(covered.outcome, CheckoutOutcome::LineRefused);
        QVERIFY(covered.refusal->prompt.contains("訂金已開立發票 100 元"));
    }

    // A range recorded before overlaps were refused gives a number issued before: the sale says so in
    // words, stores nothing and leaves the range as it was.
    void aNumberIssuedBeforeIsRefusedInWords()
    {
        test::TestStore store;
        einvoice::addRange(store.db(), "11510", "AB", "12345600", "12345649");
        keyTwoLines(store);
        SaleRow row;
        // Sold on 1 October, so it falls in period 11510 and uses up AB12345600, the number the
        // December range will offer again.
        storeSale(store.db(), einvoiceSale(), store.profile(), row, QDateTime(QDate(2026, 10, 1), QTime(9, 0)));
        // Written straight into the table, because addRange would refuse a range that overlaps the
        // one above.
        store.exec("INSERT INTO 電子發票字軌 VALUES ('11512', 'AB', 12345600, 12345649, 12345600, '2026/12/01')");
        // The October sale cleared its lines, so the second sale needs them keyed again.
        keyTwoLines(store);
        const CheckoutResult result = storeSale(store.db(), einvoiceSale(), store.profile(), row);
        QCOMPARE(result.outcome, CheckoutOutcome::NumberIssuedBefore);
        QVERIFY(result.refusal->prompt.contains("AB-12345600 以前已經開立過"));
        // The database's own constraint error must not reach the clerk.
        QVERIFY(!result.refusal->prompt.contains("UNIQUE"));
        QCOMPARE(einvoice::peekNumber(store.db(), "11512"), QString("AB12345600"));
        QCOMPARE(store.texts("臨時銷售檔").size(), 2);
        // Only the October invoice is there.
        QCOMPARE(store.texts("電子發票").size(), 1);
    }

    // What the invoice's message could never carry is refused before a number is taken: the lines
    // stay for a correction, the number stays for the next sale.
    void whatItsMessageCannotCarryTakesNoNumber_data()
    {
        // Each row spoils one of the three texts and leaves the other two usable, so the reason
        // found can only come from that one.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reason");
        const QString shop = test::TestStore::sampleProfile().店別;
        const QString address = "新北市板橋區文化路一段1號";
        // One character over the limit of 500; the shop name below is likewise one over its 60.
        QTest::newRow("name of 501") << QString(501, u'鼠') << shop << address
                                     << "商品名稱有 501 個字,電子發票最多 500 個字";
        QTest::newRow("empty name") << "" << shop << address << "第 1 筆沒有商品名稱";
        // The tab sits inside the name, where trimming the ends would not remove it.
        QTest::newRow("name with a tab") << "滑鼠\t墊" << shop << address << "第 1 筆(料號 12345)有控制字元";
        QTest::newRow("shop name of 61") << "滑鼠" << QString(61, u'店') << address
                                         << "公司名稱有 61 個字,電子發票最多 60 個字";
        QTest::newRow("no address") << "滑鼠" << shop << ""
                                    << "公司地址是空的";
    }
    void whatItsMessageCannotCarryTakesNoNumber()
    {
        QFETCH(QString, name);
        QFETCH(QString, shop);
        QFETCH(QString, address);
        QFETCH(QString, reason);
        test::TestStore store;
        einvoice::addRange(store.db(), "11512", "AB", "12345600", "12345649");
        store.insert("臨時銷售檔", {"12345", name, 1, 150, 150});
        // The company's name and address come from the profile handed to storeSale, so a changed
        // copy is enough and the store's own tables stay as they are.
        StoreInfo profile = store.profile();
        profile.店別 = shop;
        profile.門市地址 = address;
        SaleRow row;
        const CheckoutResult result = storeSale(store.db(), einvoiceSale(), profile, row);
        QCOMPARE(result.outcome, CheckoutOutcome::LineRefused);
        QVERIFY2(result.refusal && result.refusal->prompt.contains(reason), qPrintable(result.refusal->prompt));
        // A number taken for an invoice that cannot be sent would leave a gap to account for, so
        // the range must not have moved.
        QCOMPARE(einvoice::peekNumber(store.db(), "11512"), QString("AB12345600"));
        QCOMPARE(store.texts("電子發票").size(), 0);
        QCOMPARE(store.texts("臨時銷售檔").size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_EinvoiceCheckout)
#include "tst_EinvoiceCheckout.moc"
