#include "TestStore.h"
#include "counter/CheckoutRun.h"
#include "einvoice/MigOutbox.h"
#include "einvoice/NumberRanges.h"
#include "shared/Today.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::counter;

namespace {

// Outputs that record what was asked of them; the proof's printer fails when told.
struct Outputs {
    QString folder;
    QString printer;
    bool proofFails = false;
    QStringList proofs;

    SaleOutputs seams()
    {
        return {[this] {
                    return einvoice::StallMessages{folder, QString()};
                },
                [this] { return printer; },
                [this](const QString &number) {
                    proofs << number;
                    if (proofFails)
                        throw NaloError(err::PathFileAccess, QStringLiteral("收據印表機沒有回應"));
                }};
    }
};

} // namespace

class tst_CheckoutRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { today::set(QDate(2026, 12, 31)); }
    void cleanupTestCase() { today::set(QDate()); }

    // An e-invoice whose proof did not print: the sale and its number stay, its F0401 was recorded with
    // the sale and written once, and the failure comes back to be shown.
    void anEinvoiceIsStoredItsMessageWrittenThenItsProofPrinted()
    {
        test::TestStore store;
        einvoice::addRange(store.db(), "11512", "AB", "12345600", "12345649");
        store.insert("臨時銷售檔", {"12345", "滑鼠", 2, 150, 300});
        Outputs out{store.path("einvoice"), store.path("lpt1"), true};
        CounterScreen screen;
        screen.kind = InvoiceKind::Electronic;
        SaleRow row;
        const CheckoutRun run = runCheckout(store.db(), screen, store.profile(), row, 0, out.seams());

        QCOMPARE(run.sale.outcome, CheckoutOutcome::Stored);
        QCOMPARE(run.sale.einvoiceNumber, QString("AB12345600"));
        QCOMPARE(run.messageProblems, QStringList());
        QVERIFY(QFile::exists(store.path("einvoice/F0401_AB12345600.xml")));
        QCOMPARE(store.texts("電子發票訊息", "訊息別 = 'F0401'").size(), 1);
        QCOMPARE(einvoice::messageRecord(store.db(), einvoice::MigKind::F0401, "AB12345600").state,
                 einvoice::state::Written);
        QCOMPARE(out.proofs, QStringList{"AB12345600"});
        QVERIFY(run.printFailure);
        QCOMPARE(run.printFailure->detail(), QString("收據印表機沒有回應"));
        QCOMPARE(store.rows("銷售主檔").size(), 1);
        QVERIFY(!QFile::exists(store.path("lpt1"))); // no paper invoice for an e-invoice
    }

    // The cash-register invoice prints on LPT1 with the order's deposit; a sale refused or hand-written
    // prints nothing.
    void whatIsPrintedAfterWhichSale_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("forms");
        QTest::newRow("cash register") << int(InvoiceKind::CashRegister) << true << int(CheckoutOutcome::Stored) << 1;
        QTest::newRow("hand-written") << int(InvoiceKind::TwoPart) << true << int(CheckoutOutcome::Stored) << 0;
        QTest::newRow("no lines") << int(InvoiceKind::CashRegister) << false << int(CheckoutOutcome::NoLines) << 0;
    }
    void whatIsPrintedAfterWhichSale()
    {
        QFETCH(int, kind);
        QFETCH(bool, keyed);
        QFETCH(int, outcome);
        QFETCH(int, forms);
        test::TestStore store;
        if (keyed)
            store.insert("臨時銷售檔", {"12345", "滑鼠", 2, 150, 300});
        Outputs out{store.path("einvoice"), store.path("lpt1")};
        CounterScreen screen;
        screen.kind = InvoiceKind(kind);
        screen.prefix = "AB";
        screen.serial = "00001234";
        SaleRow row;
        const CheckoutRun run = runCheckout(store.db(), screen, store.profile(), row, 500, out.seams());
        QCOMPARE(int(run.sale.outcome), outcome);
        QCOMPARE(run.formsPrinted, forms);
        QCOMPARE(QFile::exists(store.path("lpt1")), forms > 0);
        QCOMPARE(run.orderDeposit, 500); // no order settled: the last one's deposit stays
        QVERIFY(!run.printFailure);
        QVERIFY(out.proofs.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_CheckoutRun)
#include "tst_CheckoutRun.moc"
