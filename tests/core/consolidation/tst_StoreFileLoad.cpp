// The head office's load of the stores' files: which files qualify and in what order, each line read
// back as the export wrote it, a file that is not readable throughout loading nothing and keeping its
// name, the ".bak" names after the commit, and the product summary.

#include "ErrorNumber.h"
#include "TestStore.h"
#include "consolidation/StoreExport.h"
#include "consolidation/StoreFileLoad.h"
#include "shared/NaloError.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::consolidation;

namespace {

// Four bytes, so the tests add 16 blanks to fill the 20 bytes of the name.
const QByteArray kMouse = QByteArray::fromHex("b7c6b9ab"); // 滑鼠

// Fields 3 to 17 of a line: price, quantity, order, invoice, kind, payment, order flag, card, tax
// number, date, returned, written off, order total, settles, stall.
QByteArray tailBytes(const QByteArray &price8, const QByteArray &quantity4, const QByteArray &invoice10,
                     const QByteArray &written = "N")
{
    // 79 bytes without a line end. With the 33 of part number and name that makes 112, and callers
    // add CR LF to reach 114.
    return price8 + quantity4 + "        " + invoice10 + "EMN" + QByteArray(16, ' ') + QByteArray(8, ' ') + "2003/05/12"
           + "N" + written + "0       " + "N2";
}

// The file is closed when the function returns, so the bytes are on disk before a load starts. A
// file of the same name is overwritten.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file of count lines of part number tag, one line each for invoices tag-1 to tag-count.
QByteArray storeFile(const QString &tag, int count)
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i) {
        // The invoice is padded to its ten bytes, which keeps every line at 114; the tests rely on
        // that when they compute offsets and file sizes.
        const QByteArray invoice = QStringLiteral("%1-%2").arg(tag).arg(i).toLatin1().leftJustified(10, ' ');
        bytes += tag.toLatin1().leftJustified(13, ' ') + kMouse + QByteArray(16, ' ')
                 + tailBytes("100     ", "1   ", invoice) + "\r\n";
    }
    return bytes;
}

// Both endings are listed in name order, so one comparison shows which files were loaded and
// renamed and which kept their name.
QStringList files(const test::TestStore &store)
{
    return QDir(store.path(QString())).entryList({"*.txt", "*.bak"}, QDir::Files, QDir::Name);
}

// One column of every row as text, in the order in which store.rows() returns them. Padding is
// kept, and the callers strip it where it does not matter.
QStringList column(const test::TestStore &store, int index, const QString &table = "總合銷售檔")
{
    QStringList values;
    for (const QVariantList &row : store.rows(table))
        values << row[index].toString();
    return values;
}

} // namespace

