// naloctl history report on a real PostgreSQL server: the sales of a period by day, stall and product
// (a later-day return's counter-row taken away, the figure before returns beside), the store and stall
// filters, whole months and days of a month by product alike, the CSV form with a product name that a
// spreadsheet would take for a formula, and the dates checked before the server is asked.

#include "NaloctlRun.h"
#include "PgCluster.h"
#include "StoreLines.h"
#include "platform/DeviceMap.h"

#include <QtTest>

using namespace nalo;
using nalo::test::naloctl;
using nalo::test::PgCluster;
using nalo::test::Run;
using nalo::test::storeLine;
using nalo::test::writeFile;

// Loads three store files into a history database once and then only reads it, so the data rows
// can run in any order and a change to one loaded line moves several expected tables. Each case
// runs naloctl through report() and compares the complete output, spacing and line ends included.
// Expected amounts are worked out by hand from the lines in initTestCase().
class tst_HistoryReport : public QObject {
    Q_OBJECT

    std::unique_ptr<PgCluster> m_pg;
    // Holds nalosale.ini and the store files. naloctl is given this folder on every run, so the
    // file names passed to it can be relative.
    QTemporaryDir m_office;

    // Puts the two subcommand words before the row's options and adds no period or grouping of its
    // own, which lets the refusal cases leave out --from.
    Run report(const QStringList &arguments)
    {
        return naloctl(m_office.path(), QStringList{"history", "report"} + arguments);
    }

private slots:
    // Qt Test runs this once before the cases and skips them all if a check here fails, so a
    // server that does not start is reported once, not as a wrong table in each row.
    void initTestCase()
    {
        m_pg = std::make_unique<PgCluster>();
        QVERIFY2(m_pg->problem().isEmpty(), qPrintable(m_pg->problem()));
        QVERIFY2(m_pg->createDatabase(), qPrintable(m_pg->problem()));
        // The connection setting has to be in the folder before "history init", which is told
        // nothing but the folder.
        writeFile(m_office.filePath(DeviceMap::kFile), m_pg->historySetting());
        QCOMPARE(naloctl(m_office.path(), {"history", "init"}).code, 0);
        // Store A01 stall 2 on two days (a voided line among them, and on the second day a line of the
        // first day's invoice taken back), A01 stall 3 and B07 stall 2 on one.
        writeFile(m_office.filePath("20240305A01nalosale2.txt"),
                  storeLine("P1", test::kMouseBig5, "100", "2", "AB00000001", "2024/03/04", "N", "2")
                      + storeLine("P2", "KB", "50", "1", "AB00000001", "2024/03/04", "N", "2")
                      + storeLine("P2", "KB", "50", "3", "AB00000002", "2024/03/05", "N", "2")
                      + storeLine("P1", test::kMouseBig5, "100", "9", "AB00000003", "2024/03/05", "Y", "2")
                      + storeLine("P2", "KB", "-50", "1", "AB00000001", "2024/03/05", "C", "2"));
        // storeLine() is given a stall but no store, so A01 and B07 are told apart by the file
        // names. The name and the stall argument must therefore be kept in step.
        writeFile(m_office.filePath("20240305A01nalosale3.txt"),
                  storeLine("P1", test::kMouseBig5, "90", "1", "AC00000001", "2024/03/05", "N", "3"));
        writeFile(m_office.filePath("20240305B07nalosale2.txt"),
                  storeLine("P1", test::kMouseBig5, "100", "1", "BD00000001", "2024/03/05", "N", "2")
                      + storeLine("P4", "=1+2", "10", "1", "BD00000002", "2024/03/05", "N", "2"));
        const Run load = naloctl(m_office.path(), {"history", "load", "20240305A01nalosale2.txt",
                                                   "20240305A01nalosale3.txt", "20240305B07nalosale2.txt"});
        QVERIFY2(load.code == 0, qPrintable(load.err));
    }

