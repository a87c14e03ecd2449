#include "TestStore.h"
#include "counter/Checkout.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/IssuedInvoice.h"
#include "einvoice/NumberRanges.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::counter;

namespace {

CounterScreen einvoiceSale(const QString &ban = {}, const QString &carrier = {}, const QString &donation = {})
{
    CounterScreen s;
    s.kind = InvoiceKind::Electronic;
    s.taxNumber = ban;
    s.carrier = carrier;
    s.donation = donation;
    return s;
}

void keyTwoLines(const test::TestStore &store)
{
    store.insert("臨時銷售檔", {"12345", "滑鼠", 2, 150, 300});
    store.insert("臨時銷售檔", {"4712345678901", "鍵盤", 1, 1200, 1200});
}

} // namespace

class tst_EinvoiceCheckout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { today::set(QDate(2026, 12, 31)); }
    void cleanupTestCase() { today::set(QDate()); }

    void checksTheBuyerNotATypedNumber()
    {
        // No number on the screen: the program takes it.
        QCOMPARE(checkCheckout(einvoiceSale()), std::nullopt);
        QCOMPARE(checkCheckout(einvoiceSale("04595257")), std::nullopt);
        const std::optional<Refusal> bad = checkCheckout(einvoiceSale("04595258"));
        QVERIFY(bad);
        QCOMPARE(bad->focus, int(TaxNumber));
        QCOMPARE(checkCheckout(einvoiceSale({}, "/3ABC")).value().focus, int(Carrier));
        QCOMPARE(checkCheckout(einvoiceSale({}, "/3ABC+7A", "168")).value().focus, int(Donation));
    }

    void aSaleTakesTheNextNumberOfItsPeriodWithItsRows()
    {
        test::TestStore store;
        einvoice::addRange(store.db(), "11512", "AB", "12345600", "12345649");
        einvoice::addRange(store.db(), "11602", "CD", "00000000", "00000049");
        keyTwoLines(store);
        SaleRow row;
        const CheckoutResult first = storeSale(store.db(), einvoiceSale({}, "/3ABC+7A"), store.profile(), row);
        QCOMPARE(first.outcome, CheckoutOutcome::Stored);
        QCOMPARE(first.einvoiceNumber, QString("AB12345600"));
        const QList<QStringList> rows = store.texts("銷售主檔");
        QCOMPARE(rows.size(), 2);
        for (const QStringList &r : rows) {
            QCOMPARE(r[5], QString("AB12345600"));
            QCOMPARE(r[6], QString("D"));
            QCOMPARE(r[11], QString("2026/12/31"));
        }
        const einvoice::IssuedInvoice invoice = *einvoice::readIssuedInvoice(store.db(), "AB12345600");
        QCOMPARE(invoice.totalAmount, 1500);
        QCOMPARE(invoice.carrierId, QString("/3ABC+7A"));
        QVERIFY(!invoice.printed);
        QCOMPARE(invoice.sellerBan, store.profile().統一編號);
        QCOMPARE(invoice.items.size(), 2);
        QCOMPARE(store.texts("臨時銷售檔").size(), 0);

        // The next day is in the next period, and a deposit's invoice carries the deposit.
        today::set(QDate(2027, 1, 1));
        CounterScreen deposit = einvoiceSale();
        deposit.mode = OrderMode::Deposit;
        deposit.orderNumber = "O1";
        deposit.priceText = "500";
        deposit.totalText = "3000";
        QCOMPARE(storeSale(store.db(), deposit, store.profile(), row).einvoiceNumber, QString("CD00000000"));
        QCOMPARE(einvoice::readIssuedInvoice(store.db(), "CD00000000")->totalAmount, 500);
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
        QCOMPARE(storeSale(store.db(), einvoiceSale(), store.profile(), row).outcome, CheckoutOutcome::LineRefused);
        store.exec("DELETE FROM 臨時銷售檔");
        QCOMPARE(storeSale(store.db(), einvoiceSale(), store.profile(), row).outcome, CheckoutOutcome::NoLines);
        QCOMPARE(einvoice::peekNumber(store.db(), "11512"), QString("AB12345600"));
        QCOMPARE(store.texts("電子發票").size(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_EinvoiceCheckout)
#include "tst_EinvoiceCheckout.moc"
