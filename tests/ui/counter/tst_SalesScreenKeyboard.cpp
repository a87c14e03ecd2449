// The sales screen by keyboard alone, with the accessibility bridge on and off: the Tab order, Tab
// leaving the grid (list-edit mode and an open cell included), a card sale and a three-part invoice
// sale rung up without a mouse.

#include "ModalWindows.h"
#include "SalesScreenProbe.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "counter/SalesScreen.h"
#include "einvoice/NumberRanges.h"
#include "platform/DeviceMap.h"
#include "shared/Today.h"
#include "transactions/ReturnsWindow.h"
#include "transactions/VoidRegisterWindow.h"
#include "ui_SalesScreen.h"

#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using namespace nalo;

namespace {

QWidget *focused()
{
    return QApplication::focusWidget();
}

// The objects the focus visits from the part number field with Tab, until it comes back.
QStringList tabChain(SalesScreen &w, Qt::Key key = Qt::Key_Tab)
{
    test::inside(w).Text1[4]->setFocus(Qt::TabFocusReason);
    QStringList chain;
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(focused(), key);
        if (focused() == test::inside(w).Text1[4])
            return chain;
        chain << focused()->objectName();
    }
    return chain << "…the chain never comes back";
}

void press(Qt::Key key, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(focused(), key);
}

void typeAndEnter(const QString &text)
{
    QTest::keyClicks(focused(), text);
    press(Qt::Key_Return);
}

} // namespace