    // The amounts follow from the loaded lines. On 2024/03/05 the sales are 150 + 90 + 100 + 10 =
    // 350, and the counter-row of -50 leaves 300. It counts as a line (5) and takes one from the
    // quantity (6 - 1 = 5), but its invoice belongs to the day before and is not among the 4
    // invoices. The voided line, 9 at 100, appears in no figure.
    void periodsGroupedAndFiltered_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");
        QTest::newRow("by day") << QStringList{"--by", "day"}
                                << "日期        筆數  發票數  數量  營業額  退貨前營業額\n"
                                   "2024/03/04     2       1     3     250           250\n"
                                   "2024/03/05     5       4     5     300           350\n";
        // The same stall number in two stores makes two rows. A01 stall 2 has 200 + 50 + 150 = 400
        // before the return and 350 after it.
        QTest::newRow("by stall") << QStringList{"--by", "stall"}
                                  << "門市代號  攤位代號  筆數  發票數  數量  營業額  退貨前營業額\n"
                                     "A01       2            4       2     5     350           400\n"
                                     "A01       3            1       1     1      90            90\n"
                                     "B07       2            2       2     2     110           110\n";
        // Shared by two rows, since both periods hold the same sales. The padding counts a Chinese
        // character as two columns, which is why 滑鼠 is followed by fewer spaces than KB. Grouping
        // by product shows no invoice count.
        const QString products = "料號  商品名稱  筆數  數量  營業額  退貨前營業額\n"
                                 "P1    滑鼠         3     4     390           390\n"
                                 "P2    KB           3     3     150           200\n"
                                 "P4    =1+2         1     1      10            10\n";
        QTest::newRow("by product, a whole month") << QStringList{"--by", "product"} << products;
        // The period takes the end of February, the whole of March and the start of April. Only
        // March has sales, so a month dropped or counted twice would show as a difference from the
        // row above.
        QTest::newRow("by product, days around whole months")
            << QStringList{"--by", "product", "--from", "2024-02-20", "--to", "2024-04-10"} << products;
        // A single day must leave out the lines of 2024/03/04: P1 falls from 390 to 90 + 100 =
        // 190.
        QTest::newRow("by product, one day")
            << QStringList{"--by", "product", "--from", "2024-03-05", "--to", "2024-03-05"}
            << "料號  商品名稱  筆數  數量  營業額  退貨前營業額\n"
               "P1    滑鼠         2     2     190           190\n"
               "P2    KB           2     2     100           150\n"
               "P4    =1+2         1     1      10            10\n";
        QTest::newRow("one store") << QStringList{"--by", "stall", "--store", "A01"}
                                   << "門市代號  攤位代號  筆數  發票數  數量  營業額  退貨前營業額\n"
                                      "A01       2            4       2     5     350           400\n"
                                      "A01       3            1       1     1      90            90\n";
        // --stall without --store takes stall 2 of both stores: 150 - 50 from A01 and 100 + 10
        // from B07 give 210, or 260 before the return. No --by is given, so this also fixes day as
        // the default grouping. CSV lines end in CR LF.
        QTest::newRow("one stall, one day, CSV")
            << QStringList{"--stall", "2", "--from", "2024-03-05", "--csv"}
            << "日期,筆數,發票數,數量,營業額,退貨前營業額\r\n2024/03/05,4,3,4,210,260\r\n";
        // A text that begins like a formula stays a text; a negative number stays a number.
        QTest::newRow("one store by product, CSV")
            << QStringList{"--store", "A01", "--by", "product", "--from", "2024-03-05", "--csv"}
            << "料號,商品名稱,筆數,數量,營業額,退貨前營業額\r\n"
               "P1,滑鼠,1,1,90,90\r\nP2,KB,2,2,100,150\r\n";
        // The table form prints =1+2 as it stands. In CSV the cell gets a leading apostrophe and
        // quotes.
        QTest::newRow("a formula, CSV") << QStringList{"--store", "B07", "--by", "product", "--csv"}
                                        << "料號,商品名稱,筆數,數量,營業額,退貨前營業額\r\n"
                                           "P1,滑鼠,1,1,100,100\r\nP4,\"'=1+2\",1,1,10,10\r\n";
    }

    void periodsGroupedAndFiltered()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        // A row's own --from and --to stand instead of the month's.
        const Run run =
            report((options.contains("--from") ? QStringList{} : QStringList{"--from", "2024-03-01"})
                   + (options.contains("--to") ? QStringList{} : QStringList{"--to", "2024-03-31"}) + options);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(run.out, expected);
    }

    // Each row breaks one rule and keeps its other options valid, so the message can only come
    // from that rule. 2024-02-30 has the right form but is no calendar day, even in a leap year.
    void badDatesAreRefusedBeforeTheServerIsAsked_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("no from") << QStringList{"--to", "2024-03-31"} << "少了 --from yyyy-mm-dd";
        QTest::newRow("not a date") << QStringList{"--from", "2024-02-30", "--to", "2024-03-31"}
                                    << "--from 的日期「2024-02-30」不對";
        QTest::newRow("backwards") << QStringList{"--from", "2024-03-31", "--to", "2024-03-01"}
                                   << "--to 不可早於 --from";
        QTest::newRow("grouping") << QStringList{"--from", "2024-03-01", "--to", "2024-03-31", "--by", "week"}
                                  << "--by 要是 day、stall 或 product";
    }

    void badDatesAreRefusedBeforeTheServerIsAsked()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        const Run run = report(options);
        // Exit code 2 is expected here, while a successful report gives 0. The text is looked for
        // inside the error output, so other words may stand around it.
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(tst_HistoryReport)
#include "tst_HistoryReport.moc"
