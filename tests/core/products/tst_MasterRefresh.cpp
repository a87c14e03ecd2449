// The product master refresh: lines of pnmaster.txt cut by characters (the tail from the line's end),
// the old master kept in 料號副檔, the file renamed once loaded, and a failure anywhere leaving the
// master, its backup and the file as they were.

#include "ErrorNumber.h"
#include "TestStore.h"
#include "counter/PartLookup.h"
#include "products/MasterFile.h"
#include "products/MasterRefresh.h"
#include "shared/Big5.h"
#include "shared/Today.h"

#include <QtTest>

#include <sys/stat.h>

using namespace nalo;
using namespace nalo::products;
using nalo::test::errorNumber;

namespace {

// The defaults make one valid product line, so a test sets just the fields it is about. The
// numbers are held as text because some tests need an odd one, such as "1 2" or an empty price.
struct Fields {
    QString code = "MOU-000001";
    QString part = "4712345678901";
    QString category = "MOUSE";
    QString name = "無線滑鼠";
    QString cost = "310";
    QString price = "390";
    QString safety = "4";
    QString top = "Y";
    QString supplier = "V10101";
    QString stock = "25";
    QString middle = ""; // between the name and the tail, not read
};

// A line of the master layout, put together field by field. The columns that are not read hold 7s,
// so a field read one place off takes a digit it should not have.
QString masterLine(const Fields &f)
{
    // Passing true as the third argument also cuts text longer than the width, so an overlong
    // field cannot push the columns after it out of place.
    const auto left = [](const QString &text, int width) { return text.leftJustified(width, u' ', true); };
    const auto right = [](const QString &text, int width) { return text.rightJustified(width, u' ', true); };
    const auto unread = [](int width) { return QString(width, u'7'); };
    // Up to the end of the name this gives 20 + 1 + 15 + 5 + 8 + 1 + 15 = 65 characters, and from
    // the cost on 96, so a line with an empty middle has 161. The middle may have any length,
    // which is why the tail can be found only by counting back from the line's end. A changed
    // width here must match what cutMasterLine expects.
    return left(f.code, 20) + u' ' + left(f.part, 15) + unread(5) + left(f.category, 8) + u' ' + left(f.name, 15)
           + f.middle + right(f.cost, 8) + unread(10) + right(f.price, 9) + unread(10) + right(f.safety, 6) + unread(1)
           + left(f.top, 1) + unread(14) + left(f.supplier, 6) + unread(10) + right(f.stock, 6) + unread(15);
}

// QVERIFY returns without a value, so this helper has to stay void. A failed open is recorded
// against the running test, but only the helper is left early.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing file and an empty one both come back as an empty array, so tests that care about the
// difference ask QFileInfo::exists as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A row of 料號主檔 as an earlier refresh left it.
QVariantList oldRow(const QString &part, const QString &name)
{
    // The values stand in column order: part number, name, supplier, Top500 flag, stock, safety
    // stock, cost, price, category, date, product code. Each differs from what the default Fields
    // would load, so an old row cannot pass for a refreshed one.
    return {part.leftJustified(15), name, "V00001", "N", 1, 1, 10, 20, "OLD", "2024/01/02", "OLD-" + part};
}

// Keeps each report in order, so that a test can look at the last one after the refresh has
// returned.
class RecordingProgress : public Progress {
public:
    void report(qint64 done, qint64 total) override { reports.append({done, total}); }
    QList<std::pair<qint64, qint64>> reports;
};

} // namespace

