/*
 * Tests the import of the invoice numbers allotted to a company, from the raw bytes of a file to
 * the rows of 發票本, where ranges are cut into booklets of 50. Small builders make CSV lines and
 * E0501 messages, and the tests pass the bytes to importAllocationBytes or let naloctl merge find
 * them in a folder. The ledger is read back through a connection of its own, so only committed
 * rows count. The file tables and the ledger must change together or not at all, which is why the
 * refusals count both.
 */
#include "NaloctlRun.h"
#include "TestStore.h"
#include "einvoice/Allocation.h"
#include "shared/Big5.h"
#include "shared/NaloError.h"

#include <QSqlQuery>
#include <QtTest>

using namespace nalo;
using namespace nalo::einvoice;

namespace {

// The company the imports are made for. The E0501 builders below have the same number written into
// their text, so a change here must be made there too.
const QString kBan = QStringLiteral("12345675");
const QString kHeader = QStringLiteral("營業人統編,發票類別代號,發票類別,發票期別,發票字軌名稱,發票起號,發票迄號\r\n");

// One row in the column order of kHeader, with the tax class name fixed. Numbers are passed as
// text so that a test can keep or drop leading zeros.
QString csvLine(const QString &ban, const QString &type, const QString &period, const QString &track,
                const QString &begin, const QString &end)
{
    return QStringLiteral("%1,%2,一般稅額計算,%3,%4,%5,%6\r\n").arg(ban, type, period, track, begin, end);
}

// Wraps any number of assign() elements in one envelope, so a single message can carry several
// ranges.
QByteArray e0501(const QString &items)
{
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<InvoiceEnvelope xmlns=\"urn:GEINV:eInvoiceMessage:E0501:4.1\"><From><PartyId>12345675</PartyId>"
                "</From><FromVAC><RoutingId>ROUTE1</RoutingId></FromVAC><InvoicePack>")
            + items + QStringLiteral("</InvoicePack></InvoiceEnvelope>"))
        .toUtf8();
}

// The type is 07 here and 7 in the CSV rows; the import has to treat the two as the same. The
// booklet count is given by the caller, so that it can contradict the range.
QString assign(const QString &period, const QString &track, const QString &begin, const QString &end,
               const QString &booklets)
{
    return QStringLiteral(
               "<InvoiceAssignNo><Ban>12345675</Ban><InvoiceType>07</InvoiceType><YearMonth>%1</YearMonth>"
               "<InvoiceTrack>%2</InvoiceTrack><InvoiceBeginNo>%3</InvoiceBeginNo><InvoiceEndNo>%4</InvoiceEndNo>"
               "<InvoiceBooklet>%5</InvoiceBooklet></InvoiceAssignNo>")
        .arg(period, track, begin, end, booklets);
}

// The merge file is opened by its bare name, in the current folder. The unnamed parameter is not
// read; it makes the caller show that it has a head office store standing.
int count(test::TestStore &, const QString &table)
{
    Connection merge(kMergeFile);
    return merge.value(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

// 發票本 of nalomerge.mdb: period, track, first, last, state.
QList<QStringList> booklets()
{
    Connection merge(kMergeFile);
    QList<QStringList> rows;
    merge.forEach("SELECT 期別, 字軌, 起號, 迄號, 狀態 FROM 發票本 ORDER BY rowid", {}, [&](const QSqlQuery &q) {
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString()};
    });
    return rows;
}

} // namespace

