// The sales screen as it starts and runs: grid and running total, list-edit mode, the grid warning,
// the cost hint, the menus and the exit question.

#include "ModalWindows.h"
#include "SalesScreenProbe.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "counter/DailyTotals.h"
#include "counter/SalesScreen.h"
#include "shared/KeyBurstDropper.h"
#include "shared/NaloError.h"
#include "shared/SharedRecords.h"
#include "shared/Today.h"
#include "transactions/VoidRegisterWindow.h"
#include "ui_SalesScreen.h"

#include <QAccessible>
#include <QtTest>

using namespace nalo;

// Exercises the screen against a scratch database: a slot creates the TestStore, then the
// ScriptedDialogs, then the SalesScreen. That order matters, because locals are destroyed in
// reverse and the screen must go before the dialogs it reports to and the store it reads. Rows
// inserted before the constructor are there at start; rows inserted later show up through a timer
// or a direct refresh call. A 臨時銷售檔 row is part number, name, quantity, price and subtotal, so
// {"12345", "光學滑鼠", 2, 150, 300} means 2 × 150 = 300.
class tst_SalesScreen : public QObject {
    Q_OBJECT

    // Type into a grid cell as the cashier does: open its editor, replace the text, press Enter.
    static void typeIntoCell(SalesScreen &w, int row, int column, const QString &text)
    {
        // The index comes from Adodc1 and is handed straight to the grid, which works as long as
        // the grid shows that model itself. A proxy model in between would make the index foreign
        // to the view.
        const QModelIndex cell = w.Adodc1()->index(row, column);
        test::inside(w).DataGrid1->setCurrentIndex(cell);
        test::inside(w).DataGrid1->edit(cell);
        // edit() does not hand back the editor, so it is picked up as the focus widget. That needs
        // an active window, which is why the caller runs showActive first. The ancestor check
        // makes sure the focus is on a cell editor inside the grid and not on some entry field.
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && test::inside(w).DataGrid1->isAncestorOf(editor));
        auto *line = qobject_cast<QLineEdit *>(editor);
        QVERIFY(line);
        line->setText(text); // as an input method commits it; keyClicks knows no Chinese keys
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's item delegate queues the commit on Enter instead of writing during the key press,
        // so the event loop must turn once before the caller can look at the store.
        QCoreApplication::processEvents();
    }

    static void hover(QWidget *widget)
    {
        // The event is built by hand and sent straight to the widget, so the result does not
        // depend on where the real mouse pointer is. No button is held, which makes it a plain
        // move and not a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
    }

