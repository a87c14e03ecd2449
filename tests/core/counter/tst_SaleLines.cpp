/*
 * Tests how sale lines are entered at the counter: looking up a part, checking and adding a line,
 * removing it, correcting it in the grid and summing up the sale. The lines of the open sale are
 * kept in 臨時銷售檔, and addLine() returns the rowid by which removeLine() finds a line again. Texts
 * typed by the user are checked before they become numbers, both for the entry row and for grid
 * cells. A subtotal is stored with each line, but runningTotal() does not rely on it, and
 * recomputeSubtotals() brings it up to date after a correction.
 */
#include "TestStore.h"
#include "counter/PartLookup.h"
#include "counter/SaleLines.h"
#include "shared/NaloError.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::counter;

class tst_SaleLines : public QObject {
    Q_OBJECT
private slots:
    void findPartFindsPaddedRowsByTheNumberAsTyped()
    {
        test::TestStore store;
        store.insertPart("4712345678901", "無線滑鼠", 320);
        store.insertPart("12345", "USB隨身碟", 150.5);

        const auto thirteen = findPart(store.db(), "4712345678901");
        QVERIFY(thirteen);
        QCOMPARE(thirteen->name, QString("無線滑鼠"));
        QCOMPARE(thirteen->cost, 320.0);

        // The cost keeps its fraction. The shorter number 1234 further down is the start of 12345
        // and must not match, so the lookup compares whole numbers, not beginnings.
        const auto five = findPart(store.db(), "12345");
        QVERIFY(five);
        QCOMPARE(five->name, QString("USB隨身碟"));
        QCOMPARE(five->cost, 150.5);

        QVERIFY(!findPart(store.db(), "4712345678902"));
        QVERIFY(!findPart(store.db(), "1234"));

        const Message missing = partMissingMessage();
        QCOMPARE(missing.prompt, QString("並無此料號存在,請查驗並更正料號"));
        QCOMPARE(missing.title, QString("料號錯誤"));
        QCOMPARE(missing.icon, BoxIcon::None);
        QCOMPARE(missing.buttons, BoxButtons::Ok);
    }

