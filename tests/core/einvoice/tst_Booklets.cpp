/*
 * Tests the life of invoice number booklets: the head office imports a range, gives booklets to
 * stalls in a checksummed text file, the stall takes them into its own ranges, and unused numbers
 * are later reported blank. Two databases play a part, the office's merge file and the stall's
 * store file, and only the booklet file passes between them. Periods depend on the date, so the
 * tests set it through today::set and move it on where a period has to end. Numbers are handled in
 * whole booklets of 50, beginning at 00 or 50.
 */
#include "NaloctlRun.h"
#include "TestStore.h"
#include "einvoice/Allocation.h"
#include "einvoice/BookletFile.h"
#include "einvoice/Booklets.h"
#include "einvoice/CenterBlank.h"
#include "einvoice/NumberRanges.h"
#include "einvoice/StallBooklets.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QtTest>

using namespace nalo;
using namespace nalo::einvoice;

namespace {

const QString kBan = QStringLiteral("12345675");

// A complete file with one range. The company number is written into the text and must agree with
// kBan.
QByteArray allocationCsv(const QString &period, const QString &track, const QString &begin, const QString &end)
{
    return QStringLiteral("營業人統編,發票類別代號,發票類別,發票期別,發票字軌名稱,發票起號,發票迄號\r\n"
                          "12345675,7,一般稅額計算,%1,%2,%3,%4\r\n")
        .arg(period, track, begin, end)
        .toUtf8();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// By default a file meant for the sample store's own stall, A01-2, so that a test changes just the
// part it wants refused. The blanks start empty and are added by the caller.
BookletFile fileFor(const QList<BookletLine> &booklets, const QString &ban = kBan, const QString &stall = "2")
{
    return BookletFile{ban, "A01", stall, booklets, {}};
}

} // namespace

class tst_Booklets : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so a date moved by one test does not reach the
    // next. 2027 is year 116 of the local calendar, and January belongs to the period named after
    // February.
    void init() { today::set(QDate(2027, 1, 5)); } // period 11602
    void cleanup() { today::set(QDate()); }

    // The booklet file's bytes, line by line, the checksum over all lines before it.
    void theFileIsWrittenInItsForm()
    {
        BookletFile file = fileFor({{"11602", "AB", 12345600, 12345649}});
        // Small numbers on purpose: 50 and 99 must be written as 00000050 and 00000099, and come
        // back as the same integers.
        file.blanks << BookletLine{"11512", "CD", 50, 99};
        const QByteArray body = "NALO-BOOKLETS 1\r\nBAN 12345675\r\nSTORE A01\r\nSTALL 2\r\n"
                                "BOOKLET 11602 AB 12345600 12345649\r\nBLANK 11512 CD 00000050 00000099\r\n";
        // The checksum covers the body up to and including the line end before SHA256, so a
        // changed line ending breaks it as well.
        QCOMPARE(bookletFileBytes(file),
                 body + "SHA256 " + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + "\r\n");
        QCOMPARE(bookletFileName("A01", "2"), QString("nalobook-A01-2.txt"));
        const BookletFile back = readBookletFile(bookletFileBytes(file));
        QCOMPARE(back.booklets, file.booklets);
        QCOMPARE(back.blanks, file.blanks);
    }

    // The whole way: imported, given to a stall, its file written, the stall takes it once.
    void givenBookletsReachTheStall()
    {
        test::TestStore stall;
        test::TestStore office(true);
        // Two stores exist at once and only one folder can be current, so the paths are spelled
        // out from here on.
        Connection merge(office.path(kMergeFile));
        // 150 numbers make three booklets, from 12345600, 12345650 and 12345700. Stall 2 gets the
        // first two, stall 3 the last, and nothing is left for stall 4.
        importAllocationBytes(merge, allocationCsv("116/01 ~ 116/02", "AB", "12345600", "12345749"), "a.csv", kBan);
        const GivenBooklets given = giveBooklets(merge, kBan, "A01", "2", 2, "11602", office.path("out"));
        QCOMPARE(given.booklets.size(), 2);
        QCOMPARE(given.file, office.path("out/nalobook-A01-2.txt"));
        // Never a booklet twice: the next stall gets the third.
        QCOMPARE(giveBooklets(merge, kBan, "A01", "3", 1, "11602", office.path("out")).booklets.first().from, 12345700);
        QVERIFY_THROWS_EXCEPTION(NaloError, giveBooklets(merge, kBan, "A01", "4", 1, "11602", office.path("out")));

        // Stands for carrying the file to the stall. The stall looks for it under the name made
        // from its own store and stall codes.
        QFile::copy(given.file, stall.path("nalobook-A01-2.txt"));
        Connection store(stall.path(kStoreFile));
        const std::optional<BookletTake> take = takeWaitingBookletFile(store, stall.profile(), stall.path(""));
        QVERIFY(take);
        QCOMPARE(take->taken.size(), 2);
        // A file that has been taken is renamed, so the next look for a waiting file does not find
        // it again.
        QVERIFY(QFile::exists(stall.path("nalobook-A01-2.bak")));
        QCOMPARE(peekNumber(store, "11602"), std::optional<QString>("AB12345600"));
        // Two booklets of 50. Peeking just before did not use up a number, or this would be 99.
        QCOMPARE(numbersLeft(store, "11602"), 100);
        // The same file again (the head office writes it whole each time) adds nothing.
        const BookletTake again = takeBookletFile(store, stall.profile(), stall.path("nalobook-A01-2.bak"));
        // Given by path this time, past the renaming, so the booklets themselves have to be
        // recognised.
        QCOMPARE(again.taken.size(), 0);
        QCOMPARE(again.alreadyHad, 2);
    }

