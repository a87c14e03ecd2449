// The store profile editor: the fields and the heading, the checks on "確 定", the save into the profile
// row and StoreInfo, hiding and reopening, the close box, "設定攤位代號", and a profile edit that reaches
// the next invoice heading and the totals panel without a restart.

#include "ModalWindows.h"
#include "SalesScreenProbe.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "counter/SalesScreen.h"
#include "platform/DeviceMap.h"
#include "setup/StoreProfileWindow.h"
#include "shared/Big5.h"
#include "shared/SharedRecords.h"
#include "shared/Today.h"
#include "ui_SalesScreen.h"
#include "ui_StoreProfileWindow.h"

#include <QtTest>

using namespace nalo;

namespace {

// Replace a field's text as the operator does; Chinese arrives whole, as an input method commits it.
void retype(QLineEdit *field, const QString &text)
{
    // The focus moves first, so the edited field is the focused one, as it is for an operator. The
    // last field retyped is therefore where a test starts its click from.
    field->setFocus();
    field->selectAll();
    // insert() replaces the selection in one edit and keeps to the field's maxLength. An empty
    // text just deletes the selection, which is how the tests clear a field.
    field->insert(text);
}

// The first row of 門市資料表 as text, in column order, so that numbers and strings compare against one
// list. A NULL reads like an empty string, and a table without rows gives an empty list, which
// fails the comparison instead of crashing.
QStringList profileRow(const test::TestStore &store)
{
    QStringList row;
    for (const QVariant &value : store.rows("門市資料表").value(0))
        row << value.toString();
    return row;
}

// The field texts in the order of Text1, which is also the column order of the profile row: index
// 0 is the name, 5 the store code, 6 the float, 7 the stall code, 8 the tax number.
QStringList fields(const StoreProfileWindow &w)
{
    QStringList texts;
    for (QLineEdit *field : w.Text1)
        texts << field->text();
    return texts;
}

// Drive the editor that the sales screen's menu opens.
void whileOpen(const std::function<void(StoreProfileWindow &)> &drive)
{
    // Call this before the statement that opens the editor. That statement blocks in the modal
    // event loop, and only there does this zero timer fire and find the editor as the active modal
    // widget.
    QTimer::singleShot(0, [drive] {
        test::CloseModal closing;
        auto *w = qobject_cast<StoreProfileWindow *>(QApplication::activeModalWidget());
        // A failure here or in drive leaves only the lambda and marks the test as failed. The
        // calling test goes on once the editor is closed.
        QVERIFY(w);
        test::showActive(*w);
        drive(*w);
    });
}

// The sample profile in column order. All its values pass the checks of "確 定", so a test that
// spoils one field gets a message about that field alone.
const QStringList kSampleRow = {
    "測試門市", "02-2345-6789", "02-2345-6790", "台北市信義區松仁路1號", "王店長", "A01", "2000", "2", "12345675"};

} // namespace

