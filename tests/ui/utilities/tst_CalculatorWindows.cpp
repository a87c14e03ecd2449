// The two change calculators beside a real sales screen: their frames and places, the amount due
// they follow in sale and deposit mode, the change, and the keys.

#include "SalesScreenProbe.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "counter/SalesScreen.h"
#include "ui_SalesScreen.h"
#include "utilities/MenuCalculator.h"
#include "utilities/OwnedWindow.h"
#include "utilities/StartupCalculator.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryFile>
#include <QtTest>

using namespace nalo;

class tst_CalculatorWindows : public QObject {
    Q_OBJECT

    static MenuCalculator *menuCalculator(SalesScreen &w)
    {
        w.form()->actionCalculator->trigger();
        return windows::openWindow<MenuCalculator>();
    }

    static bool activate(QWidget *window)
    {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }

    static void typeInto(QLineEdit *field, const QString &text)
    {
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, text);
    }

private slots:
    void bothStandJustRightOfTheSalesScreenInTheirFrames()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        w.move(40, 30);
        w.show();
        QVERIFY(activate(&w));
        const QRect main = w.frameGeometry();

        StartupCalculator *start = StartupCalculator::showBeside(w);
        QVERIFY(QTest::qWaitForWindowExposed(start));
        QCOMPARE(QApplication::activeWindow(), &w); // the cashier goes on at the sales screen
        QCOMPARE(start->objectName(), QString("計算機"));
        QCOMPARE(start->windowTitle(), QString("計算機"));
        QVERIFY(start->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(start->windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(!start->windowIcon().isNull());
        // 150 twips right of the frame, 960 twips down; the outer frame 1770 by 1665 twips.
        QCOMPARE(start->frameGeometry(), QRect(main.right() + 1 + 10, main.top() + 64, 118, 111));
        QVERIFY(start->geometry().height() < 111); // the frame's own margins come off the inside

        MenuCalculator *menu = menuCalculator(w);
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QCOMPARE(menu->objectName(), QString("calculator"));
        QCOMPARE(menu->windowTitle(), QString("計算機"));
        QVERIFY(!(menu->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(menu->windowIcon().isNull());
        QCOMPARE(menu->frameGeometry(), start->frameGeometry().translated(0, 24)); // 360 twips lower

        for (CalculatorWindow *window :
             {static_cast<CalculatorWindow *>(start), static_cast<CalculatorWindow *>(menu)}) {
            QStringList names;
            for (QLineEdit *field : window->Text1) {
                QVERIFY(field->alignment() & Qt::AlignRight);
                QVERIFY(window->rect().contains(field->geometry())); // nothing cut off by the small frame
                names << field->accessibleName();
            }
            QCOMPARE(names, QStringList({"收款", "售價", "餘額"}));
            QCOMPARE(window->Line1->palette().color(QPalette::Window), QColor(Qt::blue));
            QVERIFY(window->Line1->height() >= 3);
            QVERIFY(window->Line1->geometry().top() > window->Text1[1]->geometry().bottom());
            QVERIFY(window->Line1->geometry().bottom() < window->Text1[2]->geometry().top());
        }

        // Tab on the sales screen's last field stays on the sales screen.
        QVERIFY(activate(&w));
        test::inside(w).Text1[0]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(test::inside(w).Text1[0], Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->window(), &w);

        // Until the cashier moves one, they stay beside the sales screen when it moves.
        w.move(60, 50);
        QCOMPARE(start->frameGeometry().topLeft(), w.frameGeometry().topRight() + QPoint(11, 64));
        menu->move(menu->pos() + QPoint(30, 200));
        const QPoint putAway = menu->frameGeometry().topLeft();
        w.move(40, 30);
        QCOMPARE(menu->frameGeometry().topLeft(), putAway);
        QCOMPARE(start->frameGeometry().topLeft(), w.frameGeometry().topRight() + QPoint(11, 64));
    }

    void theMenuBringsTheOpenCalculatorForwardAndANewOneOnceClosed()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        w.show();
        QVERIFY(w.form()->actionCalculator->isEnabled());
        QPointer<MenuCalculator> first = menuCalculator(w);
        QVERIFY(first);
        first->Text1[0]->setText("2000");
        QCOMPARE(menuCalculator(w), first.data());
        QCOMPARE(first->Text1[0]->text(), QString("2000"));

        first->close();
        MenuCalculator *second = menuCalculator(w);
        QVERIFY(second && second != first);
        QVERIFY(second->Text1[0]->text().isEmpty());
        QVERIFY(second->Timer1.isActive());
        QTRY_VERIFY(!first); // a closed calculator is gone, its timer with it
    }

    void theChangeFollowsTheTotalAndTheReceivedAmount()
    {
        test::TestStore store;
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 1, 1500, 1500});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        w.show();
        StartupCalculator *start = StartupCalculator::showBeside(w);
        MenuCalculator *menu = menuCalculator(w);
        QCOMPARE(test::inside(w).Text2->text(), QString("1500"));
        // Each follows the sales screen on its own, within a second.
        QTRY_COMPARE_WITH_TIMEOUT(start->Text1[1]->text(), QString("1500"), 1100);
        QTRY_COMPARE_WITH_TIMEOUT(menu->Text1[1]->text(), QString("1500"), 1100);

        QVERIFY(activate(start));
        typeInto(start->Text1[0], "2000");
        QTest::keyClick(start->Text1[0], Qt::Key_Return);
        QCOMPARE(start->Text1[0]->text(), QString("2000")); // Enter is not typed
        QCOMPARE(QApplication::focusWidget(), start->Text1[1]);
        QCOMPARE(start->Text1[2]->text(), QString("500"));

        // A new amount due leaves the change as it was until "收款" is left again.
        store.insert("臨時銷售檔", {"54321", "鍵盤", 1, 500, 500});
        w.refreshTotal();
        QTRY_COMPARE_WITH_TIMEOUT(start->Text1[1]->text(), QString("2000"), 1100);
        QCOMPARE(start->Text1[2]->text(), QString("500"));
        QTest::keyClick(start->Text1[1], Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), start->Text1[2]);
        QTest::keyClick(start->Text1[2], Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), start->Text1[0]);
        QCOMPARE(start->Text1[0]->selectedText(), QString("2000")); // a new amount replaces the old one
        QTest::keyClicks(start->Text1[0], "1800");
        QTest::keyClick(start->Text1[0], Qt::Key_Tab);
        QCOMPARE(start->Text1[2]->text(), QString("-200"));

        // An amount typed by hand into "售價" gives way to the sales screen's.
        QTest::keyClicks(start->Text1[1], "999");
        QTRY_COMPARE_WITH_TIMEOUT(start->Text1[1]->text(), QString("2000"), 1100);

        // An empty sale: it keeps the last amount.
        store.exec("DELETE FROM 臨時銷售檔");
        w.refreshTotal();
        QCOMPARE(test::inside(w).Text2->text(), QString());
        QTest::qWait(1100);
        QCOMPARE(start->Text1[1]->text(), QString("2000"));
        QCOMPARE(menu->Text1[1]->text(), QString("2000"));
    }

    void inDepositModeTheDepositIsDue()
    {
        test::TestStore store;
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 1, 1500, 1500});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        w.show();
        QVERIFY(activate(&w));
        MenuCalculator *menu = menuCalculator(w);
        QTRY_COMPARE_WITH_TIMEOUT(menu->Text1[1]->text(), QString("1500"), 1100);

        QVERIFY(activate(&w));
        test::inside(w).Check1[0]->click();
        QVERIFY(test::inside(w).Check1[0]->isChecked());
        typeInto(test::inside(w).Text1[6], "300");
        QTRY_COMPARE_WITH_TIMEOUT(menu->Text1[1]->text(), QString("300"), 1100);
        QCOMPARE(test::inside(w).Text2->text(), QString("1500")); // whatever the total
        // The change is figured against the deposit.
        QVERIFY(activate(menu));
        typeInto(menu->Text1[0], "1,000");
        QTest::keyClick(menu->Text1[0], Qt::Key_Return);
        QCOMPARE(menu->Text1[2]->text(), QString("-299"));
    }
};

int main(int argc, char *argv[])
{
    // A screen wide enough for the sales screen and the calculators beside it.
    QTemporaryFile config;
    if (!config.open())
        return 1;
    config.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1600, "height": 900}]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    tst_CalculatorWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CalculatorWindows.moc"
