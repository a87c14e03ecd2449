// The e-invoice at the counter: the kind offered once the stall has numbers, the next number shown and
// not typed, the buyer's fields, checkout storing the invoice and printing its proof on the receipt
// printer (read back with zbarimg), a carrier's sale printing none, the copy marked 補印, a missing key,
// the messages to the tax platform of the sale and of its same-day return.

#include "CoveringControls.h"
#include "ModalWindows.h"
#include "SalesScreenProbe.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "XmlLint.h"
#include "counter/DailyTotals.h"
#include "counter/SalesScreen.h"
#include "einvoice/BookletFile.h"
#include "einvoice/Escpos.h"
#include "einvoice/IssuedInvoice.h"
#include "einvoice/NumberRanges.h"
#include "einvoice/StallBooklets.h"
#include "platform/DeviceMap.h"
#include "shared/Today.h"
#include "transactions/ReturnsWindow.h"
#include "ui_SalesScreen.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace nalo;
using nalo::test::showActive;

namespace {

// Both places that create the key file write this text followed by a newline.
const QByteArray kKey = "FE05F029154F6AA67A78B338ED2F6601";

// A stall with e-invoices on: a range of the day's period, the key, the receipt printer a file.
void setUp(test::TestStore &store, const QString &to = "12345699")
{
    // The range is inclusive at both ends: 12345600 to 12345699 is 100 numbers, and with `to` at
    // 12345649 it is 50. The period 11512 has to cover the day set in initTestCase, otherwise no
    // number is offered.
    einvoice::addRange(store.db(), "11512", "AB", "12345600", to);
    QFile key(store.path("einvoice.key"));
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write(kKey + "\n");
    // Closed before the screen can look for it, so that the key is on disk and not still in
    // QFile's buffer.
    key.close();
    // Leaves the key readable and writable by its owner alone.
    QVERIFY(key.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    // The last argument is the receipt printer. Being a plain file in the store's directory, it
    // takes the printer's bytes as they are sent, and receipt() reads them back.
    DeviceMap::write(store.path(DeviceMap::kFile), store.path("lpt1.prn"), "/dev/null", "/dev/null",
                     store.path("export"), store.path("vbsamp"), store.path("receipt.bin"));
}

// Gives the raw bytes of the last print, or an empty array when nothing has been printed and the
// file does not exist. The tests rely on a new print replacing the old one: the copy is checked to
// hold no drawer kick although the sale before it left one.
QByteArray receipt(const test::TestStore &store)
{
    QFile file(store.path("receipt.bin"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What zbarimg reads off the printed picture, sorted.
QStringList decodedReceipt(const QByteArray &bytes)
{
    // Stays 0 when the bytes hold no picture. The function then returns an empty list, so a size
    // check in the caller fails instead of a division by zero here.
    int width = 0;
    const QByteArray rows = einvoice::escpos::rasterRows(bytes, &width);
    if (width == 0)
        return {};
    // A row takes width / 8 bytes, one bit a dot, so the height follows from the byte count. With
    // a width of 384, a row is 48 bytes and 4800 bytes make 100 rows.
    QImage image(width, int(rows.size() / (width / 8)), QImage::Format_Mono);
    // A set bit is a printed dot, so index 1 must be black. Qt's own table for a mono image has
    // the two the other way round and would give a negative.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Copied row by row because QImage pads its scan lines to 32 bits, while the printer's rows
    // follow each other without a gap.
    for (int y = 0; y < image.height(); ++y)
        memcpy(image.scanLine(y), rows.constData() + qsizetype(y) * (width / 8), width / 8);
    // The directory and the picture in it go when the function returns.
    QTemporaryDir dir;
    image.save(dir.filePath("r.png"));
    QProcess zbar;
    // With -q zbarimg leaves out its statistics and prints one line for each symbol, the symbol's
    // type, a colon and its text.
    zbar.start("zbarimg", {"-q", dir.filePath("r.png")});
    // If zbarimg is not installed or does not finish, the output is empty and the caller sees too
    // few lines.
    zbar.waitForFinished(30000);
    QStringList lines = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The order in which zbarimg finds the symbols is not fixed. Sorted, the CODE-39 line comes
    // before the QR-Code lines, so a test can address them by index and compare two receipts as
    // lists.
    lines.sort();
    return lines;
}

// Puts one line, 2 x 350 = 700, straight into the table of the running sale without using the
// entry fields. The two refreshes then bring the grid and the total up to date at once, so that
// checkout does not depend on a timer having ticked.
void keyLine(const test::TestStore &store, SalesScreen &w)
{
    store.insert("臨時銷售檔", {"12345", "光學滑鼠", 2, 350, 700});
    w.refreshGrid();
    w.refreshTotal();
}

} // namespace

// Most tests follow one path: setUp, a shown screen, a click on EinvoiceKind, keyLine, then
// Command1[0] for checkout and Command1[4] for the reprint. The scripted dialogs record what the
// screen asks, so a test clears them before the step it wants to check. Each test has its own
// store; the fixed date is what they share.
class tst_SalesScreenEinvoice : public QObject {
    Q_OBJECT

private slots:
    // The period is named by the year counted from 1911 and its last month: 2026 - 1911 = 115, so
    // 5 November falls in 11512, the period of the test ranges. A fixed day also keeps a sale and
    // its return on the same date if the run passes midnight.
    void initTestCase() { today::set(QDate(2026, 11, 5)); }
    void cleanupTestCase() { today::set(QDate()); }

    // The head office's booklet file waiting at start-up is taken and told; numbers taken while the
    // screen runs are offered at its next tick, without a restart.
    void bookletsAreTakenAtStartAndOfferedAtOnce()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        // The booklet runs from 12345600 to 12345649, 50 numbers. "A01" and "2" appear again in
        // the file name built below, so the name and the content agree.
        einvoice::BookletFile file{"12345675", "A01", "2", {{"11512", "AB", 12345600, 12345649}}, {}};
        QFile waiting(store.path(einvoice::bookletFileName("A01", "2")));
        QVERIFY(waiting.open(QIODevice::WriteOnly));
        waiting.write(einvoice::bookletFileBytes(file));
        waiting.close();
        {
            SalesScreen w(dialogs);
            // The message may come after the constructor has returned, so this runs the event loop
            // until it is there or the wait times out.
            QTRY_COMPARE(dialogs.messages.size(), 1);
            QVERIFY2(dialogs.messages[0].prompt.contains("已收下發票本檔"), qPrintable(dialogs.messages[0].prompt));
            // The window is never shown in this test, so isVisible() would be false whatever the
            // screen decided. isVisibleTo asks whether the control would show along with its
            // window.
            QVERIFY(test::inside(w).EinvoiceKind->isVisibleTo(&w));
        }
        // The next screen works on this new store, which has no numbers. That it does not offer
        // the kind shows that nothing is carried over from the first store.
        test::TestStore other;
        SalesScreen w(dialogs);
        QVERIFY(!test::inside(w).EinvoiceKind->isVisibleTo(&w));
        file.booklets = {{"11512", "CD", 0, 49}};
        // Takes the booklet directly into the database with the screen already open, as another
        // program would, and puts no file in the place looked at on start-up.
        einvoice::takeBookletBytes(other.db(), other.profile(), einvoice::bookletFileBytes(file), "f");
        // Stands for the tick of the screen's timer, so the test need not wait for it.
        w.refreshTotal();
        QVERIFY(test::inside(w).EinvoiceKind->isVisibleTo(&w));
    }

    void theKindIsOfferedOnlyWithNumbers()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        {
            SalesScreen w(dialogs);
            QVERIFY(!test::inside(w).EinvoiceKind->isVisibleTo(&w));
        }
        // The numbers are added after the first screen is gone, so the second one finds them while
        // it is being built.
        setUp(store);
        SalesScreen w(dialogs);
        // Needed for the isVisible() check and for the keyboard focus used further down.
        showActive(w);
        QVERIFY(test::inside(w).EinvoiceKind->isVisible());
        // With the e-invoice's controls on the form and its count on the panel, no control covers another.
        w.refreshTotals();
        // Gives a list of texts, empty when no control lies over another. The join puts the
        // offending ones into the failure message.
        const QStringList covering = test::coveringControls(w);
        QVERIFY2(covering.isEmpty(), qPrintable(covering.join('\n')));
        QCOMPARE(test::inside(w).EinvoiceKind->accessibleName(), QString("電子發票"));
        QCOMPARE(test::inside(w).CarrierField->accessibleName(), QString("載具"));
        QCOMPARE(test::inside(w).DonationField->accessibleName(), QString("愛心碼"));
        QVERIFY(!test::inside(w).CarrierField->isEnabled());
        // Gives the cash-register invoice a number first, so that there is something to set aside
        // when the kind changes and to bring back at the end.
        dialogs.typed << "CD00001234";
        test::inside(w).Command2->click();
        dialogs.clear();
        test::inside(w).EinvoiceKind->click();
        // The first number of the range is shown, but nothing has been taken yet.
        QCOMPARE(test::inside(w).Text1[counter::InvoicePrefix]->text()
                     + test::inside(w).Text1[counter::InvoiceSerial]->text(),
                 QString("AB12345600"));
        QVERIFY(test::inside(w).Text1[counter::InvoiceSerial]->isReadOnly());
        // The button that opens the number dialog is off, because this kind takes its number from
        // the range.
        QVERIFY(!test::inside(w).Command2->isEnabled());
        QVERIFY(test::inside(w).CarrierField->isEnabled());
        // Typed or scanned, the carrier takes only what can still become one, in capitals.
        test::inside(w).CarrierField->setFocus();
        // A carrier is a slash and seven characters. The letters are raised to capitals, eight
        // characters fill the field and the final 9 is refused.
        QTest::keyClicks(test::inside(w).CarrierField, "/3abc+7a9");
        QCOMPARE(test::inside(w).CarrierField->text(), QString("/3ABC+7A"));
        // The letter is dropped and the field is full after seven digits, so 890 has no effect.
        QTest::keyClicks(test::inside(w).DonationField, "12a34567890");
        QCOMPARE(test::inside(w).DonationField->text(), QString("1234567"));
        // Back on the cash-register invoice its own number returns and the buyer's fields go.
        test::inside(w).Option1[0]->click();
        QCOMPARE(test::inside(w).Text1[counter::InvoicePrefix]->text()
                     + test::inside(w).Text1[counter::InvoiceSerial]->text(),
                 QString("CD00001234"));
        QVERIFY(!test::inside(w).CarrierField->isEnabled());
        QVERIFY(test::inside(w).CarrierField->text().isEmpty());
        QVERIFY(test::inside(w).Command2->isEnabled());
    }

    void aSaleIsStoredAndItsProofPrinted()
    {
        test::TestStore store;
        setUp(store);
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        test::inside(w).EinvoiceKind->click();
        keyLine(store, w);
        test::inside(w).Timer4.stop();
        QTest::mouseClick(test::inside(w).Command1[0], Qt::LeftButton);
        QCOMPARE(dialogs.prompts(), QStringList{"   要繼續執行,請按確定           "});
        // Read back from the database, not from the screen, which has moved on to the next number
        // by now.
        const einvoice::IssuedInvoice invoice = *einvoice::readIssuedInvoice(store.db(), "AB12345600");
        QVERIFY(invoice.printed);
        QCOMPARE(invoice.totalAmount, 700);
        const QStringList read = decodedReceipt(receipt(store));
        QCOMPARE(read.size(), 3);
        // The bar code is the period, the invoice number and the random code run together, with no
        // separator.
        QCOMPARE(read[0], "CODE-39:11512AB12345600" + invoice.randomCode);
        // The date in the code is written with the year counted from 1911: 5 November 2026 becomes
        // 1151105.
        QVERIFY(read[2].startsWith("QR-Code:AB123456001151105" + invoice.randomCode));
        // The code ends with the sale's one line: the name, the quantity 2 and the unit price 350,
        // as keyLine stored them.
        QVERIFY(read[2].endsWith(":**********:1:1:1:光學滑鼠:2:350"));
        // The drawer is opened after the printing, so its command is the last thing sent.
        QVERIFY(receipt(store).endsWith(einvoice::escpos::drawerKick()));
        // The screen shows the next number; the reprint prints a copy and numbers nothing.
        QCOMPARE(test::inside(w).Text1[counter::InvoiceSerial]->text(), QString("12345601"));
        // The day's totals count it with the day's takings.
        w.refreshTotals();
        QCOMPARE(w.totals()->EinvoiceCount->text(), QString("1"));
        QCOMPARE(test::inside(w).Label4[counter::TotalSales]->text(), QString("700"));
        dialogs.clear();
        QTest::mouseClick(test::inside(w).Command1[4], Qt::LeftButton);
        QCOMPARE(dialogs.prompts(), QStringList{"  補印電子發票 AB-12345600 的證明聯(印有「補印」)? "});
        // A copy is no sale, so the drawer stays shut.
        QVERIFY(!receipt(store).contains(einvoice::escpos::drawerKick()));
        // The copy's codes are the same as the original's, the random code included. The mark 補印
        // is outside them.
        QCOMPARE(decodedReceipt(receipt(store)), read);
        QCOMPARE(einvoice::readIssuedInvoice(store.db(), "AB12345600")->copies, 1);
        QCOMPARE(test::inside(w).Text1[counter::InvoiceSerial]->text(), QString("12345601"));
    }

    void aCarrierSalePrintsNoProofAndABadBuyerIsRefused()
    {
        test::TestStore store;
        setUp(store);
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        test::inside(w).EinvoiceKind->click();
        keyLine(store, w);
        test::inside(w).Timer4.stop();
        // The digits are weighted 1, 2, 1, 2, 1, 2, 4, 1 and the digits of the products added. A 7
        // in seventh place counts as 0 or 1, so the sum here is 32 or 33 and neither divides by 5.
        // The number 12345675 used above reaches 30.
        test::inside(w).Text1[counter::TaxNumber]->setText("12345678"); // check digit wrong
        QTest::mouseClick(test::inside(w).Command1[0], Qt::LeftButton);
        QCOMPARE(dialogs.prompts(), QStringList{"  統一編號 12345678 不對,請再檢查一次 "});
        // The refusal comes before anything is stored and uses up no number: the sale that follows
        // still gets AB12345600.
        QCOMPARE(store.texts("銷售主檔").size(), 0);
        test::inside(w).Text1[counter::TaxNumber]->clear();
        test::inside(w).CarrierField->setText("/3ABC+7A");
        dialogs.clear();
        QTest::mouseClick(test::inside(w).Command1[0], Qt::LeftButton);
        const einvoice::IssuedInvoice invoice = *einvoice::readIssuedInvoice(store.db(), "AB12345600");
        QCOMPARE(invoice.carrierId, QString("/3ABC+7A"));
        QVERIFY(!invoice.printed);
        // Compared whole, so any picture or paper cut would fail the test. The drawer still opens,
        // as the sale has been made.
        QCOMPARE(receipt(store), einvoice::escpos::initialize() + einvoice::escpos::drawerKick());
        // Emptied after the sale, so that the next buyer's invoice does not land on this carrier.
        QVERIFY(test::inside(w).CarrierField->text().isEmpty());
    }

    // With the receipt printer off the sale is stored and one box says why, naming the receipt printer;
    // the next print is the original, which opens the drawer; only then come copies marked 補印.
    void aProofThatDidNotPrintIsPrintedAsTheOriginal()
    {
        test::TestStore store;
        setUp(store);
        // Replaces the device map from setUp with one whose receipt printer cannot be opened; the
        // range and the key stay as they were.
        DeviceMap::write(store.path(DeviceMap::kFile), store.path("lpt1.prn"), "/dev/null", "/dev/null",
                         store.path("export"), store.path("vbsamp"), "/dev/nalo-no-receipt-printer");
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        test::inside(w).EinvoiceKind->click();
        keyLine(store, w);
        test::inside(w).Timer4.stop();
        dialogs.clear();
        QTest::mouseClick(test::inside(w).Command1[0], Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), 2); // the question, then one box
        QCOMPARE(dialogs.messages[1].title, QString("證明聯未印出"));
        QVERIFY2(dialogs.messages[1].prompt.contains("收據印表機 /dev/nalo-no-receipt-printer")
                     && dialogs.messages[1].prompt.contains("請接好印表機")
                     && dialogs.messages[1].prompt.contains("「重印上一筆」"),
                 qPrintable(dialogs.messages[1].prompt));
        // The invoice is kept although its proof failed, so the number is spent and the proof can
        // be printed later.
        QCOMPARE(store.texts("電子發票").size(), 1);

        // The printer back.
        DeviceMap::write(store.path(DeviceMap::kFile), store.path("lpt1.prn"), "/dev/null", "/dev/null",
                         store.path("export"), store.path("vbsamp"), store.path("receipt.bin"));
        dialogs.clear();
        QTest::mouseClick(test::inside(w).Command1[4], Qt::LeftButton);
        QCOMPARE(dialogs.prompts(), QStringList{"  電子發票 AB-12345600 的證明聯還沒有印出過:現在印出正本? "});
        // As the original has never been printed, this print counts as the sale's own and opens
        // the drawer.
        QVERIFY(receipt(store).endsWith(einvoice::escpos::drawerKick()));
        QCOMPARE(decodedReceipt(receipt(store)).size(), 3);
        // Printing the original late adds no copy; the count goes to 1 with the print after it.
        QCOMPARE(einvoice::readIssuedInvoice(store.db(), "AB12345600")->copies, 0);
        dialogs.clear();
        QTest::mouseClick(test::inside(w).Command1[4], Qt::LeftButton);
        QCOMPARE(dialogs.prompts(), QStringList{"  補印電子發票 AB-12345600 的證明聯(印有「補印」)? "});
        QCOMPARE(einvoice::readIssuedInvoice(store.db(), "AB12345600")->copies, 1);
    }

    // An invoice on a carrier has no proof: the reprint says so, prints its item list when asked, and
    // counts nothing.
    void aCarrierInvoiceHasNoProofToPrintAgain()
    {
        test::TestStore store;
        setUp(store);
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        test::inside(w).EinvoiceKind->click();
        keyLine(store, w);
        test::inside(w).Timer4.stop();
        test::inside(w).CarrierField->setText("/3ABC+7A");
        QTest::mouseClick(test::inside(w).Command1[0], Qt::LeftButton);
        // The sale itself left the drawer command in this file. With it removed, the file can come
        // back only if the reprint sends something.
        QFile::remove(store.path("receipt.bin"));
        dialogs.clear();
        QTest::mouseClick(test::inside(w).Command1[4], Qt::LeftButton);
        QCOMPARE(dialogs.prompts(), QStringList{"  電子發票 AB-12345600 存入載具,沒有證明聯可以補印 "});
        QVERIFY(!QFile::exists(store.path("receipt.bin")));
        test::inside(w).DetailsBox->setChecked(true);
        dialogs.clear();
        QTest::mouseClick(test::inside(w).Command1[4], Qt::LeftButton);
        QCOMPARE(dialogs.prompts(),
                 QStringList{"  電子發票 AB-12345600 存入載具,沒有證明聯可以補印,現在只印交易明細 "});
        // One cut means one slip, the item list, with no proof before it.
        QCOMPARE(receipt(store).count(einvoice::escpos::cut()), 1);
        QVERIFY(!receipt(store).contains(einvoice::escpos::drawerKick()));
        QCOMPARE(einvoice::readIssuedInvoice(store.db(), "AB12345600")->copies, 0);
    }

    // A stall with a receipt printer only (LPT1= empty): the cash-register invoice says so when chosen,
    // and its checkout stores nothing.
    void withoutAPaperPrinterTheCashRegisterInvoiceSaysSo()
    {
        test::TestStore store;
        setUp(store);
        // Same map as in setUp but with the first printer's path empty.
        DeviceMap::write(store.path(DeviceMap::kFile), "", "/dev/null", "/dev/null", store.path("export"),
                         store.path("vbsamp"), store.path("receipt.bin"));
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        // The missing printer is not reported when the screen opens, but when the kind that needs
        // it is chosen.
        QVERIFY(dialogs.messages.isEmpty());
        test::inside(w).EinvoiceKind->click();
        test::inside(w).Option1[SalesScreen::CashRegisterOption]->click();
        QCOMPARE(
            dialogs.prompts(),
            QStringList{
                "  這台電腦沒有發票印表機（nalosale.ini 的 LPT1= 是空的）:收銀機發票印不出來,請改開電子發票或手開發票 "});
        // The number is filled in directly, so that a missing number cannot be the reason for the
        // refusal below.
        test::inside(w).Text1[counter::InvoicePrefix]->setText("CD");
        test::inside(w).Text1[counter::InvoiceSerial]->setText("00001234");
        keyLine(store, w);
        dialogs.clear();
        QTest::mouseClick(test::inside(w).Command1[0], Qt::LeftButton);
        QCOMPARE(dialogs.prompts().size(), 1);
        QCOMPARE(store.texts("銷售主檔").size(), 0);
    }

    // What naloctl changes while the screen runs (the profile, the key) reaches the next sale.
    void changesMadeMeanwhileReachTheNextSale()
    {
        test::TestStore store;
        setUp(store);
        // The screen is built and the kind chosen while there is no key, so a screen that looked
        // for it only at the start would refuse the sale below.
        QFile::remove(store.path("einvoice.key"));
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        test::inside(w).EinvoiceKind->click();
        keyLine(store, w);
        test::inside(w).Timer4.stop();
        store.exec("UPDATE 門市資料表 SET 門市地址 = '新北市板橋區縣民大道二段7號'"); // another program's commit
        QFile key(store.path("einvoice.key"));                                        // naloctl einvoice key
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write(kKey + "\n");
        key.close();
        QVERIFY(key.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        dialogs.clear();
        QTest::mouseClick(test::inside(w).Command1[0], Qt::LeftButton);
        // The usual question and nothing else: the key written a moment ago was found.
        QCOMPARE(dialogs.prompts(), QStringList{"   要繼續執行,請按確定           "});
        QFile message(store.path("einvoice/F0401_AB12345600.xml"));
        QVERIFY(message.open(QIODevice::ReadOnly));
        // The address in the message is the one set while the screen was open, so the sale does
        // not use a profile kept from start-up.
        QVERIFY(message.readAll().contains("<Address>新北市板橋區縣民大道二段7號</Address>"));
    }

    void withoutItsKeyNothingIsStored()
    {
        test::TestStore store;
        setUp(store);
        QFile::remove(store.path("einvoice.key"));
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        test::inside(w).EinvoiceKind->click();
        keyLine(store, w);
        QTest::mouseClick(test::inside(w).Command1[0], Qt::LeftButton);
        // The one box is the refusal itself. The usual question before a checkout is not asked at
        // all.
        QCOMPARE(dialogs.prompts().size(), 1);
        QVERIFY(dialogs.prompts().first().startsWith("  現在不能開立電子發票:沒有電子發票金鑰檔"));
        QCOMPARE(store.texts("銷售主檔").size(), 0);
        // The next number is still the first of the range, so a refused sale leaves no gap in the
        // numbering.
        QCOMPARE(einvoice::peekNumber(store.db(), "11512"), QString("AB12345600"));
    }

    void fewNumbersLeftAreWarnedOnce()
    {
        test::TestStore store;
        // The range has 50 numbers, so the first sale leaves 49.
        setUp(store, "12345649");
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        test::inside(w).EinvoiceKind->click();
        test::inside(w).Timer4.stop();
        keyLine(store, w);
        QTest::mouseClick(test::inside(w).Command1[0], Qt::LeftButton);
        QCOMPARE(dialogs.prompts().last(), QString("  本期電子發票號碼只剩 49 號,請向總公司申請新的號碼 "));
        dialogs.clear();
        keyLine(store, w);
        QTest::mouseClick(test::inside(w).Command1[0], Qt::LeftButton);
        // The second sale leaves 48, fewer still, yet the same screen does not repeat the warning.
        QCOMPARE(dialogs.prompts(), QStringList{"   要繼續執行,請按確定           "});
    }

    // The sale's F0401 is written at checkout; the return from the screen's menu the same day voids the
    // invoice with its F0501. Each is recorded as written and its file, read by xmllint, names the
    // number the sale took.
    void theSaleAndItsReturnLeaveTheirMessages()
    {
        test::TestStore store;
        setUp(store);
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        showActive(w);
        test::inside(w).EinvoiceKind->click();
        // Read before checkout, because afterwards these fields show the next number.
        const QString number = test::inside(w).Text1[counter::InvoicePrefix]->text()
                               + test::inside(w).Text1[counter::InvoiceSerial]->text();
        keyLine(store, w);
        test::inside(w).Timer4.stop();
        QTest::mouseClick(test::inside(w).Command1[0], Qt::LeftButton);
        QCOMPARE(store.rows("銷售主檔", "發票號碼 = '" + number + "'").size(), 1);

        // The returns window is modal, so trigger() below does not come back until it closes. The
        // steps are queued first and run inside the window's own event loop.
        QTimer::singleShot(0, [&] {
            // Declared before the checks because a failed QVERIFY leaves the lambda at once. The
            // window has to close on that path too, or trigger() would never return.
            test::CloseModal closing;
            auto *returns = qobject_cast<ReturnsWindow *>(QApplication::activeModalWidget());
            QVERIFY(returns);
            showActive(*returns);
            returns->Text1->setFocus();
            QTest::keyClicks(returns->Text1, number);
            QTest::keyClick(returns->Text1, Qt::Key_Return);
            returns->Command1[0]->click();
        });
        w.form()->actionReturn->trigger();
        // Three prompts in this order: the sale's question, the return's question and its result.
        QCOMPARE(dialogs.prompts(),
                 (QStringList{"   要繼續執行,請按確定           ", "     確定要退貨並作廢發票？        ",
                              "發票 " + number
                                  + " 已整張作廢（1 筆），不再計入今天的營業額。\n"
                                    "電子發票的作廢訊息 F0501 已寫出。"}));
        QCOMPARE(store.rows("銷售主檔", "沖銷欄 = 'Y'").size(), 1);

        QCOMPARE(store.rows("電子發票訊息").size(), 2);
        // For each message the loop holds its kind, the XML element that carries the invoice
        // number and the reason stored with it. The sale has no reason.
        for (const auto &[kind, element, reason] :
             {std::tuple{"F0401", "InvoiceNumber", ""}, {"F0501", "CancelInvoiceNumber", "銷貨退回"}}) {
            const QList<QStringList> rows = store.texts("電子發票訊息", QString("訊息別 = '%1'").arg(kind));
            QCOMPARE(rows.size(), 1);
            // 訊息別, 訊息號碼, 發票號碼, 原因, 狀態, 說明
            QCOMPARE((QStringList{rows[0][0], rows[0][1], rows[0][2], rows[0][5], rows[0][6], rows[0][7]}),
                     (QStringList{kind, number, number, reason, "W", ""}));
            const QString path = store.path(QString("einvoice/%1_%2.xml").arg(kind, number));
            // An empty text means that xmllint had nothing to report; otherwise the text becomes
            // the failure message.
            const QString lint = test::xmllintProblem(path);
            QVERIFY2(lint.isEmpty(), qPrintable(lint));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // For the sale this looks for <InvoiceNumber>AB12345600</InvoiceNumber>, for the
            // return for the same number inside CancelInvoiceNumber.
            QVERIFY(file.readAll().contains(QString("<%1>%2</%1>").arg(element, number).toUtf8()));
        }
    }
};

QTEST_MAIN(tst_SalesScreenEinvoice)
#include "tst_SalesScreenEinvoice.moc"