    void incompleteLinesAreRefused_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("refused");
        QTest::newRow("complete") << QString("12345") << QString("1") << QString("50") << false;
        // One empty field is enough for a refusal, and the message is the same whichever field it
        // is.
        QTest::newRow("no part") << QString() << QString("1") << QString("50") << true;
        QTest::newRow("no quantity") << QString("12345") << QString() << QString("50") << true;
        QTest::newRow("no price") << QString("12345") << QString("1") << QString() << true;
    }
    void incompleteLinesAreRefused()
    {
        QFETCH(QString, part);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(bool, refused);
        const auto refusal = checkLineComplete(part, quantity, price);
        QCOMPARE(bool(refusal), refused);
        // The refusal is read only when there is one. For the complete line the comparison above
        // is the whole test.
        if (refusal) {
            QCOMPARE(refusal->prompt, QString("現銷時黃色欄位必須全部輸入"));
            QCOMPARE(refusal->title, QString("資料不完整"));
            QCOMPARE(refusal->icon, BoxIcon::Stop);
            QCOMPARE(refusal->buttons, BoxButtons::Ok);
        }
    }

    void addedLineIsTrimmedAndCarriesItsSubtotal()
    {
        test::TestStore store;
        // The connection takes no argument but works on the store's data, as the row added through
        // it is read back through the store. It is declared after the store and so is destroyed
        // first.
        Connection c;
        // Blanks are dropped around the part number and behind the name, and the two typed texts
        // become the numbers 3 and 50, with 3 x 50 = 150 as the subtotal.
        const qint64 rowid = addLine(c, makeLine("  12345 ", "USB隨身碟      ", "3", "50"));
        QVERIFY(rowid > 0);
        const auto rows = store.rows("臨時銷售檔");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), QString("12345"));
        QCOMPARE(rows[0][1].toString(), QString("USB隨身碟"));
        QCOMPARE(rows[0][2].toDouble(), 3.0);
        QCOMPARE(rows[0][3].toDouble(), 50.0);
        QCOMPARE(rows[0][4].toDouble(), 150.0);
    }

    void removeLineTakesOnlyThatLine()
    {
        test::TestStore store;
        Connection c;
        // The two lines are equal in every column, so only the rowid tells them apart. Deleting by
        // part number would take both.
        const SaleLine line = makeLine("12345", "USB隨身碟", "1", "50");
        const qint64 first = addLine(c, line);
        const qint64 second = addLine(c, line);

        removeLine(c, second);
        const auto rows = store.rows("臨時銷售檔");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(c.scalar("SELECT rowid FROM 臨時銷售檔").toLongLong(), first);

        // Removing a line that is already gone is an error, not a silent success, and it must
        // leave the other line alone.
        try {
            removeLine(c, second);
            QFAIL("removing a line that is gone must fail");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::NoCurrentRow);
        }
        QCOMPARE(store.rows("臨時銷售檔").size(), 1);
    }

    void clearSaleEmptiesTheLines()
    {
        test::TestStore store;
        store.insert("臨時銷售檔", {"12345", "USB隨身碟", 1, 50, 50});
        store.insert("臨時銷售檔", {"12345", "USB隨身碟", 1, 50, 50});
        store.insert("重印檔", {"12345", "USB隨身碟", 1, 50, 50});
        clearSale(store.db());
        QVERIFY(store.rows("臨時銷售檔").isEmpty());
        // 重印檔 is left as it is, so clearing the open sale does not take away the copy from which
        // an invoice is reprinted.
        QCOMPARE(store.rows("重印檔").size(), 1);

        const Message question = clearSaleQuestion();
        QCOMPARE(question.prompt, QString("   確定要刪除全部資料？           "));
        QCOMPARE(question.title, QString("刪除全部資料?"));
        QCOMPARE(question.icon, BoxIcon::Question);
        QCOMPARE(question.buttons, BoxButtons::YesNo);
    }

    void runningTotalSumsQuantityTimesPrice()
    {
        test::TestStore store;
        Connection c;
        // Without lines the result is null and not 0, so a caller can tell an empty sale from one
        // that adds up to nothing.
        QVERIFY(runningTotal(c).isNull());

        // 數量 edited in the grid after the line was added: 小計 is stale, the total must not be.
        store.insert("臨時銷售檔", {"12345", "USB隨身碟", 2, 50, 50});
        store.insert("臨時銷售檔", {"4712345678901", "無線滑鼠", 1, 30, 30});
        // 2 x 50 + 1 x 30 = 130. Adding up the stored subtotals would give 80.
        QCOMPARE(runningTotal(c).toDouble(), 130.0);
    }
    void gridCellsTakeWhatTheEntryRowTakes_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("stored"); // null: refused
        // The kind of invoice is passed as an int, so the enum needs no metatype declaration for
        // the test table. The test casts it back.
        const int reg = int(InvoiceKind::CashRegister);
        const int three = int(InvoiceKind::ThreePart);
        QTest::newRow("quantity") << "數量"
                                  << " 3 " << reg << QVariant(3);
        // Full-width digits, as a Chinese input method may produce them, are read like ordinary
        // ones.
        QTest::newRow("full-width quantity") << "數量"
                                             << "１２" << reg << QVariant(12);
        QTest::newRow("quantity 9999") << "數量"
                                       << "9999" << reg << QVariant(9999);
        // The largest quantity is 9999. Signs, fractions, units and empty text are refused as
        // well, not cut down to a number that would fit.
        QTest::newRow("quantity beyond the export") << "數量"
                                                    << "10000" << reg << QVariant();
        QTest::newRow("negative quantity") << "數量"
                                           << "-1" << reg << QVariant();
        QTest::newRow("fractional quantity") << "數量"
                                             << "1.5" << reg << QVariant();
        QTest::newRow("quantity with a unit") << "數量"
                                              << "3元" << reg << QVariant();
        QTest::newRow("empty quantity") << "數量"
                                        << "" << reg << QVariant();
        QTest::newRow("price 99999 on the register") << "價格"
                                                     << "99999" << reg << QVariant(99999);
        // The price limit depends on the kind of invoice: 99999 on the cash register, while a
        // three-part invoice also takes prices of eight digits. A barcode scanned into the price
        // cell by mistake has 13 digits and is refused on either.
        QTest::newRow("price above the register") << "價格"
                                                  << "100000" << reg << QVariant();
        QTest::newRow("the same on three-part") << "價格"
                                                << "100000" << three << QVariant(100000);
        QTest::newRow("a scanned barcode") << "價格"
                                           << "4718110947967" << three << QVariant();
        QTest::newRow("price of 8 digits") << "價格"
                                           << "99999999" << three << QVariant(99999999);
        QTest::newRow("decimal price") << "價格"
                                       << "12.5" << three << QVariant();
        QTest::newRow("negative price") << "價格"
                                        << "-30" << three << QVariant();
        // The subtotal follows from quantity and price, so typing into its cell is refused even
        // when the text is a valid number.
        QTest::newRow("subtotal is not typed") << "小計"
                                               << "300" << three << QVariant();
        QTest::newRow("a name") << "商品名稱"
                                << "無線滑鼠" << reg << QVariant("無線滑鼠");
        // Big5 has no code for the Hangul syllable, so the name is refused although its other
        // characters are fine.
        QTest::newRow("a name outside Big5") << "商品名稱"
                                             << "滑鼠한" << reg << QVariant();
    }

    void gridCellsTakeWhatTheEntryRowTakes()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(int, kind);
        QFETCH(QVariant, stored);
        const GridCell cell = gridCellValue(column, typed, InvoiceKind(kind));
        // A cell gives either a refusal or a value, and a null in the stored column stands for the
        // refusal. The value is compared only when none is expected.
        QCOMPARE(cell.refusal.has_value(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(cell.value, stored);
        else
            QCOMPARE(cell.refusal->icon, BoxIcon::Stop);
    }

    void aCorrectedLineGetsItsSubtotalAgain()
    {
        test::TestStore store;
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 3, 120, 300}); // price corrected from 100
        store.insert("臨時銷售檔", {"67890", "鍵盤", 1, 500, 500});
        // The first subtotal goes from 300 to 3 x 120 = 360. The second line was already right and
        // must come out unchanged.
        recomputeSubtotals(store.db());
        QCOMPARE(store.texts("臨時銷售檔"),
                 (QList<QStringList>{{"12345", "光學滑鼠", "3", "120", "360"}, {"67890", "鍵盤", "1", "500", "500"}}));
    }
};

QTEST_GUILESS_MAIN(tst_SaleLines)
#include "tst_SaleLines.moc"