class tst_SalesScreenKeyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { today::set(QDate(2024, 3, 15)); }
    void cleanupTestCase() { today::set(QDate()); }
    void cleanup() { QAccessible::setActive(false); }

    void initTestCase_data()
    {
        QTest::addColumn<bool>("bridge");
        QTest::newRow("accessibility off") << false;
        QTest::newRow("accessibility on") << true;
    }
    void init()
    {
        QFETCH_GLOBAL(bool, bridge);
        QAccessible::setActive(bridge);
    }

    void theTabOrderFollowsTheWorkAndLeavesTheGrid()
    {
        test::TestStore store;
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 2, 150, 300});
        store.insert("臨時銷售檔", {"67890", "鍵盤", 1, 500, 500});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        test::showActive(w);
        test::inside(w).Option1[2]->click(); // card: its number field joins the chain
        test::inside(w).Check1[1]->click();  // settlement: the order number too

        // One stop for each group of choices (the arrows choose inside it).
        const QStringList forward{"Text1_5",    "Text1_6",    "Command1_5", "Option1_3",  "Check1_0",
                                  "Check1_1",   "Option1_0",  "Text1_1",    "Text1_3",    "Text1_2",
                                  "Command1_0", "Command1_3", "Command1_2", "Command1_4", "Command2",
                                  "Command4",   "Command1_1", "Command3",   "DataGrid1"};
        QCOMPARE(tabChain(w), forward);
        QStringList backward = forward;
        std::reverse(backward.begin(), backward.end());
        QCOMPARE(tabChain(w, Qt::Key_Backtab), backward);
        QVERIFY(dialogs.messages.isEmpty());

        // In list-edit mode the arrows move between the cells, and Tab leaves the grid from an open
        // cell too, writing what was typed.
        test::inside(w).Command3->click();
        test::inside(w).DataGrid1->setFocus(Qt::TabFocusReason);
        test::inside(w).DataGrid1->setCurrentIndex(w.Adodc1()->index(0, 2));
        press(Qt::Key_Down);
        press(Qt::Key_Right);
        QCOMPARE(test::inside(w).DataGrid1->currentIndex(), w.Adodc1()->index(1, 3));
        press(Qt::Key_F2);
        QVERIFY(test::inside(w).DataGrid1->isAncestorOf(focused()));
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), "450");
        press(Qt::Key_Tab);
        QCOMPARE(focused(), test::inside(w).Text1[4]);
        QTRY_COMPARE(store.rows("臨時銷售檔")[1][3].toInt(), 450);
        test::inside(w).DataGrid1->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Backtab);
        QCOMPARE(focused(), test::inside(w).Command3);
    }

    void aCardSaleByKeyboardAlone()
    {
        test::TestStore store;
        store.insertPart("4712345678901", "無線滑鼠", 300);
        DeviceMap::write(store.path(DeviceMap::kFile), store.path("lpt1.prn"), "/dev/null", "/dev/null",
                         store.path("export"), store.path("vbsamp"));
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        test::showActive(w);

        // The day starts on "發票號碼設定".
        dialogs.typed << "AB00001234";
        press(Qt::Key_Return);
        QCOMPARE(focused(), test::inside(w).Text1[4]);
        typeAndEnter("4712345678901");
        typeAndEnter("2");
        typeAndEnter("450");
        QCOMPARE(focused(), test::inside(w).Command1[5]);
        press(Qt::Key_Return); // 增加 一筆
        QCOMPARE(store.rows("臨時銷售檔").size(), 1);
        QCOMPARE(focused(), test::inside(w).Text1[4]);

        press(Qt::Key_Tab, 4); // past the entry row to 現金
        QCOMPARE(focused(), test::inside(w).Option1[3]);
        press(Qt::Key_Down); // 信用卡
        QVERIFY(test::inside(w).Option1[2]->isChecked());
        press(Qt::Key_Tab, 4); // the order boxes and the kind, to the card number
        QCOMPARE(focused(), test::inside(w).Text1[3]);
        typeAndEnter("4311222233334444");
        QCOMPARE(focused(), test::inside(w).Text1[2]);
        press(Qt::Key_Return);
        QCOMPARE(focused(), test::inside(w).Command1[0]);
        press(Qt::Key_Return); // 列印發票, and Yes to the question

        QCOMPARE(dialogs.prompts(), QStringList{"   要繼續執行,請按確定           "});
        const QList<QVariantList> rows = store.rows("銷售主檔");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][5].toString(), QString("AB00001234"));
        QCOMPARE(rows[0][7].toString(), QString("C"));
        QCOMPARE(rows[0][9].toString(), QString("************4444"));
        QVERIFY(QFileInfo(store.path("lpt1.prn")).size() > 0);
        QCOMPARE(test::inside(w).Text1[0]->text(), QString("00001235"));
        QCOMPARE(focused(), test::inside(w).Text1[4]);
    }

    void aThreePartSaleByKeyboardAlone()
    {
        test::TestStore store;
        store.insertPart("12345", "光學滑鼠", 100);
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        test::showActive(w);
        test::inside(w).Text1[4]->setFocus(Qt::TabFocusReason);

        press(Qt::Key_Tab, 7); // to the invoice kind, 收銀機發票
        QCOMPARE(focused(), test::inside(w).Option1[0]);
        press(Qt::Key_Down);  // 手二
        press(Qt::Key_Right); // 手三
        QVERIFY(test::inside(w).Option1[4]->isChecked());
        QCOMPARE(test::inside(w).Command1[0]->text(), QString("確  定"));
        // Its hand-written number with "發票號碼設定", which hands the focus to the part number.
        while (focused() != test::inside(w).Command2)
            press(Qt::Key_Tab);
        dialogs.typed << "CD00005678";
        press(Qt::Key_Return);
        QCOMPARE(focused(), test::inside(w).Text1[4]);
        typeAndEnter("12345");
        typeAndEnter("3");
        typeAndEnter("150");
        press(Qt::Key_Return);
        QCOMPARE(store.rows("臨時銷售檔").size(), 1);
        press(Qt::Key_Tab, 8); // past the entry row, payment, order boxes and kind, to the tax number
        QCOMPARE(focused(), test::inside(w).Text1[2]);
        typeAndEnter("12345678");
        QCOMPARE(focused(), test::inside(w).Command1[0]);
        press(Qt::Key_Return);

        QCOMPARE(dialogs.prompts(), QStringList{"   要繼續執行,請按確定           "});
        const QList<QVariantList> rows = store.rows("銷售主檔");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][5].toString(), QString("CD00005678"));
        QCOMPARE(rows[0][6].toString(), QString("T"));
        QCOMPARE(rows[0][10].toString(), QString("12345678"));
        QVERIFY(test::inside(w).Option1[4]->isChecked());
    }

    // Enter moves on from every choice and box of the chain, and from the grid, exactly as Tab does, so a
    // sale rung with Enter never stalls on one (the e-invoice's fields and its 印交易明細 box included).
    void enterMovesOnAsTabDoes()
    {
        test::TestStore store;
        einvoice::addRange(store.db(), "11304", "AB", "12345600", "12345649");
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        test::showActive(w);
        test::inside(w).EinvoiceKind->click();
        test::inside(w).Text1[4]->setFocus(Qt::TabFocusReason);
        QStringList checked;
        for (int i = 0; i < 40 && (i == 0 || focused() != test::inside(w).Text1[4]); ++i) {
            QWidget *here = focused();
            if (qobject_cast<QRadioButton *>(here) || qobject_cast<QCheckBox *>(here)
                || here == test::inside(w).DataGrid1) {
                press(Qt::Key_Tab);
                QWidget *byTab = focused();
                here->setFocus(Qt::TabFocusReason);
                press(Qt::Key_Return);
                QVERIFY2(focused() == byTab, qPrintable(here->objectName()));
                checked << here->objectName();
            } else {
                press(Qt::Key_Tab);
            }
        }
        QCOMPARE(checked, (QStringList{"Option1_3", "Check1_0", "Check1_1", "Option1_0", "DetailsBox", "DataGrid1"}));
        QVERIFY(dialogs.messages.isEmpty());
    }

    // Every menu and item by keyboard, the captions as they were: Alt and its letter or F10 open a menu,
    // a letter chooses in it; the frequent buttons from any field, refused as a click would be when the
    // field left refuses its text.
    void theMenusAndTheFrequentButtonsByKeys()
    {
        test::TestStore store;
        store.insertPart("12345", "光學滑鼠", 100);
        DeviceMap::write(store.path(DeviceMap::kFile), store.path("lpt1.prn"), "/dev/null", "/dev/null",
                         store.path("export"), store.path("vbsamp"));
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        test::showActive(w);
        Ui::SalesScreen &ui = *w.form();
        QCOMPARE(ui.menuRun->title(), QString("程式執行"));
        QCOMPARE(ui.menuSpecial->title(), QString("特殊交易"));
        for (const QAction *action : ui.menuRun->actions() + ui.menuSpecial->actions() + w.menuBar()->actions())
            QVERIFY2(!action->text().contains('&'), qPrintable(action->text()));

        // Alt alone puts the keyboard on the bar; Down opens the menu there.
        QTest::keyClick(focused(), Qt::Key_Alt);
        QCOMPARE(w.menuBar()->activeAction(), ui.menuRun->menuAction());
        QTest::keyClick(w.menuBar(), Qt::Key_Right);
        QTest::keyClick(w.menuBar(), Qt::Key_Down);
        QCOMPARE(QApplication::activePopupWidget(), ui.menuSpecial);
        QTest::keyClick(ui.menuSpecial, Qt::Key_Escape);
        QTest::keyClick(w.menuBar(), Qt::Key_Escape);
        test::inside(w).Text1[4]->setFocus(Qt::TabFocusReason);
        press(Qt::Key_F10);
        QCOMPARE(QApplication::activePopupWidget(), ui.menuRun);
        QTest::keyClick(ui.menuRun, Qt::Key_Escape);
        QTest::keyClick(focused(), Qt::Key_S, Qt::AltModifier);
        QCOMPARE(QApplication::activePopupWidget(), ui.menuSpecial);
        // A letter chooses the item; the window it opens has the keyboard.
        QStringList opened;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened << modal->metaObject()->className();
                modal->close();
            }
        });
        closer.start(20);
        QTest::keyClick(ui.menuSpecial, Qt::Key_V);
        QTRY_COMPARE(opened, QStringList{"VoidRegisterWindow"});
        QVERIFY(!QApplication::activePopupWidget());
        test::showActive(w); // the offscreen platform gives the activation back to no window
        QTest::keyClick(focused(), Qt::Key_S, Qt::AltModifier);
        QTest::keyClick(ui.menuSpecial, Qt::Key_R);
        QTRY_COMPARE(opened, (QStringList{"VoidRegisterWindow", "ReturnsWindow"}));
        closer.stop();
        test::showActive(w);

        // The line from the price field, the checkout from the part number field.
        dialogs.typed << "AB00001234";
        test::inside(w).Command2->click();
        QCOMPARE(focused(), test::inside(w).Text1[4]);
        typeAndEnter("12345");
        typeAndEnter("2");
        QTest::keyClicks(focused(), "150");
        press(Qt::Key_F4);
        QCOMPARE(store.rows("臨時銷售檔").size(), 1);
        // A part number that is not there is refused on leaving the field: no line is added.
        test::inside(w).Text1[4]->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(focused(), "99999");
        dialogs.clear();
        press(Qt::Key_F4);
        QCOMPARE(dialogs.prompts(), QStringList{"並無此料號存在,請查驗並更正料號"});
        QCOMPARE(store.rows("臨時銷售檔").size(), 1);
        QCOMPARE(focused(), test::inside(w).Text1[4]);
        test::inside(w).Text1[4]->clear();
        dialogs.clear();
        press(Qt::Key_F12);
        QCOMPARE(dialogs.prompts(), QStringList{"   要繼續執行,請按確定           "});
        QCOMPARE(store.rows("銷售主檔").size(), 1);
        dialogs.clear();
        dialogs.answers << Answer::No;
        press(Qt::Key_F8);
        QCOMPARE(dialogs.prompts(), QStringList{"     重印發票不可更改原發票之任何資料       "});
    }
};

QTEST_MAIN(tst_SalesScreenKeyboard)
#include "tst_SalesScreenKeyboard.moc"
