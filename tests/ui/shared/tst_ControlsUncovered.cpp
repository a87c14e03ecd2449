// No window has a control over another, labels included: a caption over a button takes its clicks, a
// label over a figure hides it. Each window is checked as it is shown, the sales screen also with what
// it shows only for e-invoices.

#include "CoveringControls.h"
#include "ModalWindows.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "consolidation/HeadOfficeWindow.h"
#include "counter/SalesScreen.h"
#include "einvoice/NumberRanges.h"
#include "products/BarcodeQueryWindow.h"
#include "products/LabelWindow.h"
#include "setup/StoreProfileWindow.h"
#include "shared/Today.h"
#include "transactions/ReturnsWindow.h"
#include "transactions/VoidRegisterWindow.h"
#include "utilities/AboutBox.h"
#include "utilities/MenuCalculator.h"
#include "utilities/StartupCalculator.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace nalo;

using MakeWindow = std::function<QWidget *(SalesScreen &, Dialogs &)>;
// Lets a MakeWindow travel through the test data table, which stores its cells by meta type. It
// has to stand outside any namespace and before the first addColumn<MakeWindow>().
Q_DECLARE_METATYPE(MakeWindow)

class tst_ControlsUncovered : public QObject {
    Q_OBJECT

private slots:
    // The date must lie in the period of the number range added below: 2026 is year 115 of the
    // Minguo calendar (2026 - 1911), and November belongs to the two-month period that ends with
    // month 12, hence "11512".
    void initTestCase() { today::set(QDate(2026, 11, 5)); }
    void cleanupTestCase() { today::set(QDate()); }

    // The rows carry functions instead of windows, because the store and the sales screen a window
    // needs are only created in the test itself. A new window needs a row here to be checked.
    void noControlCoversAnother_data()
    {
        QTest::addColumn<bool>("headOffice");
        QTest::addColumn<MakeWindow>("make");
        // The only row that returns the sales screen itself, which the test must not delete.
        QTest::newRow("sales screen") << false << MakeWindow([](SalesScreen &w, Dialogs &) { return &w; });
        QTest::newRow("returns") << false
                                 << MakeWindow([](SalesScreen &w, Dialogs &d) { return new ReturnsWindow(d, &w); });
        QTest::newRow("void register") << false << MakeWindow([](SalesScreen &w, Dialogs &d) {
            return new VoidRegisterWindow(d, &w);
        });
        QTest::newRow("store profile") << false << MakeWindow([](SalesScreen &w, Dialogs &d) {
            return new StoreProfileWindow(d, &w);
        });
        QTest::newRow("labels") << false
                                << MakeWindow([](SalesScreen &w, Dialogs &d) { return new LabelWindow(d, &w); });
        QTest::newRow("barcode query") << false << MakeWindow([](SalesScreen &w, Dialogs &d) {
            return new BarcodeQueryWindow(d, &w);
        });
        // The only row that asks for a head office store.
        QTest::newRow("head office") << true << MakeWindow([](SalesScreen &w, Dialogs &d) {
            return new HeadOfficeWindow(d, &w);
        });
        QTest::newRow("about box") << false << MakeWindow([](SalesScreen &w, Dialogs &d) {
            return new AboutBox(w, d, QCoreApplication::applicationDirPath());
        });
        QTest::newRow("calculator") << false << MakeWindow([](SalesScreen &w, Dialogs &) {
            return StartupCalculator::showBeside(w);
        });
        QTest::newRow("menu calculator") << false << MakeWindow([](SalesScreen &w, Dialogs &) {
            return MenuCalculator::showFor(w);
        });
    }

    void noControlCoversAnother()
    {
        QFETCH(bool, headOffice);
        QFETCH(MakeWindow, make);
        test::TestStore store(headOffice);
        // With e-invoices on, so that the sales screen shows their kind, fields and count.
        einvoice::addRange(store.db(), "11512", "AB", "12345600", "12345649");
        test::ScriptedDialogs dialogs;
        SalesScreen sales(dialogs);
        test::showActive(sales);
        sales.refreshTotals();
        QWidget *window = make(sales, dialogs);
        // Declared after sales, so it is destroyed first: the window leaves its parent before the
        // parent goes, and nothing is deleted twice. The sales screen lives on the stack and is
        // therefore not owned here.
        const std::unique_ptr<QWidget> owned(window == &sales ? nullptr : window);
        // show() returns at once, also for the dialogs that the program runs modally, so the check
        // can follow in the same function.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Measured only after the window is exposed, when its controls have their final places.
        // Each entry found becomes a line of the failure message.
        const QStringList covering = test::coveringControls(*window);
        QVERIFY2(covering.isEmpty(), qPrintable(covering.join('\n')));
    }
};

QTEST_MAIN(tst_ControlsUncovered)
#include "tst_ControlsUncovered.moc"
