// The return window: the lookup on leaving the number field, the confirmation, the same-day void and
// the later-day counter-rows, what the grid shows after each, and the failures.

#include "ModalWindows.h"
#include "SalesScreenProbe.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "counter/Checkout.h"
#include "counter/SaleLines.h"
#include "counter/SalesScreen.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/Escpos.h"
#include "einvoice/NumberRanges.h"
#include "platform/DeviceMap.h"
#include "shared/SharedRecords.h"
#include "shared/Today.h"
#include "transactions/ReturnsWindow.h"
#include "ui_ReturnsWindow.h"
#include "ui_SalesScreen.h"

#include <QTableView>
#include <QtTest>

using namespace nalo;

namespace {

const QString kYesterday = QStringLiteral("2024/03/14");

// Type the number and press Enter, which leaves the field and looks the invoice up.
void lookUp(ReturnsWindow &w, const QString &number)
{
    w.Text1->setFocus();
    w.Text1->clear();
    QTest::keyClicks(w.Text1, number);
    QTest::keyClick(w.Text1, Qt::Key_Return);
}

QStringList headers(const QAbstractItemModel *model)
{
    QStringList names;
    for (int c = 0; c < model->columnCount(); ++c)
        names << model->headerData(c, Qt::Horizontal).toString();
    return names;
}

void todaysThreeLines(const test::TestStore &store)
{
    for (const auto &[part, price] : {std::pair{"11111", 100}, {"22222", 200}, {"33333", 300}})
        store.insertSale({{"料號", part}, {"價格", price}, {"發票號碼", "AB00000001"}});
}

// 1 x 500 and 2 x 150 on a three-part card invoice of yesterday.
void yesterdaysInvoice(const test::TestStore &store)
{
    const QVariantMap common = {{"發票號碼", "AB00000100"},       {"發票種類", "T"},        {"交易類別", "C"},
                                {"信用卡號", "************1234"}, {"統一編號", "87654321"}, {"交易日期", kYesterday}};
    QVariantMap first = common;
    first.insert({{"料號", "4712345678901"}, {"商品名稱", "鍵盤"}, {"價格", 500}, {"數量", 1}});
    QVariantMap second = common;
    second.insert({{"料號", "12345"}, {"商品名稱", "滑鼠"}, {"價格", 150}, {"數量", 2}});
    store.insertSale(first);
    store.insertSale(second);
}

// An e-invoice of yesterday through checkout: 鍵盤 1 x 500 and 滑鼠 2 x 150; its number.
QString yesterdaysEinvoice(test::TestStore &store)
{
    today::set(QDate::fromString(kYesterday, "yyyy/MM/dd"));
    einvoice::addRange(store.db(), einvoice::periodOf(today::date()), "AB", "12345600", "12345649");
    counter::addLine(store.db(), counter::makeLine("4712345678901", "鍵盤", "1", "500"));
    counter::addLine(store.db(), counter::makeLine("12345", "滑鼠", "2", "150"));
    counter::CounterScreen screen;
    screen.kind = counter::InvoiceKind::Electronic;
    screen.orderNumber = screen.cardNumber = screen.taxNumber = "";
    SaleRow row;
    const QString number = counter::storeSale(store.db(), screen, store.profile(), row).einvoiceNumber;
    today::set(QDate(2024, 3, 15));
    return number;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_ReturnsWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { today::set(QDate(2024, 3, 15)); }
    void cleanupTestCase() { today::set(QDate()); }

    // An e-invoice of an earlier day: the line taken back is an allowance, its message written and its
    // slip printed on the receipt printer; a slip that cannot print is said, the return stays.
    void anEinvoicesLineBackIsAnAllowanceWithItsSlip()
    {
        test::TestStore store;
        const QString number = yesterdaysEinvoice(store);
        DeviceMap::write(store.path(DeviceMap::kFile), "lpt1.txt", "com1.txt", "com2.txt", "export", "conversion",
                         "receipt.bin");
        shared().storeInfo = store.profile(); // as the sales screen loaded it
        test::ScriptedDialogs dialogs;
        ReturnsWindow w(dialogs);
        test::showActive(w);
        lookUp(w, number);
        w.DataGrid1->setCurrentIndex(w.Adodc1()->index(1, 0)); // the mouse line
        w.Command1[0]->click();
        // The grid empties; the box says what was done.
        QCOMPARE(dialogs.prompts(),
                 (QStringList{
                     "     確定要退貨並作廢發票？        ",
                     "發票 " + number
                         + " 退回 1 筆：每筆加一筆負數的沖銷資料，日期是今天。\n"
                           "折讓單 A012240315001 的訊息 G0401 已寫出。\n折讓證明單已印出，請顧客簽名後由門市留存。"}));
        QCOMPARE(dialogs.messages[1].title, QString("銷貨退回完成"));
        QCOMPARE(dialogs.messages[1].icon, BoxIcon::Information);
        QVERIFY(QFile::exists(store.path("einvoice/G0401_A012240315001.xml")));
        const QByteArray slip = bytesOf(store.path("receipt.bin"));
        // A picture as wide as the paper, then the cut.
        int width = 0;
        QVERIFY(!einvoice::escpos::rasterRows(slip, &width).isEmpty());
        QCOMPARE(width, 384);
        QVERIFY(slip.startsWith("\x1b@") && slip.endsWith(QByteArray::fromHex("1d564200")));

        // The keyboard line, with the receipt printer gone: the return is stored, the box says how to print again.
        DeviceMap::write(store.path(DeviceMap::kFile), "lpt1.txt", "com1.txt", "com2.txt", "export", "conversion",
                         "gone/receipt.bin");
        dialogs.clear();
        lookUp(w, number);
        w.DataGrid1->setCurrentIndex(w.Adodc1()->index(0, 0));
        w.Command1[0]->click();
        QCOMPARE(dialogs.messages.size(), 3);
        QCOMPARE(dialogs.messages[1].title, QString("折讓證明單"));
        QVERIFY2(dialogs.messages[1].prompt.startsWith(
                     "退貨已存檔，但折讓證明單 A012240315002 沒有在收據印表機印出。\n原因：")
                     && dialogs.messages[1].prompt.endsWith("以 naloctl einvoice slip A012240315002 再印。"),
                 qPrintable(dialogs.messages[1].prompt));
        QVERIFY2(
            dialogs.messages[2].prompt.endsWith("折讓證明單沒有印出，以 naloctl einvoice slip A012240315002 再印。"),
            qPrintable(dialogs.messages[2].prompt));
        QCOMPARE(store.rows("銷售主檔", "沖銷欄 = 'C'").size(), 2);
        QVERIFY(QFile::exists(store.path("einvoice/G0401_A012240315002.xml")));
    }

    void opensEmptyWithItsControlsNamed()
    {
        test::TestStore store;
        todaysThreeLines(store);
        test::ScriptedDialogs dialogs;
        ReturnsWindow w(dialogs);
        QCOMPARE(w.windowTitle(), QString("銷貨退回登記"));
        QCOMPARE(w.form()->Label1->text(), QString("銷貨退回輸入表"));
        QCOMPARE(w.Adodc1()->rowCount(), 0);
        QCOMPARE(w.Adodc1()->columnCount(), 18); // every column, and the hidden rowid
        QVERIFY(w.DataGrid1->isColumnHidden(17));
        QCOMPARE(w.Text1->accessibleName(), QString("發票號碼:"));
        QCOMPARE(w.Text2->accessibleName(), QString("信用卡號"));
        QCOMPARE(w.Command1[0]->accessibleName(), QString("確定"));
        QCOMPARE(w.Command1[1]->accessibleName(), QString("離開"));
        QVERIFY(!w.DataGrid1->accessibleName().isEmpty());
        QVERIFY(dialogs.messages.isEmpty());
    }

    // From the sales screen's menu; the totals panel leaves the invoice out at its next refresh.
    void todaysInvoiceIsVoidedWhole()
    {
        test::TestStore store;
        todaysThreeLines(store);
        store.insertSale({{"發票號碼", "AB00000002"}, {"價格", 50}});
        test::ScriptedDialogs dialogs;
        SalesScreen counter(dialogs);
        counter.refreshTotals();
        QCOMPARE(test::inside(counter).Label4[5]->text(), QString("2"));

        QTimer::singleShot(0, [&] {
            test::CloseModal closing;
            auto *w = qobject_cast<ReturnsWindow *>(QApplication::activeModalWidget());
            QVERIFY(w);
            test::showActive(*w);
            lookUp(*w, "ab00000001");
            QCOMPARE(w->Text1->text(), QString("AB00000001"));
            QCOMPARE(w->Adodc1()->rowCount(), 3);
            QCOMPARE(headers(w->Adodc1()), (QStringList{"料號", "商品名稱", "價格", "數量", "小計", "訂單號碼",
                                                        "交易類別", "交易日期", "rowid"}));
            // Standing on the last line changes nothing: the whole invoice goes.
            w->DataGrid1->setCurrentIndex(w->Adodc1()->index(2, 0));
            w->Command1[0]->click();
            QCOMPARE(w->Adodc1()->rowCount(), 0);
            w->Command1[1]->click();
        });
        QVERIFY(counter.form()->actionReturn->isEnabled());
        counter.form()->actionReturn->trigger();

        QCOMPARE(dialogs.prompts(), (QStringList{"     確定要退貨並作廢發票？        ",
                                                 "發票 AB00000001 已整張作廢（3 筆），不再計入今天的營業額。"}));
        QCOMPARE(dialogs.messages[0].title, QString("退貨確認?"));
        QCOMPARE(dialogs.messages[0].icon, BoxIcon::Question);
        QCOMPARE(dialogs.messages[0].buttons, BoxButtons::YesNo);
        QCOMPARE(store.rows("銷售主檔", "沖銷欄 = 'Y'").size(), 3);
        counter.refreshTotals();
        QCOMPARE(test::inside(counter).Label4[5]->text(), QString("1"));
        QCOMPARE(test::inside(counter).Label4[1]->text(), QString("50"));
    }

    void yesterdaysInvoiceIsCounteredOnceLineByLine()
    {
        test::TestStore store;
        yesterdaysInvoice(store);
        shared().saleRow.信用卡號 = "************9999"; // left by another customer's checkout
        shared().saleRow.統一編號 = "11111111";
        test::ScriptedDialogs dialogs;
        ReturnsWindow w(dialogs);
        test::showActive(w);

        // The cashier moves to the second line: only it is taken back.
        lookUp(w, "AB00000100");
        w.DataGrid1->setCurrentIndex(w.Adodc1()->index(1, 0));
        w.Command1[0]->click();
        QList<QVariantList> counters = store.rows("銷售主檔", "沖銷欄 = 'C'");
        QCOMPARE(counters.size(), 1);
        QCOMPARE(counters[0][0].toString(), QString("12345"));
        QCOMPARE(counters[0][2].toInt(), -150);
        QCOMPARE(counters[0][3].toInt(), 2);
        QCOMPARE(counters[0][9].toString(), QString("************1234"));
        QCOMPARE(counters[0][10].toString(), QString("87654321"));
        QCOMPARE(counters[0][11].toString(), today::shortText());
        // After the confirmation the grid shows the lines and their counter-row.
        QCOMPARE(headers(w.Adodc1()), (QStringList{"料號", "商品名稱", "價格", "數量", "小計", "交易日期", "rowid"}));
        QCOMPARE(w.Adodc1()->rowCount(), 3);

        // Looked up again, from the first line: the first line is what is left.
        lookUp(w, "AB00000100");
        w.Command1[0]->click();
        counters = store.rows("銷售主檔", "沖銷欄 = 'C'");
        QCOMPARE(counters.size(), 2);
        QCOMPARE(counters[1][2].toInt(), -500);
        QCOMPARE(w.Adodc1()->rowCount(), 4);
        QCOMPARE(dialogs.prompts().count("     確定要退貨並作廢發票？        "), 2);
        QCOMPARE(dialogs.prompts().count("發票 AB00000100 退回 1 筆：每筆加一筆負數的沖銷資料，日期是今天。"), 2);
        QCOMPARE(dialogs.messages.size(), 4);

        // A third confirmation, with or without a new lookup, is refused and writes nothing.
        for (bool again : {false, true}) {
            dialogs.clear();
            if (again)
                lookUp(w, "AB00000100");
            w.Command1[0]->click();
            QCOMPARE(dialogs.messages.size(), 2);
            QVERIFY2(dialogs.messages[1].prompt.contains("不能再退"), qPrintable(dialogs.messages[1].prompt));
            QCOMPARE(dialogs.messages[1].icon, BoxIcon::Stop);
            QCOMPARE(store.rows("銷售主檔").size(), 4);
        }
    }

    void noChangesNothingAndListsAgain()
    {
        test::TestStore store;
        todaysThreeLines(store);
        test::ScriptedDialogs dialogs;
        ReturnsWindow w(dialogs);
        test::showActive(w);
        lookUp(w, "AB00000001");
        const QList<QVariantList> before = store.rows("銷售主檔");
        dialogs.answers << Answer::No;
        w.Command1[0]->click();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(store.rows("銷售主檔"), before);
        QCOMPARE(w.Adodc1()->columnCount(), 7); // the listing after a confirmation
        QCOMPARE(w.Adodc1()->rowCount(), 3);
    }

    void linesThatDifferAtTheirEndsCanBeToldApart()
    {
        test::TestStore store;
        for (const char *colour : {"黑色", "白色", "灰色"})
            store.insertSale({{"料號", "4718110947967"},
                              {"商品名稱", QString("無線光學滑鼠 USB 接收器 ") + colour},
                              {"發票號碼", "AB00000001"}});
        test::ScriptedDialogs dialogs;
        ReturnsWindow w(dialogs);
        test::showActive(w);
        lookUp(w, "AB00000001");
        QCOMPARE(w.Adodc1()->rowCount(), 3);
        // Every column as wide as what it shows; the name takes what is left of the width.
        int used = 0;
        for (int c = 0; c < w.Adodc1()->columnCount(); ++c) {
            if (w.DataGrid1->isColumnHidden(c))
                continue;
            for (int row = 0; row < w.Adodc1()->rowCount(); ++row) {
                const QString shown = w.Adodc1()->index(row, c).data().toString();
                QVERIFY2(w.DataGrid1->columnWidth(c) > w.DataGrid1->fontMetrics().horizontalAdvance(shown),
                         qPrintable(shown));
            }
            used += w.DataGrid1->columnWidth(c);
        }
        QVERIFY(used >= w.DataGrid1->viewport()->width());
    }

    void aNumberWithoutLiveLinesListsNothingQuietly()
    {
        test::TestStore store;
        store.insertSale({{"發票號碼", "AB00000009"}, {"沖銷欄", "Y"}});
        test::ScriptedDialogs dialogs;
        ReturnsWindow w(dialogs);
        test::showActive(w);
        for (const QString &number : {"AB00000009", "ZZ99999999"}) {
            lookUp(w, number);
            QCOMPARE(w.Adodc1()->rowCount(), 0);
            QVERIFY(dialogs.messages.isEmpty());
        }
        w.Command1[0]->click();
        QCOMPARE(dialogs.messages.size(), 2); // the question, and that there is nothing to take back
        QCOMPARE(store.rows("銷售主檔", "沖銷欄 = 'Y'").size(), 1);
    }

    void aFailedReturnIsReportedAndWritesNothing()
    {
        test::TestStore store;
        yesterdaysInvoice(store);
        store.exec(
            "CREATE TRIGGER second_counter_row BEFORE INSERT ON 銷售主檔 WHEN NEW.沖銷欄 = 'C' AND "
            "(SELECT count(*) FROM 銷售主檔 WHERE 沖銷欄 = 'C') >= 1 BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        test::ScriptedDialogs dialogs;
        ReturnsWindow w(dialogs);
        test::showActive(w);
        lookUp(w, "AB00000100");
        w.Command1[0]->click();
        QCOMPARE(dialogs.messages.size(), 2);
        QVERIFY(dialogs.messages[1].prompt.startsWith("其他錯誤發生 Err Code "));
        QCOMPARE(dialogs.messages[1].title, QString("程式錯誤"));
        QVERIFY(dialogs.messages[1].detail.contains("disk full"));
        QCOMPARE(store.rows("銷售主檔").size(), 2);
        QCOMPARE(w.Adodc1()->rowCount(), 2);
    }
};

QTEST_MAIN(tst_ReturnsWindow)
#include "tst_ReturnsWindow.moc"