class tst_Allocation : public QObject {
    Q_OBJECT

private slots:
    // The platform's CSV in either encoding it may come in, and the E0501, give the same booklets.
    void csvInBig5OrUtf8AndE0501FillTheLedger_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // 12345600 to 12345699 is 100 numbers, or two booklets, and 00000050 to 00000099 is one.
        // That makes two ranges and three booklets in every encoding.
        const QString csv = kHeader + csvLine(kBan, "7", "115/11 ~ 115/12", "AB", "12345600", "12345699")
                            + csvLine(kBan, "7", "115/11 ~ 115/12", "CD", "00000050", "00000099");
        QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF") + csv.toUtf8();
        QTest::newRow("big5") << big5::encode(csv);
        QTest::newRow("e0501") << e0501(assign("11512", "AB", "12345600", "12345699", "2")
                                        + assign("11512", "CD", "00000050", "00000099", "1"));
    }
    void csvInBig5OrUtf8AndE0501FillTheLedger()
    {
        QFETCH(QByteArray, bytes);
        test::TestStore office(true);
        Connection merge(kMergeFile);
        // The name ends in .csv even for the E0501 row, so the format has to be told from the
        // bytes and not from the name.
        const AllocationImport result = importAllocationBytes(merge, bytes, "invnoapply.csv", kBan);
        QCOMPARE(result.ranges, 2);
        QCOMPARE(result.booklets, 3);
        // The CD booklet reads back as 50 and 99: the ledger keeps numbers without leading zeros,
        // so eight digits have to be restored wherever they are shown.
        QCOMPARE(booklets(), (QList<QStringList>{{"11512", "AB", "12345600", "12345649", booklet::Free},
                                                 {"11512", "AB", "12345650", "12345699", booklet::Free},
                                                 {"11512", "CD", "50", "99", booklet::Free}}));
        // The file itself is kept as evidence.
        QCOMPARE(merge.value("SELECT 內容 FROM 配號檔").toByteArray(), bytes);
    }

    // Each check has its own message, and a refused file leaves nothing behind.
    void refusedFilesStoreNothing_data()
    {
        // Most rows break one rule in an otherwise good file, and "problem" is a piece of the
        // message for that rule, so a refusal for some other reason fails the test.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        const auto csv = [](const QString &line) { return (kHeader + line).toUtf8(); };
        QTest::newRow("another company") << csv(
            csvLine("04595257", "7", "115/11 ~ 115/12", "AB", "12345600", "12345649"))
                                         << "不是本公司";
        QTest::newRow("special tax type")
            << csv(csvLine(kBan, "8", "115/11 ~ 115/12", "AB", "12345600", "12345649")) << "發票類別 08";
        // A period is two months and ends in an even one; October to November straddles two
        // periods.
        QTest::newRow("odd period") << csv(csvLine(kBan, "7", "115/10 ~ 115/11", "AB", "12345600", "12345649"))
                                    << "雙月";
        QTest::newRow("begin not 00/50") << csv(csvLine(kBan, "7", "115/11 ~ 115/12", "AB", "12345610", "12345649"))
                                         << "00 或 50";
        QTest::newRow("end not 49/99") << csv(csvLine(kBan, "7", "115/11 ~ 115/12", "AB", "12345600", "12345650"))
                                       << "49 或 99";
        QTest::newRow("leading zeros lost in a spreadsheet")
            << csv(csvLine(kBan, "7", "115/11 ~ 115/12", "AB", "0", "49")) << "八碼";
        QTest::newRow("wrong header") << QByteArray("ban,type\r\n12345675,7\r\n") << "標題";
        // 100 numbers make two booklets, so the count of 3 contradicts the range.
        QTest::newRow("booklet count") << e0501(assign("11512", "AB", "12345600", "12345699", "3")) << "本數 3";
        // Both lines are good by themselves but share 12345650 to 12345699, so the lines must be
        // checked against each other and not only against the ledger.
        QTest::newRow("overlap inside the file")
            << csv(csvLine(kBan, "7", "115/11 ~ 115/12", "AB", "12345600", "12345699")
                   + csvLine(kBan, "7", "115/11 ~ 115/12", "AB", "12345650", "12345749"))
            << "重疊";
        QTest::newRow("a DOCTYPE") << QByteArray(
            "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]><InvoiceEnvelope/>")
                                   << "DOCTYPE";
        QTest::newRow("another root") << QByteArray("<Invoice/>") << "InvoiceEnvelope";
    }
    void refusedFilesStoreNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        test::TestStore office(true);
        Connection merge(kMergeFile);
        try {
            importAllocationBytes(merge, bytes, "x.csv", kBan);
            QFAIL("imported");
        } catch (const NaloError &e) {
            QVERIFY2(e.detail().contains(problem), qPrintable(e.detail()));
        }
        // Both tables are counted, because the kept copy of the file must not survive a refusal
        // either.
        QCOMPARE(count(office, "發票本"), 0);
        QCOMPARE(count(office, "配號檔"), 0);
    }

    // Track letters come back in later periods: a number imported once is never imported again, while the
    // same file twice, or the CSV and E0501 of one allocation, change nothing.
    void overlapWithAnyPeriodIsRefusedAndRepeatsChangeNothing()
    {
        test::TestStore office(true);
        Connection merge(kMergeFile);
        const QByteArray csv = (kHeader + csvLine(kBan, "7", "115/11 ~ 115/12", "AB", "12345600", "12345699")).toUtf8();
        QCOMPARE(importAllocationBytes(merge, csv, "a.csv", kBan).booklets, 2);
        // The same bytes under a new name are known again, so the content decides and not the file
        // name.
        QVERIFY(importAllocationBytes(merge, csv, "a-again.csv", kBan).sameFile);
        const AllocationImport e0501Twin =
            importAllocationBytes(merge, e0501(assign("11512", "AB", "12345600", "12345699", "2")), "E0501.xml", kBan);
        // The twin's bytes differ, so it is not the same file; its range is recognised instead and
        // counted as already there, with nothing added.
        QCOMPARE(e0501Twin.ranges, 0);
        QCOMPARE(e0501Twin.alreadyThere, 1);
        // Shares 12345650 to 12345699 with the earlier period. The second half, 12345700 to
        // 12345749, is new, yet the count below stays at 2: a range is refused whole.
        const QByteArray later =
            (kHeader + csvLine(kBan, "7", "116/01 ~ 116/02", "AB", "12345650", "12345749")).toUtf8();
        QVERIFY_THROWS_EXCEPTION(NaloError, importAllocationBytes(merge, later, "b.csv", kBan));
        QCOMPARE(count(office, "發票本"), 2);
    }

    // The day's load picks up new E0501 files below the download folder, each once.
    void theLoadImportsTheDownloadFolder()
    {
        test::TestStore office(true);
        QDir().mkpath(office.path("tk/BAK/E0501/20270105/10"));
        QFile f(office.path("tk/BAK/E0501/20270105/10/E0501_1.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(e0501(assign("11602", "EF", "00000000", "00000049", "1")));
        // Closed before naloctl starts, so that the other process finds the whole message and not
        // an unflushed part.
        f.close();
        QFile ini(office.path("nalosale.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The download folder is given relative to the store folder, and the message lies several
        // levels below it.
        ini.write("[folders]\nturnkey-download=tk\n");
        ini.close();
        const test::Run first = test::naloctl(office.path(""), {"merge"});
        QVERIFY2(first.out.contains("已匯入配號"), qPrintable(first.out + first.err));
        const test::Run second = test::naloctl(office.path(""), {"merge"});
        // The second run must succeed and stay silent about the file, which is still in the
        // folder; the single booklet counted below confirms it.
        QVERIFY2(!second.out.contains("已匯入配號") && second.code == 0, qPrintable(second.out + second.err));
        QCOMPARE(count(office, "發票本"), 1);
    }
};

QTEST_GUILESS_MAIN(tst_Allocation)
#include "tst_Allocation.moc"
