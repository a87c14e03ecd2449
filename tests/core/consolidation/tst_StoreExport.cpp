// The store's daily export file: the 114-byte Big5 records, the rows it takes, its name and folder,
// and an export that fails leaving no file behind.

#include "ErrorNumber.h"
#include "TestStore.h"
#include "consolidation/StoreExport.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::consolidation;

namespace {

// A 銷售主檔 row in table order.
QVariantList saleValues(const QString &part, const QString &name, const QVariant &price, const QVariant &quantity,
                        const QString &written = QStringLiteral("N"))
{
    // 17 values, addressed by position in the tests: index 4 is 訂單號碼, here an empty text, which
    // the record writes as eight blanks.
    return {part,       name,         price, quantity, "", "AB00001234", "E", "M", "N", "************1234",
            "12345675", "2003/05/12", "N",   written,  0,  "N",          "2"};
}

// Empty bytes stand for an empty file and "(missing)" for one that cannot be opened, so the two
// are not confused in a comparison.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The tail of the record for saleValues with price and quantity texts already padded.
QByteArray tail(const QByteArray &price8, const QByteArray &quantity4)
{
    // 81 bytes, CR LF included. With 13 for the part number and 20 for the name they make the 114
    // of a record, so a change to any width here has to be made good elsewhere.
    return price8 + quantity4 + "        " + "AB00001234" + "EMN" + "************1234" + "12345675" + "2003/05/12"
           + "NN" + "0       " + "N2\r\n";
}

} // namespace

