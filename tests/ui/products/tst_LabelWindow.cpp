// The label window driven as the operator does: the lookup, the company codes, print runs through the
// recording line (and the real one into the demo store's label file), cancel, the refusals that send
// nothing, and the master refresh from Picture2.

#include "Contrast.h"
#include "LabelBytes.h"
#include "ModalWindows.h"
#include "RecordingSerialLine.h"
#include "SalesScreenProbe.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "counter/SalesScreen.h"
#include "data/Connection.h"
#include "platform/DeviceMap.h"
#include "products/LabelWindow.h"
#include "setup/DemoStore.h"
#include "shared/Big5.h"
#include "ui_SalesScreen.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace nalo;

namespace {

using test::kLabelClosing;
using test::labelBytes;

const QByteArray kMouse = "\xb5\x4c\xbd\x75\xb7\xc6\xb9\xab"; // 無線滑鼠 in Big5

// A store whose COM1 and COM2 are files of its folder, with a few products, and the window on it.
struct Counter {
    test::TestStore store;
    test::ScriptedDialogs dialogs;
    test::RecordingSerialLine line;
    std::unique_ptr<LabelWindow> w;

    Counter()
    {
        DeviceMap::write(store.path(DeviceMap::kFile), "lpt1.txt", "com1.txt", "com2.txt", ".", ".");
        part("4712345678901", "無線滑鼠");
        part("12345", "*光學滑鼠");
        part("67890", "USB HUB 4 PORT");
        part("11111", "");
        w = std::make_unique<LabelWindow>(dialogs, &line);
        test::showActive(*w);
    }

    void part(const QString &number, const QString &name) const
    {
        store.insert("料號主檔", {number.leftJustified(15), name, "V00001", "N", 5, 2, 100, 200, "MOUSE", "2024/05/01",
                                  "P" + number});
    }

    // The operator clicks into 料號, types, and leaves with Tab.
    void type(const QString &number)
    {
        w->activateWindow();
        w->Text2->setFocus();
        w->Text3->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(w->Text3, number);
        QTest::keyClick(w->Text3, Qt::Key_Tab);
    }

    void print(const QString &count = "1")
    {
        w->Text2->setText(count);
        w->cmdPRINT->click();
    }
};

} // namespace

