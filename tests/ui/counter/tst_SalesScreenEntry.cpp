// The sales screen's entry row driven from the keyboard: setting the invoice number, keying lines,
// refusals on leaving a field, the part lookup, removing a line, the mode switches and the end of
// the invoice roll.

#include "ModalWindows.h"
#include "SalesScreenProbe.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "counter/InvoiceNumber.h"
#include "counter/SalesScreen.h"
#include "data/Connection.h"
#include "platform/DeviceMap.h"
#include "ui_SalesScreen.h"

#include <QtTest>

using namespace nalo;
using nalo::test::showActive;

namespace {

// Asked again for every key sequence, because Enter moves the focus. It is null while no window of
// the program is active, so a test must call showActive before it types through this.
QWidget *focused()
{
    return QApplication::focusWidget();
}

void pressEnter()
{
    // Goes to whatever has the focus, so a wrong jump of the focus makes the following keys land
    // in the wrong place and the test fail.
    QTest::keyClick(focused(), Qt::Key_Return);
}

// Part number, Enter, quantity, Enter, price, Enter: the focus is then on "增加 一筆", which Enter presses.
void keyLine(SalesScreen &w, const QString &part, const QString &quantity, const QString &price)
{
    // The focus is set by hand for the part number alone. From there on the screen's own jumps
    // carry the keys from field to field.
    test::inside(w).Text1[4]->setFocus();
    QTest::keyClicks(focused(), part);
    pressEnter();
    // The quantity field starts with "1", which the typed text replaces, so "2" gives 2 and not
    // 12.
    QTest::keyClicks(focused(), quantity);
    pressEnter();
    QTest::keyClicks(focused(), price);
    pressEnter();
    // The Enter before this one left the price field; this one presses the button.
    pressEnter();
}

// Lists the lines by rowid, the one thing that tells two lines with equal columns apart. It reads
// through a connection of its own, so it sees what is stored and not what the grid shows.
QList<qint64> lineRowids()
{
    Connection c;
    QSqlQuery q = c.exec("SELECT rowid FROM 臨時銷售檔 ORDER BY rowid");
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

} // namespace

// The controls are addressed by index. In Text1, 7 and 0 are the letters and digits of the invoice
// number, 4 the part number, 5 the quantity, 6 the price, 1 the order number and 3 the card
// number. Command1[5] adds a line, [3] removes one and [0] checks out. Option1[0] is the
// cash-register invoice, [1] and [4] the hand-written kinds, [2] card and [3] cash.
class tst_SalesScreenEntry : public QObject {
    Q_OBJECT

private slots:
    void theInvoiceNumberIsSetThroughItsDialog()
    {
        test::TestStore store;
        // A sale already stored under this number is what makes the first answer a duplicate.
        store.insertSale({{"發票號碼", "AB00001233"}});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);