// Tests that touch tables or files make their own TestStore, so no rows or files pass from one
// test to the next and their order does not matter.
class tst_MasterRefresh : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. The fixed day is the
    // "2024/05/06" expected in the refreshed rows.
    void init() { today::set(QDate(2024, 5, 6)); }
    void cleanup() { today::set(QDate()); }

    // masterLine pads each part to 15 characters, so "10481" reaches the check as five digits and
    // ten blanks, and the blank row as 15 blanks. The lengths 6 and 12 sit right beside the
    // accepted 5 and 13.
    void whichLinesCarryAProduct_data()
    {
        QTest::addColumn<QString>("part"); // characters 22 to 36
        QTest::addColumn<bool>("used");
        QTest::newRow("13 digits and two blanks") << "4712345678901  " << true;
        QTest::newRow("5 digits") << "10481" << true;
        QTest::newRow("5, digits then letters") << "123AB" << true;
        QTest::newRow("blanks around 5 digits") << "   10481" << true;
        QTest::newRow("12 digits") << "471234567890" << false;
        QTest::newRow("6 digits") << "104811" << false;
        QTest::newRow("blank") << "" << false;
        QTest::newRow("starts with a letter") << "A1234" << false;
        QTest::newRow("five zeros") << "00000" << false;
    }

    void whichLinesCarryAProduct()
    {
        QFETCH(QString, part);
        QFETCH(bool, used);
        Fields f;
        f.part = part;
        QCOMPARE(isProductLine(masterLine(f)), used);
        // A heading or a separator line shorter than the part-number field is no product either.
        QVERIFY(!isProductLine(QString(30, u'-')));
    }

    // The Chinese name is 9 characters but 17 bytes in Big5, so cutting by bytes would misplace
    // what follows it. The third row lengthens the line in the middle, which moves the tail away
    // from any fixed distance from the start.
    void theFieldsAreCutByCharactersFromBothEnds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("middle");
        QTest::newRow("Chinese name") << "無線光學滑鼠 黑色"
                                      << "";
        QTest::newRow("ASCII name") << "USB HUB 4 PORT"
                                    << "";
        QTest::newRow("more between name and tail") << "藍牙耳機"
                                                    << "中文不讀的欄位 and more";
    }

    void theFieldsAreCutByCharactersFromBothEnds()
    {
        QFETCH(QString, name);
        QFETCH(QString, middle);
        Fields f;
        f.name = name;
        f.middle = middle;
        // The odd numbers go through the whole cut: " 12.50" is padded to 8 characters and read as
        // 12.5, nine blanks are read as 0, "1 2" loses its inner blank and becomes 12, and "-3"
        // keeps its sign.
        f.cost = " 12.50";
        f.price = "";
        f.safety = "1 2";
        f.stock = "-3";
        const MasterRow row = cutMasterLine(masterLine(f));
        // Text fields keep the blanks that fill their width. The refresh stores them in that form,
        // and the master rows compared further down are padded the same way.
        QCOMPARE(row.產品編號, QString("MOU-000001").leftJustified(20));
        QCOMPARE(row.料號, QString("4712345678901  "));
        QCOMPARE(row.商品類別, QString("MOUSE   "));
        QCOMPARE(row.商品名稱, name.leftJustified(15));
        QCOMPARE(row.商品成本, 12.5);
        QCOMPARE(row.建議售價, 0.0);
        QCOMPARE(row.安全量, 12.0);
        QCOMPARE(row.Top500, QString("Y"));
        QCOMPARE(row.主供應商編號, QString("V10101"));
        QCOMPARE(row.庫存量, -3.0);

        // The tail alone takes 96 characters, so 95 is the longest line that cannot hold it. It
        // must be refused, not cut into wrong fields.
        QCOMPARE(errorNumber([&] { cutMasterLine(masterLine(f).left(95)); }), err::InvalidArgument);
    }

    void theRefreshReplacesTheMasterAndKeepsTheOldOne()
    {
        test::TestStore store;
        store.insert("料號主檔", oldRow("10001", "舊商品一"));
        store.insert("料號主檔", oldRow("10002", "舊商品二"));
        // This row must be gone after the refresh: the backup is replaced by the master of the
        // moment, not added to.
        store.insert("料號副檔", oldRow("90009", "更早的備份"));
        // A loaded file from an earlier day is already there, so the rename has to replace it.
        writeFile(store.path(kLoadedMasterFile), "yesterday's file");

        Fields chinese;
        Fields ascii;
        ascii.code = "CBL-000002";
        ascii.part = "10481";
        ascii.category = "CABLE";
        ascii.name = "HDMI 2M";
        ascii.cost = "99";
        ascii.price = "190";
        ascii.top = "N";
        ascii.supplier = "V10502";
        ascii.stock = "0";
        Fields twelve;
        twelve.part = "471234567890";
        // Every kind of line end, the last line without one.
        const QByteArray file = big5::encode("產品編號 料號 品名") + "\r\n" + QByteArray(100, '=') + "\r"
                                + big5::encode(masterLine(chinese)) + "\r\n\r\n" + big5::encode(masterLine(twelve))
                                + "\n" + big5::encode(masterLine(ascii));
        writeFile(store.path(kMasterFile), file);

        RecordingProgress progress;
        const RefreshResult result = refreshMaster(store.db(), progress);
        QCOMPARE(result.outcome, RefreshOutcome::Loaded);
        // The six lines are the heading, the row of equals signs, the Chinese product, the empty
        // line, the twelve-digit one and the ASCII product. The lone "\r" ends a line of its own,
        // while "\r\n" counts once. Two lines are used, and 6 - 2 = 4 are passed over.
        QCOMPARE(result.lines.read, 6);
        QCOMPARE(result.lines.used, 2);
        QCOMPARE(result.lines.passedOver(), 4);
        QVERIFY(!progress.reports.isEmpty());
        // Total and progress are counted in the Big5 bytes of the file, not in characters, and the
        // last report must reach the total exactly.
        QCOMPARE(progress.reports.last(), (std::pair<qint64, qint64>(file.size(), file.size()))); // bytes

        const QList<QVariantList> master = store.rows("料號主檔");
        QCOMPARE(master.size(), 2);
        // Products arrive in file order, with the fixed day as their date. The safety stock of 4
        // in both rows is the default from Fields, which neither product changes.
        QCOMPARE(master[0], (QVariantList{"4712345678901  ", "無線滑鼠           ", "V10101", "Y", 25, 4, 310, 390,
                                          "MOUSE   ", "2024/05/06", QString("MOU-000001").leftJustified(20)}));
        QCOMPARE(master[1], (QVariantList{"10481          ", "HDMI 2M        ", "V10502", "N", 0, 4, 99, 190,
                                          "CABLE   ", "2024/05/06", QString("CBL-000002").leftJustified(20)}));
        QCOMPARE(store.rows("料號副檔"),
                 (QList<QVariantList>{oldRow("10001", "舊商品一"), oldRow("10002", "舊商品二")}));

        QVERIFY(!QFileInfo::exists(store.path(kMasterFile)));
        QCOMPARE(readFile(store.path(kLoadedMasterFile)), file);

        // The sales screen and the label window find the padded numbers as typed.
        QCOMPARE(counter::findPart(store.db(), "4712345678901")->cost, 310.0);
        QVERIFY(counter::findPart(store.db(), "10481"));

        // A second refresh without a new file stops before the tables.
        QCOMPARE(refreshMaster(store.db(), progress).outcome, RefreshOutcome::NoFile);
        QCOMPARE(store.rows("料號主檔"), master);
        QCOMPARE(store.rows("料號副檔").size(), 2);
    }

    // A readable file with no product line counts as loaded, not as a failure: the master ends up
    // empty, its old row is in the backup, and the file is renamed as usual.
    void aFileWithoutProductsEmptiesTheMaster()
    {
        test::TestStore store;
        store.insert("料號主檔", oldRow("10001", "舊商品一"));
        writeFile(store.path(kMasterFile), big5::encode("只有標題\r\n"));
        NoProgress progress;
        QCOMPARE(refreshMaster(store.db(), progress).outcome, RefreshOutcome::Loaded);
        QVERIFY(store.rows("料號主檔").isEmpty());
        QCOMPARE(store.rows("料號副檔"), (QList<QVariantList>{oldRow("10001", "舊商品一")}));
        QVERIFY(QFileInfo::exists(store.path(kLoadedMasterFile)));
    }

    void aFailedRefreshLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<QByteArray>("badLine");
        QTest::addColumn<QString>("why");
        Fields f;
        f.part = "10482";
        // The part number 10482 lies in characters 22 to 36 and survives the cut, so the line
        // still counts as a product and fails for being one character shorter than its tail.
        QTest::newRow("used line of 95 characters") << big5::encode(masterLine(f).left(95)) << "95";
        // The line is too short to hold a part number, yet its bytes are checked too: a bad byte
        // in a passed-over line also stops the refresh.
        QTest::newRow("not Big5, in a line not used") << QByteArray("heading \xff\xfe\x80") << "Big5";
        // 0xa4 opens a two-byte character, but the line ends there. The error must name this line,
        // so the byte may not swallow the line end as its second half.
        QTest::newRow("lone lead byte in a used line") << QByteArray(big5::encode(masterLine(f)) + "\xa4") << "Big5";
        QByteArray withNul = big5::encode(masterLine(f));
        // Index 3 is the hyphen of "MOU-000001". The message counts bytes from 1 and so speaks of
        // the fourth.
        withNul[3] = '\0';
        QTest::newRow("NUL in a used line's product code") << withNul << "第 4 個位元組是控制字元 0x00";
        QTest::newRow("tab in a line not used") << QByteArray("heading\tcolumns") << "控制字元 0x09";
    }

    void aFailedRefreshLeavesEverythingAsItWas()
    {
        QFETCH(QByteArray, badLine);
        QFETCH(QString, why);
        test::TestStore store;
        store.insert("料號主檔", oldRow("10001", "舊商品一"));
        store.insert("料號副檔", oldRow("90009", "更早的備份"));
        // The bad line is the third, after a good product and before another, so a refresh that
        // wrote rows as it read them would already have changed the master when it failed.
        const QByteArray file = "title\r\n" + big5::encode(masterLine(Fields())) + "\r\n" + badLine + "\r\n"
                                + big5::encode(masterLine(Fields())) + "\r\n";
        writeFile(store.path(kMasterFile), file);

        NoProgress progress;
        try {
            refreshMaster(store.db(), progress);
            // Reached only when nothing was thrown; QFAIL then ends the test before the
            // comparisons below.
            QFAIL("loaded");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::InvalidArgument);
            QVERIFY2(e.detail().contains("pnmaster.txt 第 3 行") && e.detail().contains(why), qPrintable(e.detail()));
            // The prompt shows just the number, 5 for InvalidArgument, while the line in the file
            // and the reason are carried in the detail.
            QCOMPARE(refreshFailureReport(e).prompt, QString("其他錯誤發生 Err Code 5"));
            QCOMPARE(refreshFailureReport(e).title, QString("Err"));
            QCOMPARE(refreshFailureReport(e).detail, e.detail());
        }
        QCOMPARE(store.rows("料號主檔"), (QList<QVariantList>{oldRow("10001", "舊商品一")}));
        QCOMPARE(store.rows("料號副檔"), (QList<QVariantList>{oldRow("90009", "更早的備份")}));
        QCOMPARE(readFile(store.path(kMasterFile)), file);
        QVERIFY(!QFileInfo::exists(store.path(kLoadedMasterFile)));
    }

    // Before the refresh made sure of it, a pnmaster.bak that could not be replaced let every run commit
    // and then fail, and the second run put today's master over yesterday's backup.
    void aRefreshThatCouldNotRenameChangesNothing()
    {
        test::TestStore store;
        store.insert("料號主檔", oldRow("10001", "舊商品一"));
        store.insert("料號副檔", oldRow("90009", "更早的備份"));
        writeFile(store.path(kMasterFile), big5::encode(masterLine(Fields())) + "\r\n");
        // Creating "kept" inside makes pnmaster.bak a folder that is not empty, so a file can
        // neither be renamed over it nor take its place after a plain removal of an empty folder.
        QVERIFY(QDir(store.path(QString())).mkpath(kLoadedMasterFile + "/kept"));
        NoProgress progress;
        // Both runs must fail alike. After the first, the master file still has to be there under
        // its own name, or the second would end with NoFile and throw nothing.
        for (int run = 1; run <= 2; ++run) {
            try {
                refreshMaster(store.db(), progress);
                QFAIL("loaded");
            } catch (const NaloError &e) {
                QCOMPARE(e.number(), err::PathFileAccess);
                QVERIFY2(e.detail().startsWith("料號主檔沒有更新") && e.detail().contains("pnmaster.bak 是一個資料夾"),
                         qPrintable(e.detail()));
            }
            QCOMPARE(store.rows("料號主檔"), (QList<QVariantList>{oldRow("10001", "舊商品一")}));
            QCOMPARE(store.rows("料號副檔"), (QList<QVariantList>{oldRow("90009", "更早的備份")}));
            QVERIFY(QFileInfo(store.path(kMasterFile)).isFile());
        }
    }

    // A FIFO of the master's name used to hang the refresh at its first read.
    void aMasterThatIsNotAFileIsRefused()
    {
        test::TestStore store;
        store.insert("料號主檔", oldRow("10001", "舊商品一"));
        // Opening a FIFO for reading waits until someone opens it for writing, and nobody does
        // here, so the kind of file has to be known before it is opened.
        QCOMPARE(::mkfifo(QFile::encodeName(store.path(kMasterFile)).constData(), 0600), 0);
        NoProgress progress;
        try {
            refreshMaster(store.db(), progress);
            QFAIL("loaded");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::PathFileAccess);
            QVERIFY2(e.detail().contains("不是一般的檔案"), qPrintable(e.detail()));
        }
        QCOMPARE(store.rows("料號主檔").size(), 1);
    }

    void restorePutsTheBackupBack()
    {
        test::TestStore store;
        // With no backup rows there is nothing to restore. The same error must come when the
        // master does hold a row, so the backup has to be looked at before the master is cleared.
        QCOMPARE(errorNumber([&] { restoreMaster(store.db()); }), err::NoCurrentRow);
        store.insert("料號主檔", oldRow("10001", "舊商品一"));
        QCOMPARE(errorNumber([&] { restoreMaster(store.db()); }), err::NoCurrentRow);
        QCOMPARE(store.rows("料號主檔").size(), 1); // an empty backup changes nothing

        writeFile(store.path(kMasterFile), big5::encode(masterLine(Fields())) + "\r\n");
        NoProgress progress;
        refreshMaster(store.db(), progress);
        // The return value is the number of rows put back. The backup keeps its rows, so both
        // tables are equal afterwards.
        QCOMPARE(restoreMaster(store.db()), 1);
        QCOMPARE(store.rows("料號主檔"), (QList<QVariantList>{oldRow("10001", "舊商品一")}));
        QCOMPARE(store.rows("料號副檔"), store.rows("料號主檔"));
    }
};

QTEST_GUILESS_MAIN(tst_MasterRefresh)
#include "tst_MasterRefresh.moc"