class tst_StoreFileLoad : public QObject {
    Q_OBJECT
private slots:
    // At least seven characters must stand before the word nalosale2: 2003051 has seven and
    // qualifies, 200305 has six and does not. Upper and lower case are told apart, in the word as
    // well as in the extension.
    void storeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("qualifies");
        QTest::newRow("export name") << "20030512A01nalosale2.txt" << true;
        QTest::newRow("word at the eighth character") << "2003051nalosale2.txt" << true;
        QTest::newRow("word at the seventh character") << "200305nalosale2.txt" << false;
        QTest::newRow("word at the first character") << "nalosale2.txt" << false;
        QTest::newRow("capital letters") << "20030512A01NALOSALE2.txt" << false;
        QTest::newRow("capital extension") << "20030512A01nalosale2.TXT" << false;
        // A loaded file carries this ending, and refusing it is what keeps a file from being
        // loaded twice.
        QTest::newRow("loaded") << "20030512A01nalosale2.bak" << false;
    }

    void storeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, qualifies);
        QCOMPARE(isStoreFileName(name), qualifies);
    }

    void threeRecordsComeBackAsTheyWereExported()
    {
        test::TestStore store(true);
        Connection merge(kMergeFile);
        // Three records with one irregularity each: a counter-row with a negative price, a blank
        // name, and a quantity that is no number. The empty line between them must neither count
        // nor break the file.
        writeFile(store.path("20030512A01nalosale2.txt"),
                  "12           " + kMouse + QByteArray(16, ' ') + tailBytes("-1200   ", "12  ", "AB00001234", "C")
                      + "\r\n" + "4712345678901" + QByteArray(20, ' ') + tailBytes("1200    ", "1   ", "AB00001235")
                      + "\r\n" + "\r\n" // an empty line is passed over
                      + "N            " + QByteArray::fromHex("ad71b3e6") + QByteArray(16, ' ')
                      + tailBytes("500     ", "x   ", "AB00001236") + "\r\n");
        NoProgress progress;
        // The loader is given "." and finds what was written through store.path(), so these tests
        // need the store's folder to be the current one.
        const LoadResult result = loadStoreFiles(merge, ".", progress);

        QCOMPARE(result.loaded.size(), 1);
        QCOMPARE(result.loaded[0].lines, 3);
        QVERIFY(result.refused.isEmpty());
        const QList<QVariantList> rows = store.rows("總合銷售檔");
        QCOMPARE(rows.size(), 3);
        // The part number and the blank fields keep their padding, whereas the product name comes
        // back trimmed.
        const QVariantList expected = {
            "12           ", "滑鼠",       -1200, 12,  "        ", "AB00001234", "E", "M", "N", QString(16, ' '),
            QString(8, ' '), "2003/05/12", "N",   "C", 0,          "N",          "2"};
        QCOMPARE(rows[0].size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(rows[0][i].toString(), expected[i].toString());
        // The loop above compares texts and would accept a price stored as "-1200", so the type is
        // checked by itself.
        QCOMPARE(rows[0][2].typeId(), QMetaType::LongLong); // stored as a number
        QCOMPARE(rows[1][1].toString(), QString());         // a blank name
        QCOMPARE(rows[2][1].toString(), QString("訂單"));
        // A bad quantity becomes 0 and the line is still loaded, while a bad price refuses the
        // whole file, as unreadableLines() shows.
        QCOMPARE(rows[2][3].toInt(), 0); // a quantity that holds no number
        QCOMPARE(files(store), QStringList{"20030512A01nalosale2.bak"});
    }

    void theExportsRecordsReadBackWhole_data()
    {
        QTest::addColumn<QVariantList>("sale");
        QTest::addColumn<QString>("name");
        // The texts other than the name fill their fields, because the reader keeps padding and a
        // shorter text would not compare equal. The numbers may be short: their blanks vanish when
        // they are converted.
        QTest::newRow("short values, a straddling character")
            << QVariantList{"4712345678901",
                            "A光學滑鼠光學滑鼠光學",
                            99.5,
                            -3,
                            "00012345",
                            "AB00001234",
                            "T",
                            "C",
                            "Y",
                            "************1234",
                            "12345675",
                            "2003/05/12",
                            "N",
                            "N",
                            5000,
                            "Y",
                            "9"}
            << "A光學滑鼠光學滑鼠光"; // the straddling character became a blank
        // Every field exactly as wide as the record has room for: a field read one byte short or long
        // loses or gains a character here.
        QTest::newRow("every field at its full width") << QVariantList{"4712345678901",
                                                                       "光學滑鼠光學滑鼠光學",
                                                                       12345678,
                                                                       9999,
                                                                       "87654321",
                                                                       "AB00001234",
                                                                       "T",
                                                                       "C",
                                                                       "Y",
                                                                       "************1234",
                                                                       "12345675",
                                                                       "2003/05/12",
                                                                       "Y",
                                                                       "C",
                                                                       87654321,
                                                                       "Y",
                                                                       "9"}
                                                       << "光學滑鼠光學滑鼠光學";
    }

    void theExportsRecordsReadBackWhole()
    {
        QFETCH(QVariantList, sale);
        QFETCH(QString, name);
        // exportRecord() ends a record with CR LF, while parseStoreLine() takes the line without
        // its end, hence the two bytes less.
        const QVariantList read = parseStoreLine(exportRecord(sale).chopped(2));
        QCOMPARE(read.size(), 17);
        QCOMPARE(read[1].toString(), name);
        // Index 1, the name, is left out because the export may shorten it; it is compared with
        // its own expected text above.
        for (int i : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})
            QCOMPARE(read[i].toString(), sale[i].toString());
    }

    void unreadableLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("reason");
        const QByteArray head = "12345        ";
        const QByteArray name = QByteArray(20, ' ');
        // One byte under the minimum of 92 that the load's report names.
        QTest::newRow("91 bytes") << QByteArray(91, '1') << "只有 91 個位元組";
        // The two bad bytes take the place of two blanks, so the fields behind them stay where
        // they belong and only the encoding is at fault.
        QTest::newRow("not Big5") << head + "\xff\xfe" + name.left(18) + tailBytes("1       ", "1   ", "AB00000001")
                                  << "不是 Big5";
        // Twelve digits leave one byte of the part number free, so the first byte of 滑 falls into
        // that field and the second into the name. 12 + 2 + 19 is still 33, so nothing else is
        // shifted.
        QTest::newRow("character cut by the part number")
            << "123456789012" + kMouse.left(2) + name.left(19) + tailBytes("1       ", "1   ", "AB00000001")
            << "切開了一個中文字";
        // The whole field must be a number: the leading 12 of "12x" is not taken, and an empty
        // price is no zero.
        QTest::newRow("price not a number")
            << head + name + tailBytes("12x     ", "1   ", "AB00000001") << "價格不是數字「12x     」";
        QTest::newRow("price empty") << head + name + tailBytes("        ", "1   ", "AB00000001") << "價格不是數字";
        // The length 10 has to be given, because a literal with a NUL would otherwise end there.
        // The fields before the invoice take 13 + 20 + 8 + 4 + 8 = 53 bytes, so G is byte 54, O is
        // 55 and the NUL is 56, counted from 1.
        QTest::newRow("NUL in the invoice number")
            << head + name + tailBytes("1       ", "1   ", QByteArray("GO\0D      ", 10))
            << "第 56 個位元組是控制字元 0x00";
        // ESC, "[", "2" and "J" take four bytes, and 16 blanks complete the name, so the length is
        // right and only the control character is wrong.
        QTest::newRow("escape in the product name")
            << head + "\x1b[2J" + name.left(16) + tailBytes("1       ", "1   ", "AB00000001") << "控制字元 0x1b";
    }

    // Each line must be refused with InvalidArgument and a text that contains the expected reason,
    // so a line refused for some other cause does not pass.
    void unreadableLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, reason);
        try {
            parseStoreLine(line);
            QFAIL("read");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::InvalidArgument);
            QVERIFY2(e.detail().contains(reason), qPrintable(e.detail()));
        }
    }

    // Three files, the middle one broken: the good ones before and after it must load as if it
    // were not there.
    void aBrokenFileLoadsNothingAndKeepsItsName()
    {
        test::TestStore store(true);
        Connection merge(kMergeFile);
        writeFile(store.path("20030512A01nalosale2.txt"), storeFile("A", 3));
        QByteArray broken = storeFile("B", 4);
        // The offset skips two whole lines and 40 bytes of the third, so that line ends after 40
        // bytes. The two readable lines of B ahead of it must not reach the table either.
        broken.insert(2 * 114 + 40, "\r\n"); // line 3 ends early
        writeFile(store.path("20030512A02nalosale2.txt"), broken);
        writeFile(store.path("20030512A03nalosale2.txt"), storeFile("C", 2));
        writeFile(store.path("20030512A01nalosale2.bak"), "an earlier load");
        NoProgress progress;
        const LoadResult result = loadStoreFiles(merge, ".", progress);

        QCOMPARE(result.refused.size(), 1);
        QCOMPARE(result.refused[0].name, QString("20030512A02nalosale2.txt"));
        // Lines are counted from 1, so the user can find the place in an editor.
        QCOMPARE(result.refused[0].line, 3);
        QCOMPARE(column(store, 0).join(u',').remove(u' '), QString("A,A,A,C,C"));
        QCOMPARE(files(store),
                 (QStringList{"20030512A01nalosale2.bak", "20030512A02nalosale2.txt", "20030512A03nalosale2.bak"}));
        // The .bak file of an earlier load is replaced by the file loaded now: three lines of 114
        // bytes in place of the short text written above.
        QCOMPARE(QFileInfo(store.path("20030512A01nalosale2.bak")).size(), 3 * 114);

        // One refused file is enough for the exclamation icon, even though others were loaded. The
        // prompt lists both groups, with the line and the reason for the refused one.
        const Message report = loadReport(result);
        QCOMPARE(report.prompt, QString("已載入 2 個門市檔案，共 5 筆：\n"
                                        "  20030512A01nalosale2.txt　3 筆\n"
                                        "  20030512A03nalosale2.txt　2 筆\n"
                                        "下列檔案沒有載入（整個檔案都沒有載入，檔名不變）：\n"
                                        "  20030512A02nalosale2.txt 第 3 行：只有 40 個位元組，至少要 92 個"));
        QCOMPARE(report.icon, BoxIcon::Exclamation);
    }

    void twelveFilesLoadTenInNameOrderThenTheOtherTwo()
    {
        test::TestStore store(true);
        Connection merge(kMergeFile);
        QStringList names;
        for (int i = 12; i >= 1; --i) { // written in reverse: the load goes by name, not by listing
            // The loop counts down and prepends, so names ends up ascending while the files were
            // created from the last to the first.
            names.prepend(QStringLiteral("200305%1A01nalosale2.txt").arg(i, 2, 10, QLatin1Char('0')));
            writeFile(store.path(names.first()), storeFile(QStringLiteral("F%1").arg(i), 2));
        }
        NoProgress progress;
        LoadResult result = loadStoreFiles(merge, ".", progress);
        QCOMPARE(result.loaded.size(), 10);
        QCOMPARE(result.loaded.first().name, names[0]);
        QCOMPARE(result.loaded.last().name, names[9]);
        QCOMPARE(store.rows("總合銷售檔").size(), 20);
        // A load takes ten files at most. The remaining two keep their .txt name and are therefore
        // still reported as waiting.
        QCOMPARE(storeFilesWaiting("."), names.mid(10));

        result = loadStoreFiles(merge, ".", progress);
        QCOMPARE(result.loaded.size(), 2);
        // A load replaces the table's content: only the rows of F11 and F12 are left, not the 20
        // of the load before.
        QCOMPARE(column(store, 0).join(u',').remove(u' '), QString("F11,F11,F12,F12"));
        QVERIFY(storeFilesWaiting(".").isEmpty());

        // Nothing left to load: the table is emptied all the same.
        result = loadStoreFiles(merge, ".", progress);
        // With no file waiting at all the table is cleared, in contrast to a load in which every
        // file is refused, where the old rows stay.
        QVERIFY(result.loaded.isEmpty() && store.rows("總合銷售檔").isEmpty());
        QCOMPARE(loadReport(result).prompt, QString("   沒有要載入的門市檔案，門市合併銷售檔已清空   "));
    }

    // Broken files used to take the ten places of a load before the good ones, every time, and emptied
    // the combined table.
    void brokenFilesTakeNoPlaceAndKeepThePreviousLoad()
    {
        // Loads two good rows, then ten broken files alone, then the same ten with eleven good
        // ones behind them in name order.
        test::TestStore store(true);
        Connection merge(kMergeFile);
        NoProgress progress;
        writeFile(store.path("20030500A01nalosale2.txt"), storeFile("OLD", 2));
        loadStoreFiles(merge, ".", progress);
        // Table and summary are both remembered, because a load that takes in nothing must leave
        // the two unchanged and in step with each other.
        const QList<QVariantList> previous = store.rows("總合銷售檔");
        const QList<QVariantList> summary = store.rows("產品銷售表");
        QCOMPARE(previous.size(), 2);

        QStringList broken;
        for (int i = 1; i <= 10; ++i) {
            broken << QStringLiteral("200305%1A01nalosale2.txt").arg(i, 2, 10, QLatin1Char('0'));
            // Nine bytes, far below the minimum, so each of the ten files is refused at its first
            // line.
            writeFile(store.path(broken.last()), "too short\r\n");
        }
        LoadResult result = loadStoreFiles(merge, ".", progress);
        QCOMPARE(result.refused.size(), 10);
        QVERIFY(result.loaded.isEmpty());
        // Emptying the table before knowing that at least one file can be loaded would fail here.
        QCOMPARE(store.rows("總合銷售檔"), previous);
        QCOMPARE(store.rows("產品銷售表"), summary);
        QVERIFY2(loadReport(result).prompt.startsWith("沒有載入任何門市檔案，門市合併銷售檔仍是上次載入的資料。\n"),
                 qPrintable(loadReport(result).prompt));

        QStringList good;
        for (int i = 11; i <= 21; ++i) {
            good << QStringLiteral("200305%1A01nalosale2.txt").arg(i, 2, 10, QLatin1Char('0'));
            writeFile(store.path(good.last()), storeFile(QStringLiteral("G%1").arg(i), 1));
        }
        result = loadStoreFiles(merge, ".", progress);
        QCOMPARE(result.refused.size(), 10); // reported again, names kept
        QCOMPARE(result.loaded.size(), 10);
        // Refused files do not count towards the ten, so the tenth good file is still loaded and
        // the eleventh waits.
        QCOMPARE(result.loaded.last().name, good[9]);
        QCOMPARE(store.rows("總合銷售檔").size(), 10);
        // What waits is in name order: the ten broken files, which kept their names, and then the
        // one good file left over.
        QCOMPARE(storeFilesWaiting("."), broken + good.mid(10));
    }

    // The summary has one row for each part with the quantities added up, and only rows marked N
    // count: 2 + 3 = 5 for part 111, without the 5 of its counter-row.
    void theSummaryCountsLiveRowsOnly()
    {
        test::TestStore store(true);
        Connection merge(kMergeFile);
        QByteArray bytes;
        // Appends one line to bytes, which is captured by reference. Price and invoice stay the
        // same, as only part, quantity and state matter to the summary.
        const auto add = [&](const QByteArray &part, const QByteArray &quantity, const QByteArray &written) {
            bytes += part.leftJustified(13, ' ') + kMouse + QByteArray(16, ' ')
                     + tailBytes("100     ", quantity.leftJustified(4, ' '), "AB00000001", written) + "\r\n";
        };
        add("111", "2", "N");
        add("111", "3", "N");
        add("111", "5", "C");
        add("222", "1", "N");
        writeFile(store.path("20030512A01nalosale2.txt"), bytes);
        NoProgress progress;
        loadStoreFiles(merge, ".", progress);
        QCOMPARE(column(store, 0, "產品銷售表"), (QStringList{"111          ", "222          "}));
        QCOMPARE(column(store, 2, "產品銷售表"), (QStringList{"5", "1"}));

        // Declined: the summary is rebuilt from the table as it stands.
        merge.execute("DELETE FROM 總合銷售檔 WHERE 料號 LIKE '222%'");
        // Deleting rows does not change the summary by itself; the rebuild must drop part 222,
        // which no longer has a row. The LIKE pattern above is needed because the stored part
        // number is padded to 13 characters.
        rebuildProductSummary(merge);
        QCOMPARE(column(store, 0, "產品銷售表"), (QStringList{"111          "}));
    }
};

QTEST_GUILESS_MAIN(tst_StoreFileLoad)
#include "tst_StoreFileLoad.moc"
