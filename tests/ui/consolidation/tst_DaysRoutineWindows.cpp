// The day's routine through the windows: a demo store exports from the sales screen's menu, the head
// office (made with naloctl init --head-office, its master loaded with naloctl refresh-master) loads
// the file from its menu and converts it with "確 定"; the files are the very ones naloctl writes from
// the same export in a twin head office.

#include "NaloctlRun.h"
#include "ScriptedDialogs.h"
#include "consolidation/HeadOfficeWindow.h"
#include "counter/Checkout.h"
#include "counter/SaleLines.h"
#include "counter/SalesScreen.h"
#include "data/StoreCheck.h"
#include "platform/DeviceMap.h"
#include "setup/DemoStore.h"
#include "shared/Today.h"
#include "ui_SalesScreen.h"

#include <QPushButton>
#include <QtTest>

using namespace nalo;
using nalo::test::InFolder;
using nalo::test::naloctl;

namespace {

// Stands before the subcommand, as in "--today 2024-03-05 merge", and must name the same day as
// the today::set() call in the test, since naloctl is told its date separately.
const QStringList kDay = {"--today", "2024-03-05"};

// A file that cannot be opened reads as empty, so two missing files would compare equal; callers
// need a check on the content as well.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A head office in folder with the master the demo store was made from.
void makeHeadOffice(const QString &folder, const QString &shop)
{
    QVERIFY(QDir().mkpath(folder));
    // The order matters: init sets the folder up, and the master file has to be in place before
    // refresh-master loads it.
    QCOMPARE(naloctl(folder, {"init", "--head-office", "--name", "總公司", "--store-code", "7"}).code, 0);
    DeviceMap::write(QDir(folder).filePath(DeviceMap::kFile), "lpt1.txt", "com1.txt", "com2.txt", "export",
                     "conversion");
    QVERIFY(QFile::copy(QDir(shop).filePath("pnmaster.txt"), QDir(folder).filePath("pnmaster.txt")));
    QCOMPARE(naloctl(folder, kDay + QStringList{"refresh-master"}).code, 0);
}

} // namespace

// Runs one export through two head offices made alike: one is worked through its windows, the twin
// through naloctl, and their files must match byte for byte.
class tst_DaysRoutineWindows : public QObject {
    Q_OBJECT
private slots:
    // Runs even when a check in the test has failed, so the fixed day does not outlast it.
    void cleanup() { today::set(QDate()); }

    void fromTheStoreToTheAccountingFiles()
    {
        QTemporaryDir base;
        const QString shop = base.filePath("shop"), office = base.filePath("office"), twin = base.filePath("twin");
        QCOMPARE(naloctl(base.path(), kDay + QStringList{"demo", shop}).code, 0);
        makeHeadOffice(office, shop);
        makeHeadOffice(twin, shop);
        today::set(QDate(2024, 3, 5));

        const QList<DemoStore::Product> products = DemoStore::products();
        const QString file = "20240305A01nalosale2.txt";
        {
            // The block ends the sales screen and its connection before the exported file is
            // copied on. The dialogs are declared before the screen, so they outlive it.
            InFolder in(shop);
            test::ScriptedDialogs dialogs;
            SalesScreen w(dialogs);
            // Two sales of the day, as checkout stores them.
            int serial = 0;
            for (const QList<std::pair<int, int>> &lines :
                 {QList<std::pair<int, int>>{{0, 525}, {1, 105}}, QList<std::pair<int, int>>{{2, 1050}}}) {
                for (const auto &[product, price] : lines)
                    counter::addLine(w.connection(),
                                     counter::makeLine(products[product].料號, products[product].商品名稱, "1",
                                                       QString::number(price)));
                counter::CounterScreen screen = w.screen();
                screen.prefix = "AB";
                // Padded to eight digits, 1 becomes "00000001" and 2 becomes "00000002", which
                // gives the two sales different invoices. The first has two lines, 525 and 105,
                // the second one line of 1050.
                screen.serial = QStringLiteral("%1").arg(++serial, 8, 10, QLatin1Char('0'));
                SaleRow row;
                QCOMPARE(counter::storeSale(w.connection(), screen, loadStoreInfo(w.connection()), row).outcome,
                         counter::CheckoutOutcome::Stored);
            }
            w.form()->actionExportData->trigger();
            // The question comes first, then the completion message, which names the file written.
            QCOMPARE(dialogs.messages.size(), 2);
            QVERIFY2(dialogs.messages[1].prompt.contains(file), qPrintable(dialogs.messages[1].prompt));
        }
        for (const QString &folder : {office, twin})
            QVERIFY(QFile::copy(QDir(shop).filePath("export/" + file), QDir(folder).filePath(file)));

        {
            InFolder in(office);
            test::ScriptedDialogs dialogs;
            SalesScreen w(dialogs);
            QTimer look;
            // The menu action does not return while the modal window is open, so a timer has to
            // work the window from inside. It looks every 10 ms and does nothing until the head
            // office window is the active modal one.
            connect(&look, &QTimer::timeout, [&] {
                auto *window = qobject_cast<HeadOfficeWindow *>(QApplication::activeModalWidget());
                if (!window)
                    return;
                // Stopped before the clicks, so that a tick during the conversion cannot press the
                // buttons a second time.
                look.stop();
                window->Command1[0]->click(); // 確 定
                window->Command1[1]->click(); // 離開
            });
            look.start(10);
            w.form()->actionImportStores->trigger();
            QVERIFY(dialogs.prompts().last().startsWith("         檔案轉換完成          \n檔案在 "));
        }
        // The twin takes the same two steps, loading before converting, since convert works on
        // what merge has loaded.
        QCOMPARE(naloctl(twin, kDay + QStringList{"merge"}).code, 0);
        QCOMPARE(naloctl(twin, kDay + QStringList{"convert"}).code, 0);

        for (const QString &name : {"conversion/20240305inv.txt", "conversion/20240305inv.mrg"}) {
            const QByteArray windows = fileBytes(QDir(office).filePath(name));
            // Also makes sure there is something to compare, as fileBytes() gives an empty array
            // for a missing file.
            QVERIFY2(windows.count("\r\n") >= 5, qPrintable(name)); // two invoices, or two vouchers
            QCOMPARE(windows, fileBytes(QDir(twin).filePath(name)));
        }
        // 1130305 is 2024-03-05 with the year counted from 1911: 2024 - 1911 = 113.
        QVERIFY(
            fileBytes(QDir(office).filePath("conversion/20240305inv.mrg")).startsWith("@@\r\n5,1130305,71133053001,"));
    }
};

QTEST_MAIN(tst_DaysRoutineWindows)
#include "tst_DaysRoutineWindows.moc"
