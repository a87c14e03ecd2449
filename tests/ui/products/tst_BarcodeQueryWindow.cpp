// The barcode query beside the sales screen: the length check, the look-up as typed, the typed text
// selected after each query, Enter, and a store that cannot be read.

#include "ModalWindows.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "counter/SalesScreen.h"
#include "products/BarcodeQueryWindow.h"
#include "utilities/StartupCalculator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace nalo;

namespace {

// Drives the barcode query window by simulated keys and clicks against a temporary store, then
// reads its label, its field and the recorded dialogs. This fixture fills 新產品編號 with pairs of new
// and old barcode before it shows the window, and the first three tests each build a fresh one, so
// no answer or message carries over. The last test sets up its own store and opens the window
// beside a sales screen instead. Members are built in order, so the dialogs exist before the
// window that refers to them and outlive it.
struct Query {
    test::TestStore store;
    test::ScriptedDialogs dialogs;
    BarcodeQueryWindow w{dialogs};

    Query()
    {
        store.insert("新產品編號", {"4719876543210", "4712345678901"});
        store.insert("新產品編號", {"47112345", "10481"});
        // A null old barcode: the row is found but has nothing to show.
        store.insert("新產品編號", {"4710000000001", QVariant()});
        test::showActive(w);
    }

    void ask(const QString &barcode)
    {
        w.Text1->setFocus();
        // With the old text selected, the first key typed replaces it instead of adding to it.
        w.Text1->selectAll();
        QTest::keyClicks(w.Text1, barcode);
        QTest::keyClick(w.Text1, Qt::Key_Return);
    }

    // The next scan can then overwrite the field without a click. Focus is checked too, since a
    // selection alone would not receive the keys.
    bool typedIsSelected() const { return w.Text1->hasFocus() && w.Text1->selectedText() == w.Text1->text(); }
};

} // namespace

class tst_BarcodeQueryWindow : public QObject {
    Q_OBJECT
private slots:
    void theOldBarcodeOfANewOne_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("13 characters") << "4719876543210"
                                       << "4712345678901";
        QTest::newRow("8 characters") << "47112345"
                                      << "10481";
        QTest::newRow("not in the table") << "4711111111111"
                                          << "查無此條碼!";
        // The blank and 12 digits make 13 characters, so the length check passes and the look-up
        // fails. Trimmed, the text would be 12 long and bring up a dialog instead of this label.
        QTest::newRow("a leading blank counts") << " 471987654321"
                                                << "查無此條碼!";
    }

    void theOldBarcodeOfANewOne()
    {
        QFETCH(QString, barcode);
        QFETCH(QString, shown);
        Query q;
        q.ask(barcode);
        // A barcode that is not found is answered in the label, never by a dialog.
        QVERIFY(q.dialogs.messages.isEmpty());
        QCOMPARE(q.w.lblMessage->text(), shown);
        QVERIFY(q.typedIsSelected());
        QCOMPARE(q.w.lblMessage->accessibleName(), shown);
    }

    void aWrongLengthIsRefusedAndKeepsTheLastAnswer()
    {
        Query q;
        // Puts 10481 in the label, so that a refusal that cleared or changed it would show.
        q.ask("47112345");
        for (const QString &barcode : {"471987654321", "47198765432100", ""}) {
            q.dialogs.clear();
            q.ask(barcode);
            QCOMPARE(q.dialogs.messages.size(), 1);
            QCOMPARE(q.dialogs.messages[0].prompt, QString("輸入的條碼編號錯誤!\t\n條碼應該是 13 碼或 8 碼"));
            QCOMPARE(q.dialogs.messages[0].title, QString("條碼查詢"));
            QCOMPARE(q.dialogs.messages[0].icon, BoxIcon::Stop);
            QCOMPARE(q.w.lblMessage->text(), QString("10481"));
            QVERIFY(q.typedIsSelected());
        }
    }

    void aFailureIsReportedAndTheWindowStaysUsable()
    {
        Query q;
        // The store out of reach at the first query: reported; back again, the next query works.
        QVERIFY(QFile::rename(q.store.path("nalo.mdb"), q.store.path("away.mdb")));
        q.ask("4719876543210");
        QCOMPARE(q.dialogs.messages.size(), 1);
        QCOMPARE(q.dialogs.messages[0].title, QString("程式錯誤"));
        QVERIFY(q.typedIsSelected());
        QVERIFY(QFile::rename(q.store.path("away.mdb"), q.store.path("nalo.mdb")));
        // Nothing is retyped: the button queries the text left in the field by the failed attempt.
        q.w.Command1->click();
        QCOMPARE(q.w.lblMessage->text(), QString("4712345678901"));

        q.dialogs.clear();
        q.ask("4710000000001"); // its 舊條碼 is empty
        QCOMPARE(q.dialogs.messages.size(), 1);
        QCOMPARE(q.dialogs.messages[0].title, QString("條碼查詢"));
        // The 4712345678901 from the query before must not stay beside a barcode it does not
        // belong to.
        QVERIFY(q.w.lblMessage->text().isEmpty());
        q.w.Command2->click();
        QVERIFY(!q.w.isVisible());
    }

    // At start-up it stands beside the sales screen, clear of the calculator, and leaves the sales screen
    // the active window.
    void itStandsBesideTheSalesScreen()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen main(dialogs);
        test::showActive(main);
        StartupCalculator *calculator = StartupCalculator::showBeside(main);
        BarcodeQueryWindow *query = BarcodeQueryWindow::showBeside(main, dialogs);
        main.activateWindow();
        // Waits for exposure, not activation, because the sales screen is to stay active.
        QVERIFY(QTest::qWaitForWindowExposed(query));
        QCOMPARE(query->windowTitle(), QString("產品條碼查詢"));
        QVERIFY(!query->frameGeometry().intersects(calculator->frameGeometry()));
        // The window manager puts the sales screen elsewhere: the calculator follows it, and this one the
        // calculator.
        const QPoint before = query->frameGeometry().topLeft();
        main.move(main.pos() + QPoint(0, 40));
        // The move reaches the followers through the event loop, so the position is polled.
        QTRY_VERIFY(query->frameGeometry().topLeft() != before);
        // QRect's bottom() is the last row inside the frame, so 11 leaves a gap of 10: a
        // calculator ending at row 299 puts this window at 310.
        QCOMPARE(query->frameGeometry().top(), calculator->frameGeometry().bottom() + 11);
        QVERIFY(!query->frameGeometry().intersects(calculator->frameGeometry()));
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QCOMPARE(QApplication::activeWindow(), &main);
        QVERIFY(!(query->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));
    }
};

QTEST_MAIN(tst_BarcodeQueryWindow)
#include "tst_BarcodeQueryWindow.moc"