    void theStallRefusesWhatIsNotItsOwn_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        const QList<BookletLine> good{{"11602", "AB", 12345600, 12345649}};
        QByteArray edited = bookletFileBytes(fileFor(good));
        // The last number is raised by 50 and the SHA256 line is left alone, so the two no longer
        // agree.
        edited.replace("12345649", "12345699");
        QTest::newRow("edited by hand") << edited << "檢查碼不符";
        // 60 bytes end inside the BOOKLET line, so there is no checksum line at all.
        QTest::newRow("cut short") << bookletFileBytes(fileFor(good)).left(60) << "檢查碼";
        // From this row on the bytes come from bookletFileBytes with a matching checksum, so the
        // refusal has to come from what the file says.
        QTest::newRow("another company") << bookletFileBytes(fileFor(good, "04595257")) << "統一編號 04595257";
        QTest::newRow("another stall") << bookletFileBytes(fileFor(good, kBan, "3")) << "攤位 3";
        // The test date lies in 11602, so the period 11512 is over.
        QTest::newRow("a past period") << bookletFileBytes(fileFor({{"11512", "EF", 0, 49}})) << "已經結束";
        // The stall is given CD 00000000 to 00000099 in period 11512 before the file is tried, so
        // these numbers clash across periods.
        QTest::newRow("a number it had in an earlier period")
            << bookletFileBytes(fileFor({{"11602", "CD", 50, 99}})) << "曾經有過";
        QTest::newRow("two booklets of the file overlapping")
            << bookletFileBytes(fileFor({{"11602", "AB", 12345600, 12345649}, {"11602", "AB", 12345600, 12345699}}))
            << "重疊";
        QTest::newRow("not whole booklets")
            << bookletFileBytes(fileFor({{"11602", "AB", 12345610, 12345649}})) << "整本";
    }
    void theStallRefusesWhatIsNotItsOwn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        test::TestStore stall;
        addRange(stall.db(), "11512", "CD", "00000000", "00000099");
        try {
            takeBookletBytes(stall.db(), stall.profile(), bytes, "nalobook-A01-2.txt");
            QFAIL("taken");
        } catch (const NaloError &e) {
            QVERIFY2(e.detail().contains(problem), qPrintable(e.detail()));
        }
        // Only the range added above remains: a refused file brings in nothing.
        QCOMPARE(ranges(stall.db()).size(), 1);
    }

    // A booklet reported blank by the head office is closed at the stall.
    void blankRangesAreClosed()
    {
        test::TestStore stall;
        addRange(stall.db(), "11602", "AB", "12345600", "12345649");
        // Uses 12345600, so the blank range begins one number later and exactly covers the 49 that
        // are left.
        QVERIFY(takeNumber(stall.db(), "11602"));
        BookletFile file = fileFor({});
        file.blanks << BookletLine{"11602", "AB", 12345601, 12345649};
        // Counts ranges and not numbers: one line closes 49 numbers and gives 1.
        QCOMPARE(takeBookletBytes(stall.db(), stall.profile(), bookletFileBytes(file), "f").blanked, 1);
        QCOMPARE(numbersLeft(stall.db(), "11602"), 0);
    }

    // A stall without its closing file still holds its booklets open: named, and left out with
    // --without-missing, while the others' blanks are reported.
    void openStallsAreNamedAndLeftOut()
    {
        test::TestStore office(true);
        Connection merge(office.path(kMergeFile));
        today::set(QDate(2026, 11, 5));
        // 200 numbers make four booklets. Those from 0 and 50 go to stalls 2 and 3, and those from
        // 100 and 150 stay free at the head office.
        importAllocationBytes(merge, allocationCsv("115/11 ~ 115/12", "AB", "00000000", "00000199"), "a.csv", kBan);
        giveBooklets(merge, kBan, "A01", "2", 1, "11512", QString());
        giveBooklets(merge, kBan, "A01", "3", 1, "11512", QString());
        // Stall 2 has used 0 to 9 of its booklet, so 10 to 49 are blank. The row in 攤位回報 then
        // marks that stall as closed, and leaves stall 3 as the one still open.
        merge.execute("UPDATE 發票本 SET 狀態 = ?, 下一號 = 10 WHERE 起號 = 0", {booklet::InUse});
        merge.execute("INSERT INTO 攤位回報 VALUES ('A01', '2', '20270101')");
        QDir().mkpath(office.path("tk/UpCast"));
        // Moves past the end of December, so that period 11512 is over and can be reported.
        today::set(QDate(2027, 1, 2));
        try {
            reportBlanks(merge, kBan, "11512", {}, office.path("tk"), QString());
            QFAIL("reported");
        } catch (const NaloError &e) {
            QVERIFY2(e.detail().contains("A01-3") && !e.detail().contains("A01-2"), qPrintable(e.detail()));
        }
        const CenterBlankResult result =
            reportBlanks(merge, kBan, "11512", {true, false}, office.path("tk"), QString());
        QCOMPARE(result.missingStalls, QStringList{"A01-3"});
        QCOMPARE(result.messages.size(), 1);
        // The two free booklets are joined into one range, 100 to 199. Numbers 50 to 99 belong to
        // the open stall and appear in neither range.
        QCOMPARE(result.messages[0].ranges.size(), 2);
        QCOMPARE(result.messages[0].ranges[0].begin + "-" + result.messages[0].ranges[0].end,
                 QString("00000010-00000049"));
        QCOMPARE(result.messages[0].ranges[1].begin + "-" + result.messages[0].ranges[1].end,
                 QString("00000100-00000199"));
        // The booklet left out keeps its state, so it can still be reported once the stall has
        // closed.
        QCOMPARE(merge.value("SELECT 狀態 FROM 發票本 WHERE 起號 = 50").toString(), booklet::Given);
    }

    // A run cut short after its file and before its record (the file of an earlier ledger left behind):
    // the rerun reports without --replace, leaving one file per track; a real second report is refused.
    void aRunCutShortIsFinishedByTheNext()
    {
        test::TestStore office(true);
        Connection merge(office.path(kMergeFile));
        today::set(QDate(2026, 11, 5));
        importAllocationBytes(merge, allocationCsv("115/11 ~ 115/12", "AB", "00000000", "00000099"), "a.csv", kBan);
        const QString src = blankSourceFolder(office.path("tk"));
        QVERIFY(QDir().mkpath(src));
        // Same period and track as this run but another first number, so writing the new file does
        // not overwrite it; it has to be removed.
        const QString stale = src + "/E0402_11512AB_00000005.xml";
        const QString other = src + "/E0402_11512CD_00000000.xml"; // a track this run does not report
        for (const QString &path : {stale, other}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("<x/>") == 4);
        }
        today::set(QDate(2027, 1, 2));
        const CenterBlankResult result = reportBlanks(merge, kBan, "11512", {}, office.path("tk"), QString());
        QCOMPARE(QDir(src).entryList(QDir::Files),
                 (QStringList{"E0402_11512AB_00000000.xml", "E0402_11512CD_00000000.xml"}));
        QCOMPARE(result.written, QStringList{src + "/E0402_11512AB_00000000.xml"});
        // The 100 numbers are two booklets, both now marked, with a single report on record for
        // the track.
        QCOMPARE(merge.value("SELECT count(*) FROM 發票本 WHERE 狀態 = ?", {booklet::Blank}).toInt(), 2);
        QCOMPARE(merge.value("SELECT count(*) FROM 空白申報").toInt(), 1);
        // It is the record that makes this a second report. The leftover file alone did not stop
        // the run before it.
        QVERIFY_THROWS_EXCEPTION(NaloError, reportBlanks(merge, kBan, "11512", {}, office.path("tk"), QString()));
    }

    // What each stall used last period plus the margin, at least one, less what it has.
    void thePlanFollowsLastPeriodsUse()
    {
        test::TestStore office(true);
        Connection merge(office.path(kMergeFile));
        importAllocationBytes(merge, allocationCsv("116/01 ~ 116/02", "AB", "00000000", "00000499"), "a.csv", kBan);
        importAllocationBytes(merge, allocationCsv("115/11 ~ 115/12", "CD", "00000000", "00000499"), "b.csv", kBan);
        // Booklets 0, 50 and 100 of last period go to stall 2, with the next number past the last
        // one, which means used to the end. Stall 3 gets one booklet and uses nothing of it.
        merge.execute(
            "UPDATE 發票本 SET 狀態 = ?, 門市 = 'A01', 攤位 = '2', 下一號 = 迄號 + 1 WHERE 字軌 = 'CD' AND 起號 < 150",
            {booklet::UsedUp});
        merge.execute("UPDATE 發票本 SET 狀態 = ?, 門市 = 'A01', 攤位 = '3' WHERE 字軌 = 'CD' AND 起號 = 400",
                      {booklet::Given});
        // Gives stall 2 one booklet of the new period, which the plan must take off.
        giveBooklets(merge, kBan, "A01", "2", 1, "11602", QString());
        const QList<StallPlan> plan = planBooklets(merge, "11602", 1);
        QCOMPARE(plan.size(), 2);
        QCOMPARE(plan[0].stall, QString("2"));
        QCOMPARE(plan[0].used, 3);
        QCOMPARE(plan[0].held, 1);
        QCOMPARE(plan[0].proposed, 3); // 3 used + 1 margin - 1 held
        // Stall 3 is in the plan although it used nothing, because it held a booklet last period.
        QCOMPARE(plan[1].used, 0);
        QCOMPARE(plan[1].proposed, 1); // at least one
    }

    // Typing numbers needs a second person's name, which doctor lists with the range.
    void typedNumbersNeedASecondPerson()
    {
        test::TestStore stall;
        const test::Run bare =
            test::naloctl(stall.path(""), {"einvoice", "numbers", "add", "11602", "AB", "12345600", "12345649"});
        // Refused as a wrong command line, before anything is written: the stall still has no
        // ranges.
        QCOMPARE(bare.code, 2);
        QVERIFY(bare.err.contains("--confirmed-by"));
        QVERIFY(ranges(stall.db()).isEmpty());
        // The last argument is the date for the child process; today::set reaches only this one.
        const test::Run confirmed = test::naloctl(
            stall.path(""),
            {"einvoice", "numbers", "add", "11602", "AB", "12345600", "12345649", "--confirmed-by", "陳會計"},
            "2027-01-05");
        QCOMPARE(confirmed.code, 0);
        const test::Run doctor = test::naloctl(stall.path(""), {"doctor"}, "2027-01-05");
        QVERIFY2(doctor.out.contains("手動登錄的號碼") && doctor.out.contains("確認人 陳會計"), qPrintable(doctor.out));
    }

    // An empty "problem" means the check must find nothing. The other rows each change one value
    // of the good one: the last sale a day after the test date, numbers only for the past period,
    // or an invoice already issued under the range's first number.
    void theStartUpCheckSaysWhatIsWrong_data()
    {
        QTest::addColumn<QString>("lastSale");
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("issuedAhead");
        QTest::addColumn<QString>("problem");
        QTest::newRow("all well") << "2027/01/04"
                                  << "11602" << false << "";
        QTest::newRow("clock behind the last sale") << "2027/01/06"
                                                    << "11602" << false << "時鐘";
        QTest::newRow("no numbers this period") << "2027/01/04"
                                                << "11512" << false << "沒有可用的字軌號碼";
        QTest::newRow("next number issued already") << "2027/01/04"
                                                    << "11602" << true << "號碼會重複";
    }
    void theStartUpCheckSaysWhatIsWrong()
    {
        QFETCH(QString, lastSale);
        QFETCH(QString, period);
        QFETCH(bool, issuedAhead);
        QFETCH(QString, problem);
        test::TestStore stall;
        stall.insertSale({{"交易日期", lastSale}});
        addRange(stall.db(), period, "AB", "12345600", "12345649");
        // AB12345600 is the number the stall would give out next, so this row stands for an
        // invoice that already carries it.
        if (issuedAhead)
            stall.exec(
                "INSERT INTO 電子發票 (發票號碼, 期別, 隨機碼, 開立日期, 開立時間, 賣方統一編號, 賣方名稱, 買方統一編號, "
                "載具類別, 載具號碼, 愛心碼, 列印註記, 銷售額, 稅額, 總計) VALUES ('AB12345600', '11602', '1234', "
                "'2027/01/04', '10:00:00', '12345675', 'x', '', '', '', '', 'Y', 100, 5, 105)");
        // The check returns a list, so the texts are joined and searched for the expected one;
        // other problems may stand beside it.
        const QStringList problems = numbersSelfCheck(stall.db(), stall.profile());
        if (problem.isEmpty())
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        else
            QVERIFY2(problems.join('\n').contains(problem), qPrintable(problems.join('\n')));
    }
};

QTEST_GUILESS_MAIN(tst_Booklets)
#include "tst_Booklets.moc"