private slots:
    void startsWithAnUnfinishedSaleAndTheStartValues()
    {
        test::TestStore store;
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 2, 150, 300});
        store.insert("臨時銷售檔", {"4712345678901", "鍵盤", 1, 1200, 1200});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);

        QCOMPARE(w.windowTitle(), QString("Nalo賣場POS"));
        QCOMPARE(w.Adodc1()->rowCount(), 2);
        QCOMPARE(test::inside(w).DataGrid1->model()->headerData(4, Qt::Horizontal).toString(), QString("小計"));
        QVERIFY(test::inside(w).DataGrid1->isColumnHidden(5)); // the rowid key
        // 300 + 1200, the sum of the two stored subtotals, already shown when the constructor
        // returns.
        QCOMPARE(test::inside(w).Text2->text(), QString("1500"));
        QCOMPARE(shared().storeInfo.店別, store.profile().店別);
        // The same 2000 comes back as a figure of the totals panel in
        // controlsCarryTheirNamesForAssistiveTechnology, where no sale has been stored.
        QCOMPARE(shared().storeInfo.零用金餘額, 2000.0);

        QVERIFY(test::inside(w).Option1[3]->isChecked()); // 現金
        QVERIFY(test::inside(w).Option1[0]->isChecked()); // 收銀機發票
        QVERIFY(!test::inside(w).Check1[0]->isChecked() && !test::inside(w).Check1[1]->isChecked());
        QCOMPARE(test::inside(w).Text1[5]->text(), QString("1"));
        QVERIFY(test::inside(w).Text1[7]->text().isEmpty() && test::inside(w).Text1[0]->text().isEmpty());
        QVERIFY(test::inside(w).Text1[7]->isReadOnly() && test::inside(w).Text1[0]->isReadOnly());
        QVERIFY(!test::inside(w).Text1[1]->isEnabled() && !test::inside(w).Text1[3]->isEnabled());
        QVERIFY(test::inside(w).Text2->isReadOnly());
        // Thirteen characters hold a full barcode such as 4712345678901.
        QCOMPARE(test::inside(w).Text1[4]->maxLength(), 13);
        QCOMPARE(test::inside(w).Text1[3]->maxLength(), 16);
        QCOMPARE(test::inside(w).Text1[2]->maxLength(), 8);
        QVERIFY(test::inside(w).Timer1.isActive() && test::inside(w).Timer2.isActive()
                && test::inside(w).Timer4.isActive());
        QVERIFY(!w.form()->Picture1->isVisible());
        // ScriptedDialogs records the boxes the screen raises, so an empty list shows that the
        // start-up finished without a report.
        QVERIFY(dialogs.messages.isEmpty());
    }

    void anEmptySaleShowsAnEmptyTotal()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        // With no lines the total is an empty text and not "0", unlike the figures of the totals
        // panel, which do start at "0".
        QCOMPARE(test::inside(w).Text2->text(), QString());
    }

    void linesWrittenElsewhereAppearWithTheirTotal()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 3, 100, 300});
        // The row bypassed the screen, so it appears when Timer2 next re-reads the grid. 2500 ms
        // covers its two-second period with half a second to spare; the total is refreshed
        // separately and gets a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(w.Adodc1()->rowCount(), 1, 2500);
        QTRY_COMPARE_WITH_TIMEOUT(test::inside(w).Text2->text(), QString("300"), 1500);
    }

    void listEditModeStopsTheGridAndTheTotalFollowsTheEdits()
    {
        test::TestStore store;
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 2, 150, 300});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);

        test::inside(w).Command3->click();
        QCOMPARE(test::inside(w).Command3->text(), QString("取消表單修改"));
        // With Timer2 stopped, no re-read can replace the rows under the cashier's edit. The total
        // must still follow, as checked below.
        QVERIFY(!test::inside(w).Timer2.isActive());
        QVERIFY(!test::inside(w).Command1[0]->isEnabled() && !test::inside(w).Command1[5]->isEnabled());

        // A price corrected in the grid is written at once; the total and the line's 小計 (which the
        // printout adds up) follow.
        QVERIFY(w.Adodc1()->setData(w.Adodc1()->index(0, 3), 120));
        // Compared without waiting, so the write has to happen inside setData. The subtotal and
        // the total are polled because they follow later: 2 × 120 = 240.
        QCOMPARE(store.rows("臨時銷售檔")[0][3].toInt(), 120);
        QTRY_COMPARE(store.rows("臨時銷售檔")[0][4].toInt(), 240);
        QTRY_COMPARE_WITH_TIMEOUT(test::inside(w).Text2->text(), QString("240"), 1500);
        QVERIFY(dialogs.messages.isEmpty());

        // In the mode, the grid is not re-read.
        store.insert("臨時銷售檔", {"54321", "鍵盤", 1, 500, 500});
        // Longer than one two-second period of Timer2. If the timer still ran, the grid would have
        // picked up the second row and the count below would be 2.
        QTest::qWait(2300);
        QCOMPARE(w.Adodc1()->rowCount(), 1);

        test::inside(w).Command3->click();
        QCOMPARE(test::inside(w).Command3->text(), QString("表單修改"));
        QVERIFY(test::inside(w).Timer2.isActive());
        QVERIFY(test::inside(w).Command1[0]->isEnabled() && test::inside(w).Command1[5]->isEnabled());
        // The row inserted during the mode was held back, not lost: the restarted timer brings it
        // in.
        QTRY_COMPARE_WITH_TIMEOUT(w.Adodc1()->rowCount(), 2, 2500);
    }

    void aScanIntoTheGridOutsideListEditModeWritesNothing()
    {
        test::TestStore store;
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 2, 150, 300});
        store.insert("臨時銷售檔", {"4712345678901", "鍵盤", 1, 1200, 1200});
        // A snapshot of the whole table, taken before the screen exists. Comparing against it
        // later catches a change in any column of either line, not just in the clicked cell.
        const auto lines = store.texts("臨時銷售檔");
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        test::showActive(w);

        // A click on line 2, then what a barcode scanner sends.
        const QModelIndex price = w.Adodc1()->index(1, 3);
        // Mouse events go to the viewport, which is where an item view receives them and what
        // visualRect is measured in. The key events below go to the view itself, which holds the
        // focus.
        QTest::mouseClick(test::inside(w).DataGrid1->viewport(), Qt::LeftButton, {},
                          test::inside(w).DataGrid1->visualRect(price).center());
        QCOMPARE(QApplication::focusWidget(), test::inside(w).DataGrid1);
        // Thirteen digits and an Enter arrive as one burst. The first key raises the warning and
        // the others must be swallowed, so the message count below is 1 and not 14.
        QTest::keyClicks(test::inside(w).DataGrid1, "4718110947967");
        QTest::keyClick(test::inside(w).DataGrid1, Qt::Key_Return);
        QCoreApplication::processEvents();

        // The warning, once; no editor; the rest of the scan reached nothing.
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].prompt, QString("        要修正資料請先點\"表單修改鍵\"      "));
        QCOMPARE(dialogs.messages[0].title, QString("錯誤"));
        QCOMPARE(dialogs.messages[0].icon, BoxIcon::Stop);
        QCOMPARE(QApplication::focusWidget(), test::inside(w).DataGrid1);
        QCOMPARE(test::inside(w).DataGrid1->currentIndex().row(), 1);
        // "4718" opens the scanned code and occurs in neither stored line, so finding it in an
        // entry field would mean part of the scan had leaked there.
        for (QLineEdit *field : test::inside(w).Text1)
            QVERIFY2(!field->text().contains("4718"), qPrintable(field->objectName()));
        QCOMPARE(store.texts("臨時銷售檔"), lines);

        // A key of the cashier's own, after a pause, is told about again; a double click opens nothing.
        QTest::qWait(KeyBurstDropper::kPauseMs + 50);
        QTest::keyClick(test::inside(w).DataGrid1, Qt::Key_5);
        QCOMPARE(dialogs.messages.size(), 2);
        QTest::mouseDClick(test::inside(w).DataGrid1->viewport(), Qt::LeftButton, {},
                           test::inside(w).DataGrid1->visualRect(price).center());
        // An opened editor would have taken the focus, so the focus still being on the grid shows
        // that the double click started no edit.
        QCOMPARE(QApplication::focusWidget(), test::inside(w).DataGrid1);
        QCOMPARE(store.texts("臨時銷售檔"), lines);
    }

    void aWarningLeftOpenOutlastsTheGridRefresh()
    {
        test::TestStore store;
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 2, 150, 300});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        test::showActive(w);
        // The cashier reads the warning for longer than Timer2's two seconds; the grid refreshes meanwhile.
        int refreshedWhileOpen = 0;
        // The hook runs while the box counts as open. qWait keeps the event loop turning, so
        // Timer2 fires inside it, since 2200 ms exceeds its period, on top of the direct
        // refreshGrid call.
        dialogs.whileShown = [&](const Message &) {
            w.refreshGrid();
            QTest::qWait(2200);
            refreshedWhileOpen = w.Adodc1()->rowCount();
        };
        test::inside(w).DataGrid1->setFocus();
        QTest::keyClick(test::inside(w).DataGrid1, Qt::Key_5);
        QTRY_COMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].prompt, QString("        要修正資料請先點\"表單修改鍵\"      "));
        // The variable starts at 0, so 1 proves both that the hook ran and that the grid still
        // held its line while the warning was up.
        QCOMPARE(refreshedWhileOpen, 1);
        // The quantity is still 2: the 5 that raised the warning was not taken as a value for the
        // line.
        QCOMPARE(store.rows("臨時銷售檔")[0][2].toInt(), 2);
    }

    void gridCellsTakeOnlyWhatTheirColumnStores()
    {
        test::TestStore store;
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 2, 150, 300});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        test::showActive(w);
        test::inside(w).Command3->click(); // list-edit mode

        // One attempt at a cell: what is typed, and what the column must hold afterwards. An empty
        // {} for the last member gives a null QVariant.
        struct Case {
            int column;
            QString typed;
            QVariant stored; // null: refused, the old value stays
        };
        // The cases run in this order on one and the same row, so earlier accepted values carry
        // over. After {2, "3", 3} the refused "-1" must leave 3, not the original 2. Inserting or
        // moving an accepted case changes what the later ones and the final total expect.
        const Case cases[] = {
            // What the entry row takes for the cash-register invoice, and what the export's fields hold.
            {4, "1", {}},   {2, "3元", {}},    {2, "1.5", {}}, {2, "10000", {}},  {2, "", {}},
            {2, "3", 3},    {2, "-1", {}},     {3, "1,5", {}}, {3, "abc", {}},    {3, "12.5", {}},
            {3, "-30", {}}, {3, "100000", {}}, {3, "10", 10},  {1, "滑鼠한", {}}, {1, "無線滑鼠", "無線滑鼠"},
        };
        // Starts as the stored row and is updated by accepted cases only, so it is the reference
        // for "the old value stays" after a refusal.
        QVariantList expected = store.rows("臨時銷售檔")[0];
        for (const Case &c : cases) {
            // The message list is emptied for the new case, so the checks below count only what
            // this entry caused.
            dialogs.clear();
            typeIntoCell(w, 0, c.column, c.typed);
            // For a refused entry this waits until its one message is there. For an accepted entry
            // the condition is true at once, and the check that no message came follows below.
            QTRY_VERIFY2(!c.stored.isNull() || dialogs.messages.size() == 1, qPrintable(c.typed));
            if (c.stored.isNull()) {
                QCOMPARE(dialogs.messages[0].title, QString("資料錯誤"));
                QCOMPARE(dialogs.messages[0].icon, BoxIcon::Stop);
            } else {
                QVERIFY2(dialogs.messages.isEmpty(), qPrintable(c.typed));
                expected[c.column] = c.stored;
            }
            const QVariantList row = store.rows("臨時銷售檔")[0];
            QCOMPARE(row[c.column], expected[c.column]);
            // Numbers are stored as numbers, never as the text typed.
            QVERIFY(row[2].typeId() != QMetaType::QString && row[3].typeId() != QMetaType::QString);
        }
        // The total shown is the stored quantity times the stored price.
        w.refreshTotal();
        // The last accepted values are quantity 3 and price 10, so the total is 3 × 10 = 30.
        // refreshTotal is called directly so that the test need not wait for the timer.
        QCOMPARE(test::inside(w).Text2->text(), QString("30"));
    }

    void theDayStartsOnTheNumberButtonAndTheScreenReadsWell()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        test::showActive(w);
        // No number yet: the first Enter of the day sets one, it does not ask to end the program.
        QCOMPARE(QApplication::focusWidget(), test::inside(w).Command2);
        // The answer is queued before the key press because the number is asked for while the key
        // is being handled; afterwards would be too late.
        dialogs.typed << "AB00001234";
        QTest::keyClick(test::inside(w).Command2, Qt::Key_Return);
        // The number is split over two fields, the two letters in Text1[7] and the eight digits in
        // Text1[0], so they are joined for the comparison.
        QCOMPARE(test::inside(w).Text1[7]->text() + test::inside(w).Text1[0]->text(), QString("AB00001234"));
        QCOMPARE(QApplication::focusWidget(), test::inside(w).Text1[4]);

        // No control box.
        QVERIFY(!(w.windowFlags()
                  & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)));
        // Each group is announced by its own title.
        for (QGroupBox *group : {w.form()->Frame1_0, w.form()->Frame1_1, w.form()->Frame2})
            QCOMPARE(QAccessible::queryAccessibleInterface(group)->text(QAccessible::Name), group->title());
        // A disabled caption is greyed but still stands out from the grey window.
        QLabel *caption = w.form()->Label1_1;
        QVERIFY(!caption->isEnabled());
        // The Disabled group is asked for explicitly, since that is the set of colours a disabled
        // label is painted with.
        const QColor text = caption->palette().color(QPalette::Disabled, QPalette::WindowText);
        const QColor background = w.palette().color(QPalette::Window);
        // Lightness runs from 0 to 255, so 80 demands a gap of nearly a third of the scale. The
        // failure text gives both colours.
        QVERIFY2(qAbs(text.lightness() - background.lightness()) >= 80,
                 qPrintable(QString("%1 on %2").arg(text.name(), background.name())));

        // Enter in the total field moves on as in the other fields.
        test::inside(w).Check1[0]->click();
        test::inside(w).Text2->setFocus();
        QTest::keyClick(test::inside(w).Text2, Qt::Key_Return);
        // Requires that the focus leaves the field, without fixing which control gets it.
        QVERIFY(QApplication::focusWidget() != test::inside(w).Text2);
    }

    void theCostHintShowsOverTheCornerAndGoesOverTheExitButton()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        w.show();
        // Being exposed is enough here, because hover() sends its events straight to the widgets
        // and no keyboard focus is involved.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        hover(test::inside(w).Label6);
        QCOMPARE(test::inside(w).Label6->text(), QString()); // nothing looked up yet

        // Sets the cost directly, in place of a part lookup, so the hint is tested apart from the
        // entry row.
        test::inside(w).ItemCost = 85;
        hover(test::inside(w).Label6);
        QCOMPARE(test::inside(w).Label6->text(), QString("85"));
        hover(w.form()->Text1_5); // another control leaves it
        QCOMPARE(test::inside(w).Label6->text(), QString("85"));
        hover(test::inside(w).Command1[1]);
        QCOMPARE(test::inside(w).Label6->text(), QString());

        // A cost of 0 is a real value and must show as "0". It has to stay distinct from the state
        // before any lookup, which shows nothing.
        test::inside(w).ItemCost = 0;
        hover(test::inside(w).Label6);
        QCOMPARE(test::inside(w).Label6->text(), QString("0"));
        hover(test::inside(w).Command2);
        QCOMPARE(test::inside(w).Label6->text(), QString());
    }

    void theMergeMenuRunsOnlyAtTheHeadOffice()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        // The action stays enabled away from the head office; the refusal comes when it is
        // triggered, as a message.
        QVERIFY(w.form()->actionImportStores->isEnabled());
        w.form()->actionImportStores->trigger();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].prompt, QString("   本程式必須在伺服器端執行         "));
        QCOMPARE(dialogs.messages[0].title, QString("執行錯誤"));
        QCOMPARE(dialogs.messages[0].icon, BoxIcon::Stop);
        // This test never shows the sales screen itself, so a visible top-level window could only
        // be one the action had opened.
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible(), qPrintable(window->objectName())); // nothing opened
        QVERIFY(!w.form()->actionCompact->isEnabled());
        QVERIFY(!w.form()->actionTestPage->isVisible());
    }

    void answeringNoToTheExitQuestionLeavesEverything()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        w.show();
        // The answer must be waiting before the click, because the question is asked and answered
        // inside it.
        dialogs.answers << Answer::No;
        test::inside(w).Command1[1]->click();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].prompt, QString("   確定要結束？           "));
        QCOMPARE(dialogs.messages[0].title, QString("結束程式?"));
        QCOMPARE(dialogs.messages[0].icon, BoxIcon::Question);
        QCOMPARE(dialogs.messages[0].buttons, BoxButtons::YesNo);
        QVERIFY(w.isVisible());
        QVERIFY(test::inside(w).Timer1.isActive());

        // The title bar cannot close it either.
        w.close();
        // No answer was queued for this attempt. The window must stay open by refusing the close,
        // whereas the Exit action below closes it after a Yes.
        QVERIFY(w.isVisible());

        dialogs.answers << Answer::Yes;
        w.form()->actionExit->trigger();
        QVERIFY(!w.isVisible());
    }

    void controlsCarryTheirNamesForAssistiveTechnology()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        QCOMPARE(test::inside(w).Text1[4]->accessibleName(), QString("料號"));
        QCOMPARE(test::inside(w).Text1[5]->accessibleName(), QString("數量"));
        QCOMPARE(test::inside(w).Text1[6]->accessibleName(), QString("價格"));
        QCOMPARE(test::inside(w).Text2->accessibleName(), QString("總金額:"));
        QCOMPARE(test::inside(w).Command1[5]->accessibleName(), QString("增加 一筆"));
        QCOMPARE(test::inside(w).Option1[2]->accessibleName(), QString("信用卡"));
        // Sweeps the line edits and buttons so that one added to the form later without an
        // accessible name fails here. Children without an object name are skipped, as Qt creates
        // such helpers inside its own widgets.
        for (QWidget *field : w.form()->centralwidget->findChildren<QWidget *>())
            if (!field->objectName().isEmpty()
                && (qobject_cast<QLineEdit *>(field) || qobject_cast<QAbstractButton *>(field)))
                QVERIFY2(!field->accessibleName().isEmpty(), qPrintable(field->objectName()));
        // A figure of the panel: its value is the name, the caption beside it the description.
        w.refreshTotals();
        QCOMPARE(test::inside(w).Label4[2]->accessibleName(), QString("2000"));
        QCOMPARE(test::inside(w).Label4[2]->accessibleDescription(), QString("現金結餘:"));
    }

    void aFailingTotalsRefreshIsReportedAndTriedAgainOnceTheReportIsClosed()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        store.insertSale({{"價格", 500}, {"交易日期", today::shortText()}});
        // The register of voided invoices is counted last: the figures before it are already shown.
        store.exec("DROP TABLE 做廢發票");
        // Starts as true so that the check below also fails if the box never appears and the hook
        // never runs.
        bool timerRanWhileShown = true;
        dialogs.whileShown = [&](const Message &) { timerRanWhileShown = test::inside(w).Timer4.isActive(); };
        w.refreshTotals();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].prompt, generalErrorPrompt(err::Database));
        QCOMPARE(dialogs.messages[0].title, QString("程式錯誤"));
        QCOMPARE(test::inside(w).Label4[1]->text(), QString("500")); // total sales, set before the failure
        // With the timer stopped while the report is open, a new tick cannot fail in turn and pile
        // up a second box. It must run again once the box is closed, or the panel would stop
        // updating after one error.
        QVERIFY(!timerRanWhileShown);
        QVERIFY(test::inside(w).Timer4.isActive());
    }

    // The panel reads the day's figures once the screen is painted (not before: the first paint does not
    // wait for them; nor by Timer4, stopped here), and again when a window of the menu has changed them.
    void theTotalsShowAtTheFirstPaintAndAfterEachChange()
    {
        test::TestStore store;
        store.insertSale({{"價格", 500}, {"交易日期", today::shortText()}});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        test::inside(w).Timer4.stop();
        // The sale of 500 is already stored, so "0" shows that the constructor has not read the
        // day's figures yet.
        QCOMPARE(test::inside(w).Label4[counter::TotalSales]->text(), QString("0"));
        test::showActive(w);
        QTRY_COMPARE(test::inside(w).Label4[counter::TotalSales]->text(), QString("500"));
        QCOMPARE(test::inside(w).Label4[counter::VoidInvoices]->text(), QString("0"));

        test::CloseModal closeModal;
        // Scheduled before the action is triggered, because trigger() does not return until the
        // modal window is closed. The lambda then runs inside that window's event loop, keys one
        // number and closes it, which lets the test go on.
        QTimer::singleShot(0, [] {
            auto *window = qobject_cast<VoidRegisterWindow *>(QApplication::activeModalWidget());
            QVERIFY(window);
            window->Text1->setFocus();
            QTest::keyClicks(window->Text1, "AB12345678");
            QTest::keyClick(window->Text1, Qt::Key_Return);
            window->close();
        });
        w.form()->actionVoidInvoices->trigger();
        QCOMPARE(store.rows("做廢發票").size(), 1);
        // Compared without waiting and with Timer4 stopped, so the panel must have been refreshed
        // by the time trigger() returned.
        QCOMPARE(test::inside(w).Label4[counter::VoidInvoices]->text(), QString("1"));
        QVERIFY(dialogs.messages.isEmpty());
    }

    void theTabOrderFollowsTheEntryRow()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        test::showActive(w);
        test::inside(w).Text1[4]->setFocus();
        // The casts give the braced list a single element type; line edits and a button would
        // otherwise not deduce to one.
        for (QWidget *next :
             {static_cast<QWidget *>(test::inside(w).Text1[5]), static_cast<QWidget *>(test::inside(w).Text1[6]),
              static_cast<QWidget *>(test::inside(w).Command1[5])}) {
            // Tab goes to whatever has the focus now, so the steps build on each other: Text1[4],
            // Text1[5], Text1[6], then the button Command1[5]. A wrong stop fails on the spot.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }
};

QTEST_MAIN(tst_SalesScreen)
#include "tst_SalesScreen.moc"