class tst_StoreExport : public QObject {
    Q_OBJECT
private slots:
    void records_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QByteArray>("expected");
        // 光學滑鼠 in Big5: A5FA BEC7 B7C6 B9AB.
        const QByteArray mouse = QByteArray::fromHex("a5fabec7b7c6b9ab");
        // Four characters are eight bytes, so twelve blanks fill the name to 20: padding counts
        // bytes, not characters. The tail is spelled out because tail() is fixed to "NN", while a
        // counter-row has "NC".
        QTest::newRow("Chinese name, return's negative price")
            << saleValues("4712345678901", "光學滑鼠", -1200, 12, "C")
            << QByteArray("4712345678901" + mouse + QByteArray(12, ' ') + "-1200   " + "12  " + "        "
                          + "AB00001234" + "EMN" + "************1234" + "12345675" + "2003/05/12" + "NC" + "0       "
                          + "N2\r\n");
        // Blanks on both sides are removed before the value is padded on the right, so a stored
        // blank at the front does not shift the text within its field.
        QTest::newRow("price 1200, texts trimmed") << saleValues("  12345  ", " 滑鼠 ", 1200, 1)
                                                   << QByteArray("12345        " + QByteArray::fromHex("b7c6b9ab")
                                                                 + QByteArray(16, ' ') + tail("1200    ", "1   "));
        // Eleven characters are 22 bytes: the name is cut to ten, 20 bytes.
        QTest::newRow("name over 20 bytes")
            << saleValues("12345", "光學滑鼠光學滑鼠光學滑", 99.5, 2)
            << QByteArray("12345        " + mouse + mouse + QByteArray::fromHex("a5fabec7") + tail("99.5    ", "2   "));
        // "A" and ten characters: the tenth would take bytes 20 and 21, so byte 20 is a blank.
        QTest::newRow("straddling character")
            << saleValues("12345", "A光學滑鼠光學滑鼠光學", 100, 1)
            << QByteArray("12345        A" + mouse + mouse + QByteArray::fromHex("a5fa") + " "
                          + tail("100     ", "1   "));
    }

    void records()
    {
        QFETCH(QVariantList, values);
        QFETCH(QByteArray, expected);
        const QByteArray record = exportRecord(values);
        // The length is compared first, because one wrong width shifts all later fields and the
        // length says so more plainly than the bytes.
        QCOMPARE(record.size(), kRecordBytes);
        QCOMPARE(record, expected);
    }

    void aValueMissingIsAnError()
    {
        QVariantList values = saleValues("12345", "滑鼠", 100, 1);
        // Null and empty are different things here: the empty order number of saleValues() is
        // exported as blanks, a null is refused.
        values[4] = QVariant(); // 訂單號碼 null
        QCOMPARE(test::errorNumber([&] { exportRecord(values); }), err::InvalidArgument);
        try {
            // test::errorNumber() yields the number only, so the call is repeated to look at the
            // text, which must name the column.
            exportRecord(values);
        } catch (const NaloError &e) {
            QVERIFY2(e.detail().contains("訂單號碼"), qPrintable(e.detail()));
        }
    }

    // Cut on the right, 12345 pieces became 1234 and a price of 123456789 became 12345678.
    void aNumberWiderThanItsFieldIsRefusedNamingTheInvoice_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("quantity of 5 digits") << "數量" << QVariant(12345) << "「數量」的 12345 超過 4 個字元";
        // The sign takes a place of its own: -1234 has four digits but five characters.
        QTest::newRow("negative quantity of 4 digits") << "數量" << QVariant(-1234) << "「數量」的 -1234 超過 4 個字元";
        QTest::newRow("price of 9 digits") << "價格" << QVariant(123456789) << "「價格」的 123456789 超過 8 個字元";
        // The decimal point counts as well, so 1234567.5 is nine characters for a field of eight.
        QTest::newRow("price with a fraction") << "價格" << QVariant(1234567.5) << "「價格」的 1234567.5 超過 8 個字元";
        // A number that is stored as text must not slip past the width check.
        QTest::newRow("order total stored as text")
            << "訂單總價" << QVariant("123456789") << "「訂單總價」的 123456789";
        // A control character stored before the counter refused them: the head office would refuse this
        // file and every later one of the stall.
        QTest::newRow("name with a tab") << "商品名稱" << QVariant("滑鼠\t墊") << "「商品名稱」有控制字元 0x09";
        QTest::newRow("part with ESC") << "料號" << QVariant("12345\x1b") << "「料號」有控制字元 0x1b";
        QTest::newRow("order with DEL") << "訂單號碼" << QVariant("1234\x7f") << "「訂單號碼」有控制字元 0x7f";
    }

    // Exports a fitting row and then a faulty one, and expects the message to give the row's
    // position and its invoice number, so that the sale can be found in the store.
    void aNumberWiderThanItsFieldIsRefusedNamingTheInvoice()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, reason);
        test::TestStore store;
        NoProgress progress;
        // This row has to pass for the faulty one to be reported as 第 2 筆. It also fixes the
        // limits, eight characters for the amounts and four for the quantity.
        store.insertSale({{"價格", 12345678}, {"數量", 9999}, {"訂單總價", 12345678}}); // the widest that fit
        store.insertSale({{"發票號碼", "AB00000077"}, {column, value}});
        try {
            exportDay(store.db(), store.profile(), QDate(2003, 5, 12), store.path("out"), progress);
            QFAIL("exported");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::InvalidArgument);
            QVERIFY2(e.detail().contains("第 2 筆（發票號碼 AB00000077）" + reason), qPrintable(e.detail()));
        }
        // Row 1 had been accepted when row 2 failed, yet neither a partial file nor a hidden
        // temporary one may remain.
        QVERIFY(QDir(store.path("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // The date passed in goes into the file name but selects nothing: the row of 2003/05/11 is
    // exported too. Five rows give three records, parts 1, 3 and 5.
    void exportsEveryRowNotVoidedOfEveryDay()
    {
        test::TestStore store;
        const QString folder = store.path("desktop/export");                // created when missing
        store.insertSale({{"料號", "1"}, {"交易日期", "2003/05/11"}});      // an earlier day
        store.insertSale({{"料號", "2"}, {"沖銷欄", "Y"}});                 // voided: left out
        store.insertSale({{"料號", "3"}, {"沖銷欄", "C"}, {"價格", -100}}); // counter-row
        // A comparison with null is not true in SQL, so a row without a state does not qualify
        // although it is not marked as voided.
        store.insertSale({{"料號", "4"}, {"沖銷欄", QVariant()}});          // no state: not selected
        store.insertSale({{"料號", "5"}, {"商品名稱", "鍵盤"}});

        NoProgress progress;
        const ExportResult result = exportDay(store.db(), store.profile(), QDate(2003, 5, 12), folder, progress);
        // The name is made of the date, the store code A01 and a fixed ending that the head office
        // looks for when it collects files.
        const QString path = QDir(folder).absoluteFilePath("20030512A01nalosale2.txt");
        QCOMPARE(result.path, path);
        QCOMPARE(result.records, qint64(3));
        const QByteArray bytes = fileBytes(path);
        QCOMPARE(bytes.size(), 3 * kRecordBytes);
        QList<QByteArray> parts;
        // Records have no separator other than their own last two bytes, 112 and 113, so record i
        // starts at i × 114. One byte too many anywhere would move all that follow.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(bytes.mid(i * kRecordBytes + 112, 2), QByteArray("\r\n"));
            parts << bytes.mid(i * kRecordBytes, 13).trimmed();
        }
        QCOMPARE(parts, (QList<QByteArray>{"1", "3", "5"}));
        // The name starts at byte 13, after the part number; in the third record it is 鍵盤, four
        // bytes and 16 blanks.
        QCOMPARE(bytes.mid(2 * kRecordBytes + 13, 20), QByteArray::fromHex("c1e4bd4c") + QByteArray(16, ' '));

        // Exported again the same day: one file, holding the second export.
        store.exec("DELETE FROM 銷售主檔 WHERE 料號 <> '5'");
        // The file of the first run is replaced and not appended to, so the size falls from three
        // records to one.
        exportDay(store.db(), store.profile(), QDate(2003, 5, 12), folder, progress);
        QCOMPARE(fileBytes(path).size(), kRecordBytes);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"20030512A01nalosale2.txt"});
    }

    void noRowsGiveAnEmptyFile()
    {
        test::TestStore store;
        NoProgress progress;
        const ExportResult result =
            exportDay(store.db(), store.profile(), QDate(2024, 1, 2), store.path("out"), progress);
        QCOMPARE(result.records, qint64(0));
        QCOMPARE(QFileInfo(store.path("out/20240102A01nalosale2.txt")).size(), qint64(0));
        // size() is 0 for a file that does not exist, too, so only this check proves that the
        // empty file was really written.
        QVERIFY(QFileInfo::exists(store.path("out/20240102A01nalosale2.txt")));
    }

    void aFailedExportLeavesTheEarlierFile()
    {
        test::TestStore store;
        NoProgress progress;
        const QDate day(2003, 5, 12);
        store.insertSale({{"料號", "1"}});
        exportDay(store.db(), store.profile(), day, store.path("out"), progress);
        const QString path = store.path("out/20030512A01nalosale2.txt");
        const QByteArray earlier = fileBytes(path);

        // The second row is what fails: a null 統一編號 cannot be written, and by then the first row
        // has already been accepted.
        store.insertSale({{"料號", "2"}, {"統一編號", QVariant()}});
        try {
            exportDay(store.db(), store.profile(), day, store.path("out"), progress);
            QFAIL("exported a row without a value");
        } catch (const NaloError &e) {
            // The message shows the path with the platform's separators, so the expected path is
            // converted before the comparison.
            QVERIFY2(e.detail().contains(QDir::toNativeSeparators(path)) && e.detail().contains("統一編號"),
                     qPrintable(e.detail()));
        }
        // A failed run must leave the result of the earlier one untouched, byte for byte, with no
        // second file beside it.
        QCOMPARE(fileBytes(path), earlier);
        QCOMPARE(QDir(store.path("out")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"20030512A01nalosale2.txt"});
    }

    void aFolderInPlaceOfTheFileIsReported()
    {
        test::TestStore store;
        // A folder with the export's exact name makes writing the file impossible, whatever the
        // rows are.
        QVERIFY(QDir().mkpath(store.path("out/20030512A01nalosale2.txt")));
        NoProgress progress;
        try {
            exportDay(store.db(), store.profile(), QDate(2003, 5, 12), store.path("out"), progress);
            QFAIL("wrote over a folder");
        } catch (const NaloError &e) {
            // A failure of the file system has a number of its own, unlike the InvalidArgument of
            // a bad value, and its text gives the path.
            QCOMPARE(e.number(), err::PathFileAccess);
            QVERIFY2(e.detail().contains(store.path("out/20030512A01nalosale2.txt")), qPrintable(e.detail()));
        }
        QVERIFY(QFileInfo(store.path("out/20030512A01nalosale2.txt")).isDir());
    }

    // The store code becomes part of the file name, so a separator in it would change the folder
    // that is written to: "../A01" must be refused.
    void aStoreCodeCannotLeadOutOfTheFolder()
    {
        test::TestStore store;
        StoreInfo profile = store.profile();
        profile.地區等級 = "../A01";
        NoProgress progress;
        QCOMPARE(
            test::errorNumber([&] { exportDay(store.db(), profile, QDate(2003, 5, 12), store.path("out"), progress); }),
            err::InvalidArgument);
        // The output folder is otherwise created when missing, so its absence shows that the code
        // is checked before anything is made on disk.
        QVERIFY(!QFileInfo::exists(store.path("out")));
    }
};

QTEST_GUILESS_MAIN(tst_StoreExport)
#include "tst_StoreExport.moc"
