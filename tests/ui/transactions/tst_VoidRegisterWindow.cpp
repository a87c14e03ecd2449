// The void-invoice register window: Enter registers, the warning on leaving the field, the refusals,
// the grid of the whole register and a failing database.

#include "ModalWindows.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "shared/Today.h"
#include "transactions/VoidRegisterWindow.h"
#include "ui_VoidRegisterWindow.h"

#include <QTableView>
#include <QtTest>

using namespace nalo;

namespace {

// Leaves the focus in the field and sends no Enter or Tab, so each test decides how the field is
// left. The text is cleared first because a refused number stays there and would otherwise run
// into the next one.
void type(VoidRegisterWindow &w, const QString &text)
{
    w.Text1->setFocus();
    w.Text1->clear();
    QTest::keyClicks(w.Text1, text);
}

// Joins the first two columns of each row, as in "AB12345678 2024/03/15", so one comparison checks
// numbers, dates, order and row count together.
QStringList registered(const test::TestStore &store)
{
    QStringList rows;
    for (const QVariantList &row : store.rows("做廢發票"))
        rows << row[0].toString() + " " + row[1].toString();
    return rows;
}

} // namespace

// Each test builds its own store, so no registered number carries over. The window is declared
// last and therefore destroyed first, before the dialogs and the store it works with.
class tst_VoidRegisterWindow : public QObject {
    Q_OBJECT
private slots:
    // New rows are dated with this day, which is why the tests can expect 2024/03/15 literally.
    void initTestCase() { today::set(QDate(2024, 3, 15)); }
    void cleanupTestCase() { today::set(QDate()); }

    void enterRegistersTheNumberUpperCased()
    {
        test::TestStore store;
        // A row from an earlier day shows that the grid lists more than today's entries, and puts
        // the new number at row index 1.
        store.insert("做廢發票", {"AB00000001", "2024/01/02"});
        test::ScriptedDialogs dialogs;
        VoidRegisterWindow w(dialogs);
        test::showActive(w);
        QCOMPARE(w.windowTitle(), QString("報廢發票登錄"));
        QCOMPARE(w.form()->Label1->text(), QString("作廢發票登錄"));
        QCOMPARE(w.Adodc1()->rowCount(), 1);
        QCOMPARE(w.Adodc1()->headerData(0, Qt::Horizontal).toString(), QString("發票號碼"));
        QCOMPARE(w.Adodc1()->headerData(1, Qt::Horizontal).toString(), QString("日期"));
        QVERIFY(w.DataGrid1->isColumnHidden(2));
        QVERIFY(w.Command1[0]->isDefault());
        QCOMPARE(w.Text1->accessibleName(), QString("發票號碼"));
        QCOMPARE(w.Command1[0]->accessibleName(), QString("確 定"));
        QCOMPARE(w.Command1[1]->accessibleName(), QString("離開"));

        type(w, "ab12345678");
        QTest::keyClick(w.Text1, Qt::Key_Return);
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(registered(store), (QStringList{"AB00000001 2024/01/02", "AB12345678 2024/03/15"}));
        QVERIFY(w.Text1->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w.Text1); // the next number goes in at once
        QCOMPARE(w.Adodc1()->rowCount(), 2);
        // The grid moves to the row just added, index 1 of 2, so the cashier sees what was
        // registered.
        QCOMPARE(w.DataGrid1->currentIndex().row(), 1);
        QCOMPARE(w.DataGrid1->currentIndex().data().toString(), QString("AB12345678"));

        // An empty field: nothing.
        QTest::keyClick(w.Text1, Qt::Key_Return);
        // Enter and the button are both tried on the empty field; the count stays at the 2 rows
        // from before.
        w.Command1[0]->click();
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(store.rows("做廢發票").size(), 2);
    }

