// The head office's merge window: opened from the sales screen it asks, loads the stores' files under
// the screen's picture, reports what it loaded and refused and shows the combined table; "確 定" writes
// the day's files for the date in its date field; every control has an accessible name.

#include "PgCluster.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "consolidation/HeadOfficeWindow.h"
#include "consolidation/StoreExport.h"
#include "counter/SalesScreen.h"
#include "einvoice/MigXml.h"
#include "history/HistoryConversion.h"
#include "history/HistorySchema.h"
#include "platform/DeviceMap.h"
#include "shared/Big5.h"
#include "shared/Today.h"
#include "ui_SalesScreen.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlQueryModel>
#include <QTableView>
#include <QtTest>

using namespace nalo;

namespace {

// Both the fixed today of every test here and the default day of the sales written to store files.
const QDate kDay(2003, 5, 12);

// A store file of the given sales (part number, price, invoice), dated day, as a store exports it.
void writeStoreFile(const QString &path, const QList<std::tuple<QString, int, QString>> &sales, const QDate &day = kDay)
{
    // The records come from the exporter's own function, with the values in the order in which
    // TestStore::insertSale lists its columns. The day goes into the records only, so the caller
    // has to choose a path with the matching date.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each tuple is one line of a sale; tuples that share an invoice number make one invoice with
    // several lines.
    for (const auto &[part, price, invoice] : sales)
        file.write(consolidation::exportRecord({part, "滑鼠", price, 1, "", invoice, "E", "M", "N", "", "",
                                                today::shortText(day), "N", "N", 0, "N", "2"}));
}

// A head office with its product master and a device map sending the conversion to ./vbsamp.
struct HeadOffice {
    // Built as a head office, so the merge file exists. It also moves the working directory, so a
    // HeadOffice has to be declared before any window and outlive it.
    test::TestStore store{true};
    HeadOffice()
    {
        DeviceMap::write(store.path(DeviceMap::kFile), "lpt1.txt", "com1", "com2", "desktop", "vbsamp");
        // The master holds the numbers padded to 15 characters while the store files carry plain
        // "111" and "222". Any other number, such as 999, is unknown to this head office.
        for (const QString &part : {"111", "222"})
            store.insert("料號主檔",
                         {part.leftJustified(15), "滑鼠", "S01", "N", 1, 1, 1, 1, "類", "2003/05/01", "P-" + part});
    }
    // Gives an empty array for a file that cannot be opened, so checks on its content fail without
    // a separate test that it exists.
    QByteArray file(const QString &name) const
    {
        QFile f(store.path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// A window standing in for the sales screen as the opener, with its picture.
struct Opener {
    // The order of the members matters: the label is created as a child of the window, which
    // deletes it, and busy takes pointers to both.
    QWidget window;
    QLabel *picture = new QLabel(&window);
    ui::BusyView busy{&window, picture, nullptr, {}};
};

// Asks the accessibility interface, as a screen reader does, so a name that comes from a button's
// own text counts as well as one set on the widget.
QString accessibleName(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

} // namespace

// Most tests call HeadOfficeWindow::open() directly with an Opener and so get the window back
// without a modal loop; only the first goes through the sales screen's menu.
class tst_HeadOfficeWindow : public QObject {
    Q_OBJECT
private slots:
    // The window's date field starts at this day, which is why the store files are dated on it or
    // near it.
    void init() { today::set(kDay); }
    void cleanup() { today::set(QDate()); }

    void theMenuLoadsReportsAndShowsTheCombinedTable()
    {
        HeadOffice office;
        // Two good files, with two lines and one, and a third that is refused: the combined table
        // must hold 2 + 1 = 3 rows.
        writeStoreFile(office.store.path("20030512A01nalosale2.txt"),
                       {{"111", 100, "AB00000001"}, {"222", 50, "AB00000001"}});
        writeStoreFile(office.store.path("20030512A02nalosale2.txt"), {{"111", 70, "CD00000001"}});
        {
            QFile broken(office.store.path("20030512A03nalosale2.txt"));
            QVERIFY(broken.open(QIODevice::WriteOnly));
            // Nine bytes before the line end, the figure that the refusal quotes against the 92 it
            // needs.
            broken.write("too short\r\n");
        }
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        w.show();
        QVERIFY(w.form()->actionImportStores->isEnabled());

        bool pictureShown = false;
        QTimer watch;
        // Samples the picture while the load runs, since it is hidden again by the time the action
        // returns.
        connect(&watch, &QTimer::timeout, [&] { pictureShown = pictureShown || w.form()->Picture1->isVisible(); });
        watch.start(0);
        // The window is modal: look at it once it is up, then leave it.
        int rows = -1;
        QString info, title;
        bool ticked = false;
        QDate day;
        QTimer look;
        // The action returns only after the window is left, so this timer does the looking from
        // inside the modal loop. It merely copies values: a QCOMPARE failing in here would leave
        // the lambda alone, with the window still open and the test stuck.
        connect(&look, &QTimer::timeout, [&] {
            auto *window = qobject_cast<HeadOfficeWindow *>(QApplication::activeModalWidget());
            if (!window)
                return; // the load is still running
            // Stopped first, so that no later tick looks at the window while it is closing.
            look.stop();
            title = window->windowTitle();
            rows = window->Adodc1()->rowCount();
            info = window->Text1->text();
            ticked = window->Check1[0]->isChecked() && window->Check1[1]->isChecked();
            day = window->DateField->date();
            window->Command1[1]->click(); // 離開
        });
        look.start(10);
        w.form()->actionImportStores->trigger();
        watch.stop();

        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.messages[0].prompt, QString("   確定載入新檔案嗎？           "));
        QCOMPARE(dialogs.messages[0].title, QString("載入檔案?"));
        QCOMPARE(dialogs.messages[0].icon, BoxIcon::Question);
        QCOMPARE(dialogs.messages[1].prompt,
                 QString("已載入 2 個門市檔案，共 3 筆：\n"
                         "  20030512A01nalosale2.txt　2 筆\n"
                         "  20030512A02nalosale2.txt　1 筆\n"
                         "下列檔案沒有載入（整個檔案都沒有載入，檔名不變）：\n"
                         "  20030512A03nalosale2.txt 第 1 行：只有 9 個位元組，至少要 92 個"));
        QVERIFY(pictureShown);
        QVERIFY(!w.form()->Picture1->isVisible());
        QCOMPARE(title, QString("檔案匯出轉換表"));
        // The refused file adds no row, not even a partial one.
        QCOMPARE(rows, 3);
        // Where the files of the day really go: the conversion folder of nalosale.ini.
        QCOMPARE(info, QDir::toNativeSeparators(office.store.path("vbsamp/20030512")) + "inv.txt、inv.mrg");
        QVERIFY(ticked);
        QCOMPARE(day, kDay);
        // A loaded file is renamed to .bak, so the next load does not take it again; the refused
        // one keeps its .txt name.
        QVERIFY(QFileInfo::exists(office.store.path("20030512A01nalosale2.bak")));
        QVERIFY(QFileInfo::exists(office.store.path("20030512A03nalosale2.txt")));
    }

    // The messages that came with a loaded file go to the upload client's folder; the window says so.
    void theLoadHandsTheMessagesOver()
    {
        HeadOffice office;
        // The QSettings object is a temporary, so it writes the value to the file at the end of
        // this statement, before the window reads its settings.
        QSettings(office.store.path(DeviceMap::kFile), QSettings::IniFormat).setValue("folders/turnkey", "turnkey");
        QVERIFY(QDir().mkpath(office.store.path("turnkey/UpCast")));
        writeStoreFile(office.store.path("20030512A01nalosale2.txt"), {{"111", 100, "AB00000001"}});
        // The messages lie in a folder named like the sales file, with .einvoice in place of .txt;
        // that is how they belong to it.
        QVERIFY(QDir().mkpath(office.store.path("20030512A01nalosale2.einvoice")));
        QFile message(office.store.path("20030512A01nalosale2.einvoice/F0501_AB00000001.xml"));
        QVERIFY(message.open(QIODevice::WriteOnly));
        message.write(einvoice::migXml(einvoice::MigCancel{"AB00000001", kDay, einvoice::kConsumerBuyer, "12345675",
                                                           kDay, QTime(10, 0), "銷貨退回"}));
        // Closing writes out the buffered bytes, so the load finds the whole message on disk.
        message.close();

        Opener opener;
        test::ScriptedDialogs dialogs;
        // The load and its messages all happen inside open(), so the returned window can be
        // dropped at once.
        HeadOfficeWindow::open(opener.window, opener.busy, dialogs).reset();
        // In order: the question, the load report, the handover of the messages and the coming
        // deadline.
        QCOMPARE(dialogs.messages.size(), 4);
        QCOMPARE(dialogs.messages[2].prompt, QString("已交付電子發票上傳程式：F0501 1 個"));
        QCOMPARE(dialogs.messages[2].title, QString("電子發票交付"));
        QCOMPARE(dialogs.messages[2].icon, BoxIcon::Information);
        // With e-invoices in use the window tells the coming dates: in May, the filing of the 15th.
        QCOMPARE(dialogs.messages[3].title, QString("電子發票期限"));
        // Today is 12 May 2003, three days before the date. The period's year 92 is 2003 - 1911.
        QVERIFY2(
            dialogs.messages[3].prompt.startsWith("期限 2003/05/15：2003/05/15 是上期 92年03-04月 營業稅申報的期限"),
            qPrintable(dialogs.messages[3].prompt));
        QCOMPARE(dialogs.messages[3].icon, BoxIcon::Information);
        // The test creates only turnkey/UpCast; the folders below it come from the handover.
        QVERIFY(QFileInfo::exists(office.store.path("turnkey/UpCast/B2SSTORAGE/F0501/SRC/F0501_AB00000001.xml")));
    }

    void declinedTheWindowShowsTheLastLoad()
    {
        HeadOffice office;
        Opener opener;
        writeStoreFile(office.store.path("20030512A01nalosale2.txt"), {{"111", 100, "AB00000001"}});
        test::ScriptedDialogs dialogs;
        // This first load puts one row in the combined table and is dropped, so the second window
        // starts from what is stored on disk.
        HeadOfficeWindow::open(opener.window, opener.busy, dialogs).reset();
        // Arrives after the first load and must stay untouched, because the next question is
        // answered with no.
        writeStoreFile(office.store.path("20030512A02nalosale2.txt"), {{"222", 100, "AB00000002"}});
        { // The summary is rebuilt from the table as the last load left it.
            // The bare file name works because TestStore made its folder the working directory.
            // The block closes the connection before the window opens its own.
            Connection merge(kMergeFile);
            merge.execute("DELETE FROM 產品銷售表");
        }

        dialogs.clear();
        dialogs.answers << Answer::No;
        const std::unique_ptr<HeadOfficeWindow> window = HeadOfficeWindow::open(opener.window, opener.busy, dialogs);
        QCOMPARE(dialogs.messages.size(), 1); // the question only
        // Only the row of the first file; the second would have made it two.
        QCOMPARE(window->Adodc1()->rowCount(), 1);
        // The line naming the day's files is filled in after a load only, so it stays empty here.
        QCOMPARE(window->Text1->text(), QString());
        QCOMPARE(office.store.rows("產品銷售表").size(), 1);
        QVERIFY(QFileInfo::exists(office.store.path("20030512A02nalosale2.txt")));
    }

    void linesThatDifferAtTheirEndsCanBeToldApart()
    {
        HeadOffice office;
        Opener opener;
        {
            QFile file(office.store.path("20030512A01nalosale2.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Same part number, price and invoice; only the colour at the end of the name differs,
            // which is the part a narrow column would cut off.
            for (const char *colour : {"黑色", "白色", "灰色"})
                file.write(consolidation::exportRecord({"4718110947967", QString("無線光學滑鼠 USB") + colour, 100, 1,
                                                        "", "AB00000001", "E", "M", "N", "", "", today::shortText(kDay),
                                                        "N", "N", 0, "N", "2"}));
        }
        test::ScriptedDialogs dialogs;
        const std::unique_ptr<HeadOfficeWindow> window = HeadOfficeWindow::open(opener.window, opener.busy, dialogs);
        window->show();
        QCOMPARE(window->Adodc1()->rowCount(), 3);
        // Every column as wide as what it shows.
        for (int c = 0; c < window->Adodc1()->columnCount(); ++c)
            for (int row = 0; row < 3; ++row) {
                const QString shown = window->Adodc1()->index(row, c).data().toString();
                // Strictly wider than the text in the grid's own font, since a column of exactly
                // the text's width leaves no room for the cell's margins.
                QVERIFY2(window->DataGrid1->columnWidth(c) > window->DataGrid1->fontMetrics().horizontalAdvance(shown),
                         qPrintable(shown));
            }
    }

    void convertWritesTheDayOfTheDateField()
    {
        HeadOffice office;
        Opener opener;
        // A sale of the day before, loaded into the same table, shows that the conversion picks
        // its rows by date.
        writeStoreFile(office.store.path("20030511A01nalosale2.txt"), {{"111", 105, "AB00000009"}}, kDay.addDays(-1));
        // Three lines but two invoices: AB00000002 has both a 222 and a 111.
        writeStoreFile(office.store.path("20030512A01nalosale2.txt"),
                       {{"111", 1050, "AB00000001"}, {"222", 210, "AB00000002"}, {"111", 105, "AB00000002"}});
        test::ScriptedDialogs dialogs;
        const std::unique_ptr<HeadOfficeWindow> window = HeadOfficeWindow::open(opener.window, opener.busy, dialogs);
        window->show();
        dialogs.clear();

        // Both boxes start ticked, so this one click writes the list and the transfer file.
        window->Command1[0]->click();
        QCOMPARE(dialogs.messages.size(), 1);
        const QString done =
            "         檔案轉換完成          \n檔案在 " + QDir::toNativeSeparators(office.store.path("vbsamp"));
        QCOMPARE(dialogs.messages[0].prompt, done);
        QCOMPARE(dialogs.messages[0].title, QString("工作完成"));
        QVERIFY(!window->Picture1->isVisible());
        QVERIFY(big5::decode(office.file("vbsamp/20030512inv.txt")).contains("AB00000002"));
        // Each voucher starts with "@@", and there is one voucher for each invoice, not for each
        // line: two here.
        QCOMPARE(big5::decode(office.file("vbsamp/20030512inv.mrg")).count("@@"), 2);
        // The grid shows the item rows of the last invoice transferred.
        QCOMPARE(window->Adodc1()->rowCount(), 2);
        // Columns count from 0, so 5 is the invoice number, after part, name, price, quantity and
        // order number.
        QCOMPARE(window->Adodc1()->index(0, 5).data().toString(), QString("AB00000002"));

        // The day before, only the transfer.
        window->DateField->setDate(kDay.addDays(-1));
        // Check1[1] governs the .txt list and Check1[0] the .mrg transfer, as the files found
        // below show.
        window->Check1[1]->setChecked(false);
        window->Command1[0]->click();
        QCOMPARE(big5::decode(office.file("vbsamp/20030511inv.mrg")).count("@@"), 1);
        QVERIFY(!QFileInfo::exists(office.store.path("vbsamp/20030511inv.txt")));

        // Neither box ticked: nothing written, the message all the same.
        window->Check1[0]->setChecked(false);
        dialogs.clear();
        window->DateField->setDate(kDay.addDays(-2));
        window->Command1[0]->click();
        // The message names the folder and not the files, so the text is the same whichever day or
        // boxes were chosen.
        QCOMPARE(dialogs.prompts(), QStringList{done});
        QVERIFY(!QFileInfo::exists(office.store.path("vbsamp/20030510inv.mrg")));
    }

    void aTransferWithProblemsIsReported()
    {
        HeadOffice office;
        Opener opener;
        // Part 999 is missing from the master that HeadOffice fills. The load accepts it all the
        // same; the transfer is what looks the part up.
        writeStoreFile(office.store.path("20030512A01nalosale2.txt"), {{"999", 100, "AB00000001"}});
        test::ScriptedDialogs dialogs;
        const std::unique_ptr<HeadOfficeWindow> window = HeadOfficeWindow::open(opener.window, opener.busy, dialogs);
        dialogs.clear();
        window->Command1[0]->click();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].title, QString("轉檔錯誤"));
        QCOMPARE(dialogs.messages[0].icon, BoxIcon::Stop);
        QVERIFY2(dialogs.messages[0].prompt.contains("發票 AB00000001：料號 999 不在料號主檔"),
                 qPrintable(dialogs.messages[0].prompt));
        // A single unknown part stops the whole transfer, so no file with only some of the
        // vouchers is left behind.
        QVERIFY(!QFileInfo::exists(office.store.path("vbsamp/20030512inv.mrg")));
        QCOMPARE(window->Adodc1()->rowCount(), 1); // the grid still shows the whole table
    }

    void withAHistoryConvertAsksForAPeriod()
    {
        test::PgCluster pg;
        QVERIFY2(pg.problem().isEmpty(), qPrintable(pg.problem()));
        QVERIFY2(pg.createDatabase(), qPrintable(pg.problem()));
        HeadOffice office;
        {
            // Opened for appending, so the device map that HeadOffice wrote stays. The leading
            // line break puts the setting on a line of its own even if the file does not end with
            // one.
            QFile ini(office.store.path(DeviceMap::kFile));
            QVERIFY(ini.open(QIODevice::Append));
            ini.write("\n" + pg.historySetting());
            history::PgConnection db(pg.connectionString());
            // The history tables have to be there before the window opens, because the load itself
            // stores the sales in them. The block also closes the settings file, so the window
            // reads it complete.
            history::initHistory(db);
        }
        Opener opener;
        writeStoreFile(office.store.path("20030512A01nalosale2.txt"),
                       {{"111", 1050, "AB00000001"}, {"222", 210, "AB00000002"}});
        writeStoreFile(office.store.path("20030511A01nalosale2.txt"), {{"111", 105, "AB00000009"}}, kDay.addDays(-1));
        test::ScriptedDialogs dialogs;
        const std::unique_ptr<HeadOfficeWindow> window = HeadOfficeWindow::open(opener.window, opener.busy, dialogs);
        // The question and an information box: a history that could not be reached would not pass
        // for a normal load.
        QVERIFY2(dialogs.messages.size() == 2 && dialogs.messages[1].icon == BoxIcon::Information,
                 qPrintable(dialogs.prompts().join('\n')));
        // Two sales of the 12th and one of the 11th.
        QCOMPARE(pg.psql("SELECT count(*) FROM 歷史銷售").trimmed(), QString("3"));

        // "否": the day of the date field from the load, as without a history.
        dialogs.clear();
        dialogs.answers << Answer::No;
        window->Command1[0]->click();
        // The period question, then the report of the conversion.
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.messages[0].prompt, history::historyPeriodQuestion().prompt);
        QCOMPARE(dialogs.messages[0].buttons, BoxButtons::YesNo);
        // Both files are kept as the yardstick for the run over the history further down.
        const QByteArray list = office.file("vbsamp/20030512inv.txt");
        const QByteArray transfer = office.file("vbsamp/20030512inv.mrg");
        QVERIFY(list.contains("AB00000002") && transfer.contains("AB00000002"));
        // Removed so that finding them later proves the period run wrote them again.
        QVERIFY(QFile::remove(office.store.path("vbsamp/20030512inv.txt")));
        QVERIFY(QFile::remove(office.store.path("vbsamp/20030512inv.mrg")));

        // "是": the first and last day (the date field's day offered), then every day with sales.
        dialogs.clear();
        dialogs.answers << Answer::Yes;
        // One date with slashes and one with dashes, as both forms are accepted.
        dialogs.typed << "2003/05/01"
                      << "2003-05-31";
        window->Command1[0]->click();
        QCOMPARE(dialogs.inputs.size(), 2);
        QCOMPARE(dialogs.inputs[0].prompt, history::periodFromPrompt());
        QCOMPARE(dialogs.inputs[0].defaultText, QString("2003/05/12"));
        // The second question offers the first day just typed, 2003/05/01, and no longer the date
        // field's day.
        QCOMPARE(dialogs.inputs[1].defaultText, QString("2003/05/01"));
        QCOMPARE(dialogs.messages.size(), 2);
        // The period spans 31 days, but only the two with sales are converted and listed.
        QCOMPARE(dialogs.messages[1].prompt, QString("2003/05/01 到 2003/05/31 有銷售的 2 天已轉換：\n"
                                                     "  2003/05/11：發票明細表 1 張發票，轉MRG檔 1 張傳票\n"
                                                     "  2003/05/12：發票明細表 2 張發票，轉MRG檔 2 張傳票"));
        // A day converted from the history must give the same bytes as the same day converted from
        // the load.
        QCOMPARE(office.file("vbsamp/20030512inv.txt"), list);
        QCOMPARE(office.file("vbsamp/20030512inv.mrg"), transfer);
        QVERIFY(office.file("vbsamp/20030511inv.mrg").contains("AB00000009"));

        // A day that is not one, or a period backwards, is refused before anything is written.
        for (const QStringList &typed : {QStringList{"2003/02/30"}, QStringList{"2003/05/12", "2003/05/11"}}) {
            dialogs.clear();
            dialogs.answers << Answer::Yes;
            for (const QString &text : typed)
                dialogs.typed << text;
            window->Command1[0]->click();
            // The period question and the refusal, with no completion message after them.
            QCOMPARE(dialogs.messages.size(), 2);
            QCOMPARE(dialogs.messages[1].prompt, history::periodRefusedMessage().prompt);
        }
    }

    void everyControlHasAName()
    {
        HeadOffice office;
        test::ScriptedDialogs dialogs;
        // Built directly instead of through open(), as the names do not depend on a load.
        HeadOfficeWindow window(dialogs);
        window.show();
        for (QWidget *control : window.findChildren<QWidget *>()) {
            if (qobject_cast<QLineEdit *>(control) || qobject_cast<QAbstractButton *>(control)
                || qobject_cast<QDateEdit *>(control) || qobject_cast<QTableView *>(control))
                if (control->isVisibleTo(&window) && control->parentWidget() == &window)
                    QVERIFY2(!accessibleName(control).isEmpty(), qPrintable(control->objectName()));
        }
        // The exact names also pin the order of the arrays: index 0 is the transfer box here and
        // the convert button below.
        QCOMPARE(accessibleName(window.Check1[0]), QString("轉MRG (*.MRG檔)"));
        QCOMPARE(accessibleName(window.Command1[0]), QString("確 定"));
        QCOMPARE(accessibleName(window.DateField), QString("轉檔日期"));
    }
};

QTEST_MAIN(tst_HeadOfficeWindow)
#include "tst_HeadOfficeWindow.moc"