class tst_LabelWindow : public QObject {
    Q_OBJECT
private slots:
    void theWindowOpensReady()
    {
        Counter c;
        QCOMPARE(c.w->windowTitle(), QString("Kervo條碼列印(Tavrel)"));
        QVERIFY(c.w->Option1[0]->isChecked() && c.w->Option2->isChecked() && c.w->Option5[0]->isChecked());
        QVERIFY(!c.w->Option5[3]->isEnabled() && !c.w->Text1->isEnabled() && !c.w->Text4->isEnabled());
        QVERIFY(!c.w->cmdCANCEL->isEnabled());
        QVERIFY(c.w->cmdPRINT->isDefault());
        QCOMPARE(c.w->Text1->text() + c.w->Text2->text() + c.w->Label2->text(), QString("110"));
        QVERIFY(c.w->Pnflag.isEmpty() && !c.w->Picture3->isVisible());
        QCOMPARE(c.w->Picture2->toolTip(), QString("更新資料庫"));
        // Every field and button is announced by name.
        for (QWidget *widget : c.w->findChildren<QWidget *>())
            if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractButton *>(widget))
                QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
        QVERIFY(!c.w->Picture2->accessibleName().isEmpty());
        // The name is readable though it cannot be typed: 4.5:1 at least against its box.
        const QPalette name = c.w->Text4->palette();
        QVERIFY2(test::contrast(name.color(QPalette::Disabled, QPalette::Text),
                                name.color(QPalette::Disabled, QPalette::Base))
                     >= 4.5,
                 qPrintable(name.color(QPalette::Disabled, QPalette::Text).name()));
        // Tab goes round the fields and buttons, never to the refresh picture.
        c.w->Text3->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != c.w->Picture2);
        }
    }

    void aRunSendsTheLabelsToTheChosenPort()
    {
        Counter c;
        c.type("4712345678901");
        QCOMPARE(c.w->Text4->text(), QString("無線滑鼠"));
        QCOMPARE(c.w->Pnflag, QString("Y"));
        c.print("1");
        QCOMPARE(c.line.written, labelBytes("4712345678901", kMouse, "") + kLabelClosing);
        QCOMPARE(c.line.opens.size(), 1);
        QCOMPARE(c.line.opens[0].port, c.store.path("com1.txt"));
        QCOMPARE(c.line.opens[0].settings, QString("9600,N,8,1"));
        QVERIFY(c.line.opens[0].rtsCts);
        QCOMPARE(c.line.closes, 1);
        QCOMPARE(c.w->Label2->text(), QString("1"));
        QCOMPARE(c.w->Pnflag, QString("0"));

        // Three labels on Comm2: the count follows each label, and the controls are held while it sends.
        c.line.written.clear();
        c.w->Option3->click();
        QStringList shown;
        bool held = true;
        c.line.onWrite = [&](char) {
            if (shown.isEmpty() || shown.last() != c.w->Label2->text())
                shown << c.w->Label2->text();
            held = held && !c.w->cmdPRINT->isEnabled() && !c.w->cmdEXIT->isEnabled() && c.w->cmdCANCEL->isEnabled()
                   && !c.w->Option2->isEnabled() && !c.w->Option3->isEnabled() && c.w->isSending();
        };
        c.print("3");
        QVERIFY(c.dialogs.messages.isEmpty());
        const QByteArray one = labelBytes("4712345678901", kMouse, "");
        QCOMPARE(c.line.written, one + one + one + kLabelClosing);
        QCOMPARE(c.line.opens[1].port, c.store.path("com2.txt"));
        QCOMPARE(shown, (QStringList{"1", "2", "3"}));
        QVERIFY(held);
        QVERIFY(c.w->cmdPRINT->isEnabled() && c.w->cmdEXIT->isEnabled() && !c.w->cmdCANCEL->isEnabled());
        QVERIFY(c.w->Option2->isEnabled());
    }

    void theRetailersGetTheirOwnCodes()
    {
        Counter c;
        c.type("12345");
        QCOMPARE(c.w->Text4->text(), QString("光學滑鼠")); // the "*" is not shown
        c.w->Option1[2]->click();
        QCOMPARE(c.w->Text3->text(), QString("9212345699999"));
        c.w->Option1[0]->click();
        QCOMPARE(c.w->Text3->text(), QString("12345"));
        c.w->Option1[1]->click();
        QCOMPARE(c.w->Text3->text(), QString("92123456"));
        c.print();
        QCOMPARE(c.line.written, labelBytes("92123456", "\xa5\xfa\xbe\xc7\xb7\xc6\xb9\xab", "") + kLabelClosing);

        // Chosen before the run, the code is made when it starts.
        c.line.written.clear();
        c.type("12345");
        c.w->Option1[2]->setChecked(true);
        c.print();
        QVERIFY(c.line.written.contains("\"9212345699999\"\nTEXT 30,33,\"2\",0,1,1,\"9212345699999\"\n"));

        // A 13-digit number stays as it is, whatever the company.
        c.line.written.clear();
        c.type("4712345678901");
        c.w->Option1[1]->click();
        QCOMPARE(c.w->Text3->text(), QString("4712345678901"));
        c.print();
        QCOMPARE(c.line.written, labelBytes("4712345678901", kMouse, "") + kLabelClosing);
    }

    // Enter in 料號 runs 列印 at once: the code is made from the number just typed, not from the one the
    // field held when it was last left.
    void enterPrintsTheNumberJustTyped()
    {
        Counter c;
        c.w->Option1[1]->setChecked(true);
        c.type("12345");
        c.print();
        c.line.written.clear();
        c.w->Text3->setFocus(Qt::MouseFocusReason);
        QVERIFY(c.w->Text3->text().isEmpty()); // coming back starts a new number
        QTest::keyClicks(c.w->Text3, "67890");
        QTest::keyClick(c.w->Text3, Qt::Key_Return);
        QCOMPARE(c.w->Text4->text(), QString("USB HUB 4 PORT"));
        QCOMPARE(c.w->Text3->text(), QString("92678901"));
        QCOMPARE(c.line.written, labelBytes("92678901", "USB HUB 4 POR", "T") + kLabelClosing);
        QVERIFY(c.w->Text3->hasFocus());
    }

    void aNumberThatIsNotThereOrNotANumber()
    {
        Counter c;
        c.type("99999");
        QCOMPARE(c.dialogs.prompts(), QStringList{"並無此料號存在,請查驗並更正料號"});
        QCOMPARE(c.dialogs.messages[0].title, QString("料號錯誤"));
        QVERIFY(c.w->Text3->text().isEmpty() && c.w->Text4->text().isEmpty());
        QCOMPARE(c.w->Pnflag, QString("N"));
        QVERIFY(c.w->Text3->hasFocus());

        c.dialogs.clear();
        c.type("123");
        QCOMPARE(c.dialogs.prompts(), QStringList{"         料號錯誤,請先修正料號         \n料號應該是 13 碼或 5 碼"});
        QCOMPARE(c.w->Text3->text(), QString("123")); // left to be corrected
        QCOMPARE(c.w->Pnflag, QString(""));

        // Not found at the start of a run: nothing is sent.
        c.dialogs.clear();
        c.w->Text3->setText("54321");
        c.w->Pnflag.clear();
        c.print();
        QCOMPARE(c.dialogs.prompts(), QStringList{"並無此料號存在,請查驗並更正料號"});
        QVERIFY(c.line.opens.isEmpty() && c.line.written.isEmpty());
    }

    void aNumberThatWasNotLookedUpPrintsNothing()
    {
        Counter c;
        c.type("4712345678901");
        QCOMPARE(c.w->Text4->text(), QString("無線滑鼠"));

        // Twelve digits, and 列印 with Enter (the field is not left) or a click (it is).
        for (const bool click : {false, true}) {
            c.w->Text3->clear();
            c.w->Text3->setFocus(Qt::MouseFocusReason);
            c.dialogs.clear();
            QTest::keyClicks(c.w->Text3, "471234567890");
            c.w->Text2->setText("1");
            if (click)
                QTest::mouseClick(c.w->cmdPRINT, Qt::LeftButton);
            else
                QTest::keyClick(c.w->Text3, Qt::Key_Return);
            QCOMPARE(c.dialogs.prompts(),
                     QStringList{"         料號錯誤,請先修正料號         \n料號應該是 13 碼或 5 碼"});
            QVERIFY2(c.w->Text4->text().isEmpty(), qPrintable(c.w->Text4->text()));
            QVERIFY(c.line.opens.isEmpty() && c.line.written.isEmpty());
            QCOMPARE(c.w->Text3->text(), QString("471234567890")); // left to be corrected
        }
    }

    void whatARunNeedsIsCheckedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("failOpen");
        QTest::addColumn<QString>("title");
        QTest::newRow("count not a number") << "4712345678901"
                                            << "三" << false << "列印張數錯誤";
        QTest::newRow("count beyond 16 bits") << "4712345678901"
                                              << "40000" << false << "列印張數錯誤";
        QTest::newRow("no name") << "11111"
                                 << "1" << false << "品名錯誤";
        QTest::newRow("port cannot be opened") << "4712345678901"
                                               << "1" << true << "輸出錯誤";
    }

    void whatARunNeedsIsCheckedBeforeAnythingIsSent()
    {
        QFETCH(QString, part);
        QFETCH(QString, count);
        QFETCH(bool, failOpen);
        QFETCH(QString, title);
        Counter c;
        c.line.failOpen = failOpen;
        c.type(part);
        c.print(count);
        QCOMPARE(c.dialogs.messages.size(), 1);
        QCOMPARE(c.dialogs.messages[0].title, title);
        QCOMPARE(c.dialogs.messages[0].icon, BoxIcon::Stop);
        QVERIFY(c.line.written.isEmpty());
        QCOMPARE(c.line.opens.size(), failOpen ? 1 : 0);
        QVERIFY(c.w->cmdPRINT->isEnabled() && c.w->cmdEXIT->isEnabled() && !c.w->cmdCANCEL->isEnabled());
        QVERIFY(!c.w->isSending());

        // With no labels asked for, only the closing size line goes.
        c.line.failOpen = false;
        c.dialogs.clear();
        c.type("4712345678901");
        c.print("0");
        QCOMPARE(c.line.written, kLabelClosing);
    }

    void cancelStopsTheRunAndTheWindowStaysUntilItEnds()
    {
        Counter c;
        c.type("4712345678901");
        const QByteArray one = labelBytes("4712345678901", kMouse, "");
        const qsizetype at = one.size() + one.indexOf("TEXT");
        bool stayed = false;
        c.line.onWrite = [&](char) {
            if (c.line.written.size() != at + 1)
                return;
            // The close box and Escape are refused while it sends; 取消 is taken.
            c.w->close();
            QTest::keyClick(c.w.get(), Qt::Key_Escape);
            stayed = c.w->isVisible();
            c.w->cmdCANCEL->click();
        };
        c.print("3");
        QVERIFY(stayed);
        QCOMPARE(c.line.written, one + one.left(one.indexOf("TEXT") + 1) + "S");
        QCOMPARE(c.w->Label2->text(), QString("1"));
        QCOMPARE(c.line.closes, 1);
        QVERIFY(c.w->cmdPRINT->isEnabled() && !c.w->cmdCANCEL->isEnabled());
        c.w->cmdEXIT->click();
        QVERIFY(!c.w->isVisible());
    }

    // While the printer holds DSR low the window keeps handling events, and 取消 ends the wait.
    void aCancelEndsTheWaitForThePrinter()
    {
        Counter c;
        c.type("4712345678901");
        c.line.dsrReady = false;
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(200, c.w->cmdCANCEL, &QPushButton::click);
        c.print();
        // One character of the first line after the cut-short wait, one of the closing line after its own.
        QCOMPARE(c.line.written, QByteArray("SS"));
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    }

    void theDemoStoresLabelFileGetsTheRunsBytes()
    {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        DemoStore::create(dir.path());
        QDir::setCurrent(dir.path());
        // A product with a 13-digit number and a Chinese name: 9 characters on the first line.
        DemoStore::Product product;
        for (const DemoStore::Product &p : DemoStore::products())
            if (p.料號.trimmed().size() == 13
                && big5::byteLength(p.商品名稱.trimmed()) > 1.8 * p.商品名稱.trimmed().size()) {
                product = p;
                break;
            }
        QVERIFY(!product.料號.isEmpty());
        {
            test::ScriptedDialogs dialogs;
            QWidget *noOwner = nullptr;
            LabelWindow w(dialogs, noOwner); // on the real serial line
            test::showActive(w);
            w.Text3->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(w.Text3, product.料號.trimmed());
            QTest::keyClick(w.Text3, Qt::Key_Tab);
            w.Text2->setText("2");
            w.cmdPRINT->click();
            QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.prompts().join(u'|')));
        }
        QDir::setCurrent(previous);
        const QByteArray code = product.料號.trimmed().toLatin1();
        const QByteArray one =
            labelBytes(code, big5::encode(product.商品名稱.left(9)), big5::encode(product.商品名稱.mid(9)));
        QFile file(QDir(dir.path()).filePath("com1.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), one + one + kLabelClosing);
    }

    void theRefreshFromPicture2()
    {
        Counter c;
        const QString line = QString("MOU-000009").leftJustified(20) + u' ' + QString("10481").leftJustified(15)
                             + QString(5, u' ') + QString("MOUSE").leftJustified(8) + u' '
                             + QString("藍牙滑鼠").leftJustified(15) + QString(96, u' ');
        const auto writeMaster = [&](const QByteArray &bytes) {
            QFile file(c.store.path("pnmaster.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        const QList<QVariantList> before = c.store.rows("料號主檔");

        // No: nothing changes, the file included. Yes without a file: the warning.
        writeMaster(big5::encode(line) + "\r\n");
        c.dialogs.answers << Answer::No;
        c.w->refreshMaster();
        QCOMPARE(c.store.rows("料號主檔"), before);
        QVERIFY(QFileInfo::exists(c.store.path("pnmaster.txt")));
        QCOMPARE(c.dialogs.messages[0].prompt, QString("   確定更新主檔？           "));
        QCOMPARE(c.dialogs.messages[0].title, QString("更新主檔"));
        QCOMPARE(c.dialogs.messages[0].icon, BoxIcon::Question);

        // A broken line: the short report, the cause in its details, and nothing changed.
        c.dialogs.clear();
        writeMaster(big5::encode(line) + "\r\n" + big5::encode(line.left(90)) + "\r\n");
        c.w->refreshMaster();
        QCOMPARE(c.dialogs.prompts(), (QStringList{"   確定更新主檔？           ", "其他錯誤發生 Err Code 5"}));
        QCOMPARE(c.dialogs.messages[1].title, QString("Err"));
        QVERIFY2(c.dialogs.messages[1].detail.contains("第 2 行"), qPrintable(c.dialogs.messages[1].detail));
        QCOMPARE(c.store.rows("料號主檔"), before);
        QVERIFY(!c.w->Picture3->isVisible() && !c.w->Progress3->isVisible());

        // A good file, started by a click on the picture: loaded, the new product found at once.
        c.dialogs.clear();
        writeMaster(big5::encode(line) + "\r\n");
        QTest::mousePress(c.w->Picture2, Qt::LeftButton);
        QCOMPARE(c.w->Picture2->frameShadow(), QFrame::Sunken);
        QTest::mouseRelease(c.w->Picture2, Qt::LeftButton);
        QCOMPARE(c.w->Picture2->frameShape(), QFrame::NoFrame);
        QTRY_COMPARE(c.dialogs.messages.size(), 2);
        QCOMPARE(c.dialogs.messages[1].prompt,
                 QString("         檔案更新完成          \n讀取 1 行，載入 1 筆，略過 0 行"));
        QCOMPARE(c.dialogs.messages[1].title, QString("工作完成"));
        QCOMPARE(c.store.rows("料號主檔").size(), 1);
        QCOMPARE(c.store.rows("料號副檔"), before);
        QVERIFY(QFileInfo::exists(c.store.path("pnmaster.bak")));
        c.type("10481");
        QCOMPARE(c.w->Text4->text(), QString("藍牙滑鼠").leftJustified(15));

        c.dialogs.clear();
        c.w->refreshMaster();
        QCOMPARE(c.dialogs.prompts(),
                 (QStringList{"   確定更新主檔？           ", "           並沒有料號新檔案可供更新          "}));
        QCOMPARE(c.dialogs.messages[1].title, QString("警告"));
    }

    // 更新料號主檔 opens the window modally over the sales screen; what it loads the sales screen sells.
    void theSalesScreenSellsWhatTheWindowLoaded()
    {
        test::TestStore store;
        const QString line = QString(21, u' ') + QString("10481").leftJustified(15) + QString(14, u' ')
                             + QString("藍牙滑鼠").leftJustified(15) + QString("   250").rightJustified(8)
                             + QString(88, u' ');
        QFile file(store.path("pnmaster.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(big5::encode(line) + "\r\n");
        file.close();
        test::ScriptedDialogs dialogs;
        SalesScreen counter(dialogs);
        test::showActive(counter);
        bool modal = false;
        QTimer::singleShot(0, [&] {
            test::CloseModal closing;
            auto *w = qobject_cast<LabelWindow *>(QApplication::activeModalWidget());
            QVERIFY(w);
            modal = w->isModal() && w->parentWidget() == &counter;
            w->refreshMaster();
        });
        QVERIFY(counter.form()->actionUpdateMaster->isEnabled());
        counter.form()->actionUpdateMaster->trigger();
        QVERIFY(modal);
        QVERIFY(dialogs.prompts().last().startsWith("         檔案更新完成          \n讀取 "));

        test::showActive(counter);
        test::inside(counter).Text1[4]->setFocus();
        QTest::keyClicks(test::inside(counter).Text1[4], "10481");
        QTest::keyClick(test::inside(counter).Text1[4], Qt::Key_Tab);
        QCOMPARE(test::inside(counter).Label5->text().trimmed(), QString("藍牙滑鼠"));
        QCOMPARE(test::inside(counter).ItemCost, std::optional<double>(250));
    }
};

QTEST_MAIN(tst_LabelWindow)
#include "tst_LabelWindow.moc"