        // A number already used is refused and the box reopens with it, upper-cased.
        dialogs.typed << "ab00001233"
                      << "ab00001234";
        test::inside(w).Command2->click();
        QCOMPARE(dialogs.inputs.size(), 2);
        QCOMPARE(dialogs.inputs[0].prompt, QString("請輸入發票號碼"));
        QCOMPARE(dialogs.inputs[0].title, QString("資料輸入"));
        // Empty the first time; on reopening the box offers the refused number, so the clerk can
        // correct it without typing it all again.
        QCOMPARE(dialogs.inputs[0].defaultText, QString());
        QCOMPARE(dialogs.inputs[1].defaultText, QString("AB00001233"));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].prompt, QString("  發票號碼重複,請確認是否輸入錯誤 "));
        QCOMPARE(dialogs.messages[0].title, QString("發票號碼錯誤"));
        QCOMPARE(dialogs.messages[0].icon, BoxIcon::Stop);
        // The number is split over two fields, two letters and eight digits.
        QCOMPARE(test::inside(w).Text1[7]->text(), QString("AB"));
        QCOMPARE(test::inside(w).Text1[0]->text(), QString("00001234"));

        // Cancel on the next click leaves the number; the box starts empty again.
        dialogs.clear();
        // No answer is left in the script, which counts as Cancel.
        test::inside(w).Command2->click();
        QCOMPARE(dialogs.inputs.size(), 1);
        QCOMPARE(dialogs.inputs[0].defaultText, QString());
        QCOMPARE(test::inside(w).Text1[7]->text() + test::inside(w).Text1[0]->text(), QString("AB00001234"));
        QVERIFY(dialogs.messages.isEmpty());
    }

    void twoLinesAreKeyedByKeyboardAlone()
    {
        test::TestStore store;
        // One part number of 5 digits and one of 13, the two lengths the screen accepts. The last
        // value is the part's cost, not its selling price.
        store.insertPart("12345", "光學滑鼠", 100);
        store.insertPart("4712345678901", "無線鍵盤", 600);
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);

        test::inside(w).Text1[4]->setFocus();
        QTest::keyClicks(focused(), "12345");
        pressEnter();
        // Enter on a known part number moves on to the quantity and fills in the name and the
        // cost.
        QCOMPARE(focused(), test::inside(w).Text1[5]);
        QCOMPARE(test::inside(w).Label5->text(), QString("光學滑鼠"));
        // This is the 100 stored with the part. The price is typed separately and may differ.
        QCOMPARE(test::inside(w).ItemCost, std::optional<double>(100));
        QTest::keyClicks(focused(), "2"); // replaces the "1" it starts with
        pressEnter();
        QCOMPARE(focused(), test::inside(w).Text1[6]);
        QTest::keyClicks(focused(), "150");
        pressEnter();
        QCOMPARE(focused(), test::inside(w).Command1[5]);
        pressEnter();

        // The entry row is ready for the next line.
        QCOMPARE(focused(), test::inside(w).Text1[4]);
        QVERIFY(test::inside(w).Text1[4]->text().isEmpty() && test::inside(w).Text1[6]->text().isEmpty()
                && test::inside(w).Label5->text().isEmpty());
        // The quantity goes back to "1" while the other fields are emptied, so a single piece
        // needs no typing.
        QCOMPARE(test::inside(w).Text1[5]->text(), QString("1"));

        keyLine(w, "4712345678901", "1", "1200");
        QVERIFY(dialogs.messages.isEmpty());

        const QList<QVariantList> lines = store.rows("臨時銷售檔");
        QCOMPARE(lines.size(), 2);
        // The amount is worked out by the screen: 2 x 150 = 300.
        QCOMPARE(lines[0], (QVariantList{"12345", "光學滑鼠", 2, 150, 300}));
        QCOMPARE(lines[1], (QVariantList{"4712345678901", "無線鍵盤", 1, 1200, 1200}));
        // The grid's model must show both lines without a refresh from the test. Column 0 is the
        // part number and column 4 the amount.
        QCOMPARE(w.Adodc1()->rowCount(), 2);
        QCOMPARE(w.Adodc1()->data(w.Adodc1()->index(1, 0)).toString(), QString("4712345678901"));
        QCOMPARE(w.Adodc1()->data(w.Adodc1()->index(1, 4)).toInt(), 1200);
        // Called directly so as not to wait for the timer: 300 + 1200 = 1500.
        w.refreshTotal();
        QCOMPARE(test::inside(w).Text2->text(), QString("1500"));
    }

    void theDigitFieldsHoldDigitsHoweverTheTextArrives()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);

        // Full-width mode of the Chinese input method: its commit is taken as the digits.
        test::inside(w).Text1[6]->setFocus();
        // Sent straight to the field, so the test needs no input method on the machine.
        QInputMethodEvent commit;
        commit.setCommitString("３５０");
        QCoreApplication::sendEvent(test::inside(w).Text1[6], &commit);
        // The full-width digits are stored as plain ones, which later conversion to a number
        // depends on.
        QCOMPARE(test::inside(w).Text1[6]->text(), QString("350"));
        // A paste or a drop with anything else is refused whole; the field keeps its digits.
        test::inside(w).Text1[6]->insert("元");
        QCOMPARE(test::inside(w).Text1[6]->text(), QString("350"));
        // With everything selected, the "1.5" would replace the whole content. The refusal has to
        // give back the old "1" and not leave the field empty.
        test::inside(w).Text1[5]->selectAll();
        test::inside(w).Text1[5]->insert("1.5");
        QCOMPARE(test::inside(w).Text1[5]->text(), QString("1"));
        // Plain and full-width digits mixed in one text of 13: all of them are kept, in their
        // order.
        test::inside(w).Text1[4]->insert("47123456７８９０1");
        QCOMPARE(test::inside(w).Text1[4]->text(), QString("4712345678901"));
        QTest::keyClicks(test::inside(w).Text1[5], "a");
        QCOMPARE(test::inside(w).Text1[5]->text(), QString("1"));
    }

    void aRefusalOnLeavingAFieldKeepsTheFocus_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("handWritten");
        QTest::addColumn<QString>("prompt"); // empty: the field is left
        QTest::addColumn<QString>("title");

        // Twelve digits fit neither accepted length, so the refusal comes before any lookup.
        QTest::newRow("part number of 12 digits")
            << 4 << "123456789012" << false << "         料號錯誤,請先修正料號         \n料號應該是 13 碼或 5 碼"
            << "錯誤";
        // 123456 is above the limit of 99999 named in the prompt. The row after this one types the
        // same price for a hand-written invoice, where it passes.
        QTest::newRow("six-digit price, cash-register invoice")
            << 6 << "123456" << false << "  電子發票的金額上限為99999元,請改用手開發票 "
            << "金額違反規定";
        QTest::newRow("six-digit price, hand-written invoice") << 6 << "123456" << true << ""
                                                               << "";
    }

    void aRefusalOnLeavingAFieldKeepsTheFocus()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(bool, handWritten);
        QFETCH(QString, prompt);
        QFETCH(QString, title);

        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        // The kind is chosen before the price is typed, because the limit is checked against it on
        // leaving the field.
        if (handWritten)
            test::inside(w).Option1[1]->click();

        test::inside(w).Text1[field]->setFocus();
        QTest::keyClicks(focused(), typed);
        pressEnter();
        // In these rows the field is accepted: no box, and the focus has moved on. The checks
        // further down are for refusals.
        if (prompt.isEmpty()) {
            QVERIFY(dialogs.messages.isEmpty());
            QVERIFY(focused() != test::inside(w).Text1[field]);
            return;
        }
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].prompt, prompt);
        QCOMPARE(dialogs.messages[0].title, title);
        QCOMPARE(dialogs.messages[0].buttons, BoxButtons::Ok);
        QCOMPARE(focused(), test::inside(w).Text1[field]);
        // The wrong text stays in the field, so the clerk can correct one digit instead of typing
        // it all again.
        QCOMPARE(test::inside(w).Text1[field]->text(), typed);
        QVERIFY(test::inside(w).Label5->text().isEmpty()); // nothing looked up
    }

    void aMissingPartEmptiesTheFieldAndKeepsTheFocus()
    {
        test::TestStore store;
        store.insertPart("12345", "光學滑鼠", 100);
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);

        // A good line goes first, so the lookup has already filled the name once. The check at the
        // end shows that no name from it is left standing beside the wrong part.
        keyLine(w, "12345", "1", "150");
        test::inside(w).Text1[4]->setFocus();
        // Five digits, so the length is right and the refusal comes from the lookup.
        QTest::keyClicks(focused(), "54321");
        pressEnter();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].prompt, QString("並無此料號存在,請查驗並更正料號"));
        QCOMPARE(dialogs.messages[0].title, QString("料號錯誤"));
        QCOMPARE(dialogs.messages[0].icon, BoxIcon::None);
        QCOMPARE(focused(), test::inside(w).Text1[4]);
        // Unlike a number of the wrong length, a part number that does not exist is removed from
        // the field.
        QVERIFY(test::inside(w).Text1[4]->text().isEmpty());
        QVERIFY(test::inside(w).Label5->text().isEmpty());
    }

    void anIncompleteLineSendsTheFocusToWhatIsMissing()
    {
        test::TestStore store;
        store.insertPart("12345", "光學滑鼠", 100);
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        struct Case {
            QString part, quantity, price;
            int focus;
        };
        // The fields are checked in their order on the screen: in the second case both quantity
        // and price are missing, and the focus goes to the quantity.
        for (const Case &c : {Case{"", "1", "150", 4}, Case{"12345", "", "", 5}, Case{"12345", "2", "", 6}}) {
            dialogs.clear();
            // setText skips the checks made on leaving a field, so the button's own check is what
            // gets tested.
            test::inside(w).Text1[4]->setText(c.part);
            test::inside(w).Text1[5]->setText(c.quantity);
            test::inside(w).Text1[6]->setText(c.price);
            // click() does not move the focus to the button, so the focus seen afterwards was
            // placed by the screen.
            test::inside(w).Command1[5]->click();
            QCOMPARE(dialogs.prompts(), QStringList{"現銷時黃色欄位必須全部輸入"});
            QCOMPARE(focused(), test::inside(w).Text1[c.focus]);
        }
        // None of the three attempts stored a line.
        QVERIFY(store.rows("臨時銷售檔").isEmpty());
    }

    void removingOneOfTwoIdenticalLinesRemovesTheSelectedOne()
    {
        test::TestStore store;
        // These two rows are equal in every column, so a delete that matched on the columns would
        // hit both or the wrong one.
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 1, 150, 150});
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 1, 150, 150});
        store.insert("臨時銷售檔", {"54321", "鍵盤", 1, 500, 500});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);

        QTableView *grid = test::inside(w).DataGrid1;
        const QList<qint64> before = lineRowids();
        // A real click in the middle of the second row, so the line is picked the way a clerk
        // picks it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(w.Adodc1()->index(1, 0)).center());
        QCOMPARE(grid->currentIndex().row(), 1);
        test::inside(w).Command1[3]->click();

        // The middle rowid is gone and its twin is still there.
        QCOMPARE(lineRowids(), (QList<qint64>{before[0], before[2]}));
        QCOMPARE(w.Adodc1()->rowCount(), 2);
        // The row number stays at 1, but it now belongs to the line that was third.
        QCOMPARE(grid->currentIndex().row(), 1); // the next line
        QCOMPARE(w.Adodc1()->data(w.Adodc1()->index(1, 0)).toString(), QString("54321"));

        // The last line removed: the selection moves to the line before it.
        test::inside(w).Command1[3]->click();
        QCOMPARE(lineRowids(), (QList<qint64>{before[0]}));
        QCOMPARE(grid->currentIndex().row(), 0);
        QVERIFY(dialogs.messages.isEmpty());
    }

    void withoutAPickedLineTheLineJustKeyedIsTheOneRemoved()
    {
        test::TestStore store;
        store.insertPart("12345", "光學滑鼠", 100);
        store.insertPart("54321", "鍵盤", 300);
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);

        // Keyed and never touched in the grid: the current line is the one keyed last, so a line keyed
        // by mistake goes with "移除 一筆" at once.
        keyLine(w, "12345", "1", "150");
        // Nothing was clicked in the grid; adding the line made it the current one.
        QCOMPARE(test::inside(w).DataGrid1->currentIndex().row(), 0);
        keyLine(w, "54321", "1", "500");
        const QList<qint64> before = lineRowids();
        QCOMPARE(before.size(), 2);
        QCOMPARE(test::inside(w).DataGrid1->currentIndex().row(), 1);
        // A refresh reloads the grid, which could drop the current line. If it did, the removal
        // below would have nothing to work on or take the wrong line.
        w.refreshGrid(); // a tick of Timer2 keeps it
        QCOMPARE(test::inside(w).DataGrid1->currentIndex().row(), 1);

        test::inside(w).Command1[3]->click();
        QCOMPARE(lineRowids(), QList<qint64>{before[0]});
        // With the second line gone the current line is the first, so a second click removes that
        // one as well.
        QCOMPARE(test::inside(w).DataGrid1->currentIndex().row(), 0);
        test::inside(w).Command1[3]->click();
        QVERIFY(lineRowids().isEmpty());

        // An empty sale: nothing to remove, and no message.
        test::inside(w).Command1[3]->click();
        QVERIFY(dialogs.messages.isEmpty());
    }

    void modeSwitchesEnableTheirFields_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("lineEntry"); // part number, quantity, "增加 一筆"
        QTest::addColumn<bool>("orderNumber");
        QTest::addColumn<bool>("cardNumber");
        QTest::addColumn<bool>("totalTyped"); // Text2 editable and Timer1 stopped
        QTest::addColumn<QString>("ticked");  // "", "訂金" or "沖應收"

        QTest::newRow("card") << QStringList{"card"} << true << false << true << false << "";
        QTest::newRow("card then cash") << QStringList{"card", "cash"} << true << false << false << false << "";
        // A deposit has no lines: part number and quantity are off, the order number is on and the
        // total is typed by hand.
        QTest::newRow("deposit") << QStringList{"deposit"} << false << true << false << true << "訂金";
        // The same box clicked twice is ticked and cleared again, so the screen must be back in
        // its starting state.
        QTest::newRow("deposit cleared") << QStringList{"deposit", "deposit"} << true << false << false << false << "";
        // A settlement needs the order number too, but keeps the lines, so its total is still
        // counted and not typed.
        QTest::newRow("settlement") << QStringList{"settlement"} << true << true << false << false << "沖應收";
        QTest::newRow("settlement cleared")
            << QStringList{"settlement", "settlement"} << true << false << false << false << "";
        // The two boxes exclude each other. The one clicked last wins, and its fields replace
        // those of the other.
        QTest::newRow("deposit over settlement")
            << QStringList{"settlement", "deposit"} << false << true << false << true << "訂金";
        QTest::newRow("settlement over deposit")
            << QStringList{"deposit", "settlement"} << true << true << false << false << "沖應收";
    }

    void modeSwitchesEnableTheirFields()
    {
        QFETCH(QStringList, clicks);
        QFETCH(bool, lineEntry);
        QFETCH(bool, orderNumber);
        QFETCH(bool, cardNumber);
        QFETCH(bool, totalTyped);
        QFETCH(QString, ticked);

        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        // Gives the clicks in the data rows their controls. Both radio buttons and check boxes are
        // reached through their common base class.
        const QMap<QString, QAbstractButton *> controls = {{"card", test::inside(w).Option1[2]},
                                                           {"cash", test::inside(w).Option1[3]},
                                                           {"deposit", test::inside(w).Check1[0]},
                                                           {"settlement", test::inside(w).Check1[1]}};
        for (const QString &click : clicks) {
            controls[click]->click();
            // Whatever is typed into a field that gets enabled must not outlive its mode.
            if (test::inside(w).Text1[3]->isEnabled())
                test::inside(w).Text1[3]->setText("4000123412341234");
            if (test::inside(w).Text1[1]->isEnabled())
                test::inside(w).Text1[1]->setText("A0000001");
        }

        QCOMPARE(test::inside(w).Text1[4]->isEnabled(), lineEntry);
        QCOMPARE(test::inside(w).Text1[5]->isEnabled(), lineEntry);
        QCOMPARE(test::inside(w).Command1[5]->isEnabled(), lineEntry);
        QCOMPARE(test::inside(w).Command1[3]->isEnabled(), lineEntry);
        QCOMPARE(test::inside(w).Command1[2]->isEnabled(), lineEntry);
        // The price field stays on in all eight rows, also for a deposit, where the rest of the
        // entry row is off.
        QVERIFY(test::inside(w).Text1[6]->isEnabled());
        QCOMPARE(test::inside(w).Text1[1]->isEnabled(), orderNumber);
        // Text is present exactly when the field is enabled, so no order number from a mode that
        // was left can reach a sale.
        QCOMPARE(test::inside(w).Text1[1]->text().isEmpty(), !orderNumber);
        QCOMPARE(test::inside(w).Text1[3]->isEnabled(), cardNumber);
        QCOMPARE(test::inside(w).Text1[3]->text().isEmpty(), !cardNumber);
        QCOMPARE(test::inside(w).Text2->isReadOnly(), !totalTyped);
        // The timer that keeps the total up to date runs exactly while the total cannot be typed.
        QCOMPARE(test::inside(w).Timer1.isActive(), !totalTyped);
        QCOMPARE(test::inside(w).Check1[0]->isChecked(), ticked == "訂金");
        QCOMPARE(test::inside(w).Check1[1]->isChecked(), ticked == "沖應收");
        QVERIFY(dialogs.messages.isEmpty());
    }

    void handWrittenKindsSetTheCashRegisterNumberAside()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        // Gives the cash-register invoice its number through the dialog, so there is something to
        // set aside.
        dialogs.typed << "AB00001234";
        test::inside(w).Command2->click();

        test::inside(w).Option1[1]->click(); // 手二
        QVERIFY(test::inside(w).Text1[7]->text().isEmpty() && test::inside(w).Text1[0]->text().isEmpty());
        // The caption of the checkout button follows the kind: a hand-written invoice is
        // confirmed, a cash-register one is printed.
        QCOMPARE(test::inside(w).Command1[0]->text(), QString("確  定"));
        test::inside(w).Option1[0]->click();
        // The number comes back as it was, so trying another kind uses none up.
        QCOMPARE(test::inside(w).Text1[7]->text() + test::inside(w).Text1[0]->text(), QString("AB00001234"));
        QCOMPARE(test::inside(w).Command1[0]->text(), QString("列印發票"));

        // From one hand-written kind to the other, the empty fields are what is set aside.
        test::inside(w).Option1[1]->click();
        // One number is kept aside at a time. The first switch keeps AB00001234, this one replaces
        // it with the empty fields, and so the return to the cash register brings back nothing.
        test::inside(w).Option1[4]->click(); // 手三
        QCOMPARE(test::inside(w).Command1[0]->text(), QString("確  定"));
        test::inside(w).Option1[0]->click();
        QVERIFY(test::inside(w).Text1[7]->text().isEmpty() && test::inside(w).Text1[0]->text().isEmpty());
    }

    void theLastNumberOfTheRollEmptiesTheNumberFields()
    {
        test::TestStore store;
        // The invoice printer is a file here, so the checkout can print. No receipt printer is
        // given.
        DeviceMap::write(store.path(DeviceMap::kFile), store.path("lpt1.prn"), "/dev/null", "/dev/null",
                         store.path("export"), store.path("vbsamp"));
        // The line is in the table before the screen is built, so the screen opens with a sale to
        // check out.
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 1, 150, 150});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        // The highest number eight digits can hold: one more would need a ninth, so no next number
        // can be shown.
        dialogs.typed << "AB99999999";
        test::inside(w).Command2->click();

        test::inside(w).Command1[0]->click();
        // The last number is still good for this sale; the message about the roll comes after it
        // is stored.
        QCOMPARE(store.rows("銷售主檔").size(), 1);
        QVERIFY(test::inside(w).Text1[7]->text().isEmpty());
        QVERIFY(test::inside(w).Text1[0]->text().isEmpty());
        QCOMPARE(dialogs.messages.size(), 2); // the question, then the roll
        // Compared with the text the program itself builds, so a new wording there does not break
        // this test.
        QCOMPARE(dialogs.messages[1].prompt, counter::invoiceRollUsedUpMessage().prompt);
        QCOMPARE(dialogs.messages[1].icon, BoxIcon::Stop);
    }
};

QTEST_MAIN(tst_SalesScreenEntry)
#include "tst_SalesScreenEntry.moc"