class tst_StoreProfileWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { today::set(QDate(2024, 3, 15)); }
    void cleanupTestCase() { today::set(QDate()); }
    // Runs before each test and each data row. storeInfo is shared by the whole process, so a name
    // or stall code saved by one test would otherwise still be there in the next.
    void init() { shared().storeInfo = test::TestStore::sampleProfile(); }

    void showsTheProfileRowWithItsNames()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        StoreProfileWindow w(dialogs);
        // The window has not been shown yet: the constructor alone fills the fields from the row.
        QCOMPARE(fields(w), kSampleRow);
        QCOMPARE(w.form()->Label2->text(), QString("Kervo電腦公司門市資料登記"));
        QVERIFY(w.form()->Label2->font().bold());
        // One character is enough for the codes 2 to 9, and a longer text is cut: "12" would
        // arrive as "1".
        QCOMPARE(w.Text1[7]->maxLength(), 1);
        // Listed by Text1 index, so each name must stay at the position of its column.
        const QStringList names = {"公司名稱", "電話",       "傳真",     "公司地址", "門市經理",
                                   "門市代號", "零找金餘額", "攤位代號", "統一編號"};
        for (int i = 0; i < 9; ++i)
            QCOMPARE(w.Text1[i]->accessibleName(), names[i]);
        QCOMPARE(w.Command1->accessibleName(), QString("確 定"));
        QCOMPARE(w.Command2->accessibleName(), QString("設定攤位代號"));
    }

    // Each row gives an index into Text1, the text to put there and a part of the expected
    // message. Index 5 occurs with two prompts: a wrong form is reported under the field's name, a
    // control character under its own text.
    void aWrongFieldIsRefusedAndKeepsTheFocus_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prompt");
        const QString stall = "  攤位代號設定錯誤,攤位代號範圍為 2 ~ 9  ";
        QTest::newRow("stall 1") << 7 << "1" << stall;
        QTest::newRow("stall 0") << 7 << "0" << stall;
        QTest::newRow("stall letter") << 7 << "x" << stall;
        QTest::newRow("stall empty") << 7 << "" << stall;
        QTest::newRow("store code with a slash") << 5 << "A/1"
                                                 << "門市代號";
        QTest::newRow("store code of five") << 5 << "A0001"
                                            << "門市代號";
        // Only the sign makes this wrong. Letters in the same field are accepted and saved as 0,
        // see lettersInTheFloatAreSavedAsNothing.
        QTest::newRow("negative float") << 6 << "-100"
                                        << "零找金餘額";
        QTest::newRow("tax number of four") << 8 << "1234"
                                            << "統一編號";
        // Pasted: the printer would take them as commands.
        QTest::newRow("name with a form feed") << 0 << "板橋\f門市"
                                               << "控制字元";
        QTest::newRow("store code with ESC") << 5 << "A\x1b"
                                             << "控制字元";
    }

    void aWrongFieldIsRefusedAndKeepsTheFocus()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, prompt);
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        StoreProfileWindow w(dialogs);
        test::showActive(w);
        // A valid change beside the wrong one: if the save wrote the good fields before it met the
        // bad one, the row comparison below would show it. In the rows for field 0 the next line
        // simply replaces this text.
        retype(w.Text1[0], "新店名");
        retype(w.Text1[field], text);
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages[0].prompt.contains(prompt), qPrintable(dialogs.messages[0].prompt));
        QCOMPARE(dialogs.messages[0].title, QString("錯誤"));
        QCOMPARE(dialogs.messages[0].icon, BoxIcon::Stop);
        // The refusal leads the operator back to the field to correct, with the window still open.
        QCOMPARE(QApplication::focusWidget(), w.Text1[field]);
        QVERIFY(w.isVisible());
        // Both copies of the profile must be untouched, the database row and the one in memory.
        QCOMPARE(profileRow(store), kSampleRow);
        QCOMPARE(shared().storeInfo.店別, QString("測試門市"));
    }

    // Saved as typed, the float as its number; hidden, and shown again as left.
    void confirmSavesHidesAndReopensAsLeft()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        QWidget owner;
        // The edits cover the accepted extremes: a name with a leading space, a float with leading
        // spaces, the highest stall code and an empty tax number.
        whileOpen([](StoreProfileWindow &w) {
            retype(w.Text1[0], " 板橋新店");
            retype(w.Text1[6], "  250.5");
            retype(w.Text1[7], "9");
            retype(w.Text1[8], "");
            QTest::mouseClick(w.Command1, Qt::LeftButton);
        });
        // Returns once the click on "確 定" has hidden the editor, so the results can be read
        // straight after it.
        StoreProfileWindow::open(&owner, dialogs);
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(profileRow(store), (QStringList{" 板橋新店", "02-2345-6789", "02-2345-6790", "台北市信義區松仁路1號",
                                                 "王店長", "A01", "250.5", "9", ""}));
        QCOMPARE(shared().storeInfo.店別, QString(" 板橋新店"));
        QCOMPARE(shared().storeInfo.零用金餘額, 250.5);
        QCOMPARE(shared().storeInfo.攤位代號, QString("9"));
        QCOMPARE(shared().storeInfo.統一編號, QString());
        // The hidden editor stays a child of its owner, and the next open() with the same owner
        // shows that same object again.
        StoreProfileWindow *kept = owner.findChild<StoreProfileWindow *>();
        QVERIFY(kept && !kept->isVisible());

        // The row changes elsewhere; the kept window shows what it was left with.
        store.exec("UPDATE 門市資料表 SET 店別 = '別人改的'");
        whileOpen([&](StoreProfileWindow &w) {
            QCOMPARE(&w, kept);
            QCOMPARE(w.Text1[0]->text(), QString(" 板橋新店"));
            // The field keeps the spaces as typed, although the row and storeInfo hold the number
            // 250.5.
            QCOMPARE(w.Text1[6]->text(), QString("  250.5"));
            retype(w.Text1[0], "不存的店名");
            w.close(); // the close box: nothing saved, the window goes
        });
        StoreProfileWindow::open(&owner, dialogs);
        QCOMPARE(shared().storeInfo.店別, QString(" 板橋新店"));
        QCOMPARE(profileRow(store)[0], QString("別人改的"));
        // Closing, unlike confirming, leaves no editor behind under the owner. From here on kept
        // points to a window that is gone and must not be used.
        QVERIFY(!owner.findChild<StoreProfileWindow *>());

        // The next opening reads the row afresh.
        whileOpen([](StoreProfileWindow &w) {
            QCOMPARE(w.Text1[0]->text(), QString("別人改的"));
            w.close();
        });
        StoreProfileWindow::open(&owner, dialogs);
    }

    void lettersInTheFloatAreSavedAsNothing()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        StoreProfileWindow w(dialogs);
        test::showActive(w);
        retype(w.Text1[6], "abc");
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        // "abc" raises no message: it counts as 0, in the row as well as in storeInfo.
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(profileRow(store)[6], QString("0"));
        QCOMPARE(shared().storeInfo.零用金餘額, 0.0);
    }

    void theStallCodeGoesIntoEverySaleAndTheProfile()
    {
        test::TestStore store;
        // An ordinary sale and two with different marks in 沖銷欄, on different days and one with a
        // negative price. All three start with stall code 2 and all must change, whatever their
        // date or mark.
        store.insertSale({{"交易日期", "2024/03/01"}});
        store.insertSale({{"交易日期", "2024/03/14"}, {"沖銷欄", "Y"}});
        store.insertSale({{"交易日期", "2024/03/15"}, {"沖銷欄", "C"}, {"價格", -100}});
        test::ScriptedDialogs dialogs;
        StoreProfileWindow w(dialogs);
        test::showActive(w);

        retype(w.Text1[7], "1");
        QTest::mouseClick(w.Command2, Qt::LeftButton);
        QCOMPARE(dialogs.prompts(), QStringList{"  攤位代號設定錯誤,攤位代號範圍為 2 ~ 9  "});
        QCOMPARE(QApplication::focusWidget(), w.Text1[7]);
        // The refused code 1 has changed no sale: all three still carry 2.
        QCOMPARE(store.rows("銷售主檔", "攤位代號 = '2'").size(), 3);

        // Without this the first refusal would still be in the list, and prompts() would hold two
        // entries below.
        dialogs.clear();
        retype(w.Text1[7], "3");
        retype(w.Text1[0], "還沒存的店名");
        QTest::mouseClick(w.Command2, Qt::LeftButton);
        QCOMPARE(dialogs.prompts(), QStringList{"            攤位代號設定完成           "});
        QCOMPARE(dialogs.messages[0].title, QString("工作完成"));
        QCOMPARE(dialogs.messages[0].icon, BoxIcon::None);
        QCOMPARE(store.rows("銷售主檔", "攤位代號 = '3'").size(), 3);
        QCOMPARE(profileRow(store)[7], QString("3"));        // a restart keeps the code the sales carry
        QCOMPARE(profileRow(store)[0], QString("測試門市")); // the other fields wait for "確 定"
        QCOMPARE(shared().storeInfo.攤位代號, QString("3"));
        QCOMPARE(shared().storeInfo.店別, QString("測試門市"));
        QVERIFY(w.isVisible());
    }

    // From the sales screen's menu: the next invoice heading and the totals panel's float follow at once.
    void aProfileEditReachesTheInvoiceAndTheTotals()
    {
        test::TestStore store;
        // The first device is mapped to a file in the store's folder, so that the printed bytes
        // can be read back at the end.
        DeviceMap::write(store.path(DeviceMap::kFile), store.path("lpt1.prn"), "/dev/null", "/dev/null",
                         store.path("export"), store.path("vbsamp"));
        test::ScriptedDialogs dialogs;
        SalesScreen counter(dialogs);
        // With the timer stopped, the totals are refreshed by the explicit refreshTotals() calls.
        test::inside(counter).Timer4.stop();
        counter.refreshTotals();
        QCOMPARE(test::inside(counter).Label4[2]->text(), QString("2000"));

        whileOpen([](StoreProfileWindow &w) {
            retype(w.Text1[0], "新莊幸福店");
            retype(w.Text1[6], "3500");
            retype(w.Text1[7], "4");
            QTest::mouseClick(w.Command1, Qt::LeftButton);
        });
        // Checked first because a disabled action ignores trigger(): the editor would never open
        // and the queued edits would find no window.
        QVERIFY(counter.form()->actionStores->isEnabled());
        counter.form()->actionStores->trigger();
        QVERIFY(dialogs.messages.isEmpty());

        counter.refreshTotals();
        QCOMPARE(test::inside(counter).Label4[2]->text(), QString("3500"));

        // The answer has to be queued before the click that asks for it.
        dialogs.typed << "AB00001234";
        test::inside(counter).Command2->click();
        // The line goes straight into the table, one piece at 150, so the screen must reread it
        // with refreshGrid() before the checkout.
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 1, 150, 150});
        counter.refreshGrid();
        test::inside(counter).Command1[0]->click();
        QFile printout(store.path("lpt1.prn"));
        QVERIFY(printout.open(QIODevice::ReadOnly));
        const QByteArray bytes = printout.readAll();
        // The printer receives Big5, so the names are encoded before the search. The old name must
        // be missing too, which rules out a heading taken from the profile loaded at the start.
        QVERIFY(bytes.contains(big5::encode("新莊幸福店")));
        QVERIFY(!bytes.contains(big5::encode("測試門市")));
        // Column 16, counted from 0, holds the sale's stall code. If no sale was written, value()
        // gives an empty variant and the comparison fails without a crash.
        QCOMPARE(store.rows("銷售主檔").value(0).value(16).toString(), QString("4"));
    }
};

QTEST_MAIN(tst_StoreProfileWindow)
#include "tst_StoreProfileWindow.moc"