    void aWrongNumberIsWarnedOnLeavingAndRefused()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        VoidRegisterWindow w(dialogs);
        test::showActive(w);
        // Two letters and seven digits make nine characters, one short, so the length rule
        // answers.
        type(w, "ab1234567");
        QTest::keyClick(w.Text1, Qt::Key_Tab);
        QCOMPARE(dialogs.prompts(), QStringList{"  發票號碼錯誤,發票號碼必須是十碼數字 "});
        QCOMPARE(dialogs.messages[0].title, QString("發票號碼錯誤"));
        QCOMPARE(dialogs.messages[0].icon, BoxIcon::Stop);
        QVERIFY(QApplication::focusWidget() != w.Text1); // a warning only
        // A failed check on leaving keeps the text as typed, in lower case.
        QCOMPARE(w.Text1->text(), QString("ab1234567"));

        // Enter skips the check on leaving; the registration makes it.
        dialogs.clear();
        // Ten characters pass the length rule, but the last eight, "1234567x", end in a letter, so
        // the digit rule answers.
        type(w, "ab1234567x");
        QTest::keyClick(w.Text1, Qt::Key_Return);
        QCOMPARE(dialogs.prompts(), QStringList{"  發票號碼錯誤,發票後八碼應該數字 "});
        // Registration upper-cases the field even when it then refuses the number.
        QCOMPARE(w.Text1->text(), QString("AB1234567X"));
        QVERIFY(store.rows("做廢發票").isEmpty());

        // A click on "確 定" leaves the field first: the refusal is told once.
        dialogs.clear();
        type(w, "ab1234567");
        // A real mouse click moves the focus to the button, which click() would not do, so the
        // check on leaving and the registration both come into play. The one-element list proves
        // that only one box appeared.
        QTest::mouseClick(w.Command1[0], Qt::LeftButton);
        QCOMPARE(dialogs.prompts(), QStringList{"  發票號碼錯誤,發票號碼必須是十碼數字 "});
        QVERIFY(store.rows("做廢發票").isEmpty());

        // A good number leaves the field upper-cased and silent.
        dialogs.clear();
        type(w, "cd00000001");
        QTest::keyClick(w.Text1, Qt::Key_Tab);
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(w.Text1->text(), QString("CD00000001"));
    }

    void aNumberAlreadyRegisteredIsRefused()
    {
        test::TestStore store;
        store.insert("做廢發票", {"AB12345678", "2024/03/14"});
        test::ScriptedDialogs dialogs;
        VoidRegisterWindow w(dialogs);
        test::showActive(w);
        // The number is well formed and its stored date is the day before, so the refusal rests on
        // the number alone.
        type(w, "AB12345678");
        w.Command1[0]->click();
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages[0].prompt.contains("已經登錄"), qPrintable(dialogs.messages[0].prompt));
        QCOMPARE(store.rows("做廢發票").size(), 1);
        // A refused number stays in the field, while a successful registration empties it.
        QCOMPARE(w.Text1->text(), QString("AB12345678"));
    }

    void aDatabaseFailureIsReportedAndKeepsTheNumber()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        VoidRegisterWindow w(dialogs);
        test::showActive(w);
        // The trigger aborts each insert into this table but leaves reading alone, so the window
        // opens normally and fails only when it registers.
        store.exec("CREATE TRIGGER full BEFORE INSERT ON 做廢發票 BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        type(w, "AB12345678");
        QTest::keyClick(w.Text1, Qt::Key_Return);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages[0].prompt.startsWith("其他錯誤發生 Err Code "));
        QCOMPARE(dialogs.messages[0].title, QString("程式錯誤"));
        QCOMPARE(w.Text1->text(), QString("AB12345678"));

        // Once the cause is gone the same Enter registers it.
        store.exec("DROP TRIGGER full");
        dialogs.clear();
        // Nothing is typed again: this Enter depends on the number kept after the failure.
        QTest::keyClick(w.Text1, Qt::Key_Return);
        QVERIFY(dialogs.messages.isEmpty());
        // Exactly one row also shows that the failed attempt left nothing behind.
        QCOMPARE(registered(store), QStringList{"AB12345678 2024/03/15"});
    }
};

// The widgets and the focus checks need a QApplication, which this macro creates.
QTEST_MAIN(tst_VoidRegisterWindow)
#include "tst_VoidRegisterWindow.moc"
