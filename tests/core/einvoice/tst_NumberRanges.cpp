/*
 * Puts e-invoice numbers through their whole life against a test store: a range is recorded, its
 * numbers are taken, invoices are issued with them and read back. addRange is the way in, and it
 * either records a range or throws NaloError, which the tests match by a part of its text. Numbers
 * are then taken inside inTransaction, directly by takeNumber or through issueInvoice, so a number
 * and what is stored with it stand or fall together. Reading back joins what the issue stored with
 * the rows of 銷售主檔 that carry the invoice's number. Each test function builds its own store, so no
 * numbers carry over between tests.
 */
#include "TestStore.h"
#include "data/Schema.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/Issue.h"
#include "einvoice/IssuedInvoice.h"
#include "einvoice/NumberRanges.h"
#include "setup/StoreProfile.h"
#include "shared/NaloError.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::einvoice;

// Periods are written as the ROC year and the even month that closes them: 11512 is 115年11-12月,
// November and December 2026, so the dates given to issueInvoice must fall in a period whose range
// the test has recorded.
class tst_NumberRanges : public QObject {
    Q_OBJECT

private slots:
    // Each row is tried against a store that already holds 11512 AB 12345600 to 12345649, one
    // booklet of 50. Where a row breaks one rule it keeps to the others as far as it can, so that
    // the expected text shows which check refused it.
    void rangesAreRecordedAndRefused_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("problem"); // a part of the refusal, empty when recorded
        // Starts at the number right after the recorded booklet's last, 12345649, so touching
        // ranges do not count as overlapping.
        QTest::newRow("another booklet") << "11512"
                                         << "AB"
                                         << "12345650"
                                         << "12345699"
                                         << "";
        // Numbers are unique per track, so the very same digits under CD are free.
        QTest::newRow("other track, same numbers") << "11512"
                                                   << "CD"
                                                   << "12345600"
                                                   << "12345649"
                                                   << "";
        QTest::newRow("years later, next booklet") << "11802"
                                                   << "AB"
                                                   << "12345650"
                                                   << "12345699"
                                                   << "";
        // A track comes back in later years: its numbers never do.
        QTest::newRow("next period, same numbers") << "11602"
                                                   << "AB"
                                                   << "12345600"
                                                   << "12345649"
                                                   << "重疊";
        // Two whole booklets, the second of which is the recorded one. The period is earlier than
        // the recorded range's, and the text expected is the recorded range's period, so the
        // refusal tells the user which range is in the way.
        QTest::newRow("earlier period, overlapping") << "11410"
                                                     << "AB"
                                                     << "12345550"
                                                     << "12345649"
                                                     << "115年11-12月";
        // 100 numbers make two whole booklets, so the size is in order and only the first half,
        // already recorded, is refused.
        QTest::newRow("overlap") << "11512"
                                 << "AB"
                                 << "12345600"
                                 << "12345699"
                                 << "重疊";
        // These ten numbers also lie within the recorded range, but the expected text is the one
        // about whole booklets, not the one about overlap.
        QTest::newRow("inside") << "11512"
                                << "AB"
                                << "12345610"
                                << "12345619"
                                << "整本";
        // A period is named by its second month, so 11511 names none, although November belongs to
        // 11512.
        QTest::newRow("odd month") << "11511"
                                   << "AB"
                                   << "00000000"
                                   << "00000049"
                                   << "期別";
        QTest::newRow("track lower case") << "11512"
                                          << "ab"
                                          << "00000000"
                                          << "00000049"
                                          << "字軌";
        // Only the first number is short. Leading zeros are part of a number and must be typed out
        // to eight digits.
        QTest::newRow("seven digits") << "11512"
                                      << "AB"
                                      << "0000000"
                                      << "00000049"
                                      << "八碼";
        QTest::newRow("reversed") << "11512"
                                  << "AB"
                                  << "00000049"
                                  << "00000000"
                                  << "大於";
        // 0 to 24 is 25 numbers, half of the 50 that a booklet holds.
        QTest::newRow("half a booklet") << "11512"
                                        << "AB"
                                        << "00000000"
                                        << "00000024"
                                        << "整本";
    }
    // An empty problem means the range must be recorded next to the first one; otherwise the
    // refusal must contain the problem's text and leave the table as it was.
    void rangesAreRecordedAndRefused()
    {
        QFETCH(QString, period);
        QFETCH(QString, track);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, problem);
        test::TestStore store;
        addRange(store.db(), "11512", "AB", "12345600", "12345649");
        if (problem.isEmpty()) {
            addRange(store.db(), period, track, from, to);
            QCOMPARE(ranges(store.db()).size(), 2);
            return;
        }
        try {
            addRange(store.db(), period, track, from, to);
            // QFAIL returns from the test function, so a range wrongly accepted is reported here
            // and does not reach the checks below.
            QFAIL("recorded");
        } catch (const NaloError &e) {
            QVERIFY2(e.detail().contains(problem), qPrintable(e.detail()));
        }
        // Only the first range is there: a refused one leaves no row behind.
        QCOMPARE(ranges(store.db()).size(), 1);
    }

    // The check for reuse has to look at the issued invoices too, not just at the recorded ranges.
    // The one invoice here takes the range's first number, AB12345600, and its row in 電子發票
    // outlives the deleted range.
    void aNumberIssuedOnceIsNeverGivenAgain()
    {
        // Its range is no longer recorded (a store put back together), the invoice still is.
        test::TestStore store;
        Connection &c = store.db();
        addRange(c, "11602", "AB", "12345600", "12345649");
        c.inTransaction([&] { issueInvoice(c, {Buyer{}, "12345675", "店", QDate(2027, 2, 1), QTime(10, 0), 100}); });
        store.exec("DELETE FROM 電子發票字軌");
        try {
            addRange(c, "11604", "AB", "12345600", "12345649");
            QFAIL("recorded");
        } catch (const NaloError &e) {
            QVERIFY2(e.detail().contains("AB12345600 已在 2027/02/01 開立過"), qPrintable(e.detail()));
        }
        // The next booklet holds no issued number, so the earlier invoice does not block the whole
        // track.
        addRange(c, "11604", "AB", "12345650", "12345699");
    }

    // What the invoices' seller needs of the profile, each missing piece named.
    void theProfileMustHoldWhatTheSellerNeeds_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("named");
        QTest::newRow("no address") << "門市地址"
                                    << ""
                                    << "沒有地址";
        QTest::newRow("blank address") << "門市地址"
                                       << "   "
                                       << "沒有地址";
        // The refusal gives the length it found, 101 characters, so the user can see how much to
        // cut.
        QTest::newRow("address too long") << "門市地址" << QString(101, QChar(u'路')) << "地址有 101 個字";
        QTest::newRow("no name") << "店別"
                                 << ""
                                 << "沒有門市名稱";
        QTest::newRow("phone too long") << "門市電話" << QString(27, QChar(u'1')) << "電話有 27 個字";
        QTest::newRow("no tax number") << "統一編號"
                                       << ""
                                       << "沒有統一編號";
        // Eight digits, so the form is right and only the checksum fails; 12345675, used elsewhere
        // in these tests, passes it.
        QTest::newRow("check digit") << "統一編號"
                                     << "12345678"
                                     << "檢查碼不符";
    }
    void theProfileMustHoldWhatTheSellerNeeds()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, named);
        test::TestStore store;
        // A column name cannot be bound as a parameter, so it is put into the SQL text; the value
        // is bound as usual.
        store.exec(QString("UPDATE 門市資料表 SET %1 = ?").arg(column), {value});
        try {
            addRange(store.db(), "11512", "AB", "00000000", "00000049");
            QFAIL("recorded");
        } catch (const NaloError &e) {
            // Besides naming the missing piece, the refusal must point to the naloctl command that
            // mends the profile.
            QVERIFY2(e.detail().contains(named) && e.detail().contains("naloctl profile"), qPrintable(e.detail()));
        }
        QVERIFY(!anyRange(store.db()));
    }

    // The tax number is guarded from both sides: no range is recorded while it fails its check
    // digit, and once one is recorded the profile refuses to be saved with such a number.
    void aStoreWhoseTaxNumberFailsItsCheckDigitIssuesNone()
    {
        test::TestStore store;
        store.exec("UPDATE 門市資料表 SET 統一編號 = '12345678'");
        QVERIFY_THROWS_EXCEPTION(NaloError, addRange(store.db(), "11512", "AB", "00000000", "00000049"));
        QVERIFY(!anyRange(store.db()));
        // Once a range is recorded, the profile keeps a tax number that passes.
        store.exec("UPDATE 門市資料表 SET 統一編號 = '12345675'");
        addRange(store.db(), "11512", "AB", "00000000", "00000049");
        setup::ProfileTexts texts = setup::loadProfile(store.db());
        texts[setup::TaxNumber] = "12345678";
        const setup::ProfileSave save = setup::saveProfile(store.db(), texts, setup::AmountText::Exact);
        QVERIFY(save.problem);
        QCOMPARE(save.problem->field, int(setup::TaxNumber));
        // The refused save must not have reached the store, so the number read back is still the
        // old one.
        QCOMPARE(setup::loadProfile(store.db())[setup::TaxNumber], QString("12345675"));
        // Another number that passes the check digit is accepted: a recorded range does not freeze
        // the tax number, it only keeps it valid.
        texts[setup::TaxNumber] = "04595257";
        QVERIFY(!setup::saveProfile(store.db(), texts, setup::AmountText::Exact).problem);
    }

    // A store may lack both e-invoice tables. Asking about ranges or the next number must then
    // answer "none" instead of failing on the missing table, and addRange creates the tables.
    void anOlderStoreGetsTheTablesAtItsFirstRange()
    {
        test::TestStore store;
        store.exec("DROP TABLE 電子發票");
        store.exec("DROP TABLE 電子發票字軌");
        QVERIFY(!anyRange(store.db()));
        QCOMPARE(peekNumber(store.db(), "11512"), std::nullopt);
        addRange(store.db(), "11512", "AB", "00000000", "00000049");
        QVERIFY(schema::hasEinvoiceTables(store.db()));
        QVERIFY(anyRange(store.db()));
    }

    // Ranges of a period are used in the order they were recorded, not by track or number: ZZ was
    // recorded first, so it goes before AB. The 11602 range is not counted for 11512, which leaves
    // 50 + 50 = 100.
    void numbersGoInOrderAcrossRangesAndARollbackGivesOneBack()
    {
        test::TestStore store;
        Connection &c = store.db();
        addRange(c, "11512", "ZZ", "00000050", "00000099");
        addRange(c, "11512", "AB", "00000000", "00000049");
        addRange(c, "11602", "AB", "00000100", "00000149");
        QCOMPARE(numbersLeft(c, "11512"), 100);
        QCOMPARE(peekNumber(c, "11512"), QString("ZZ00000050"));
        QStringList taken;
        c.inTransaction([&] {
            for (int i = 0; i < 50; ++i)
                taken << *takeNumber(c, "11512");
        });
        QCOMPARE(taken.first(), QString("ZZ00000050"));
        QCOMPARE(taken.last(), QString("ZZ00000099"));
        // A failure after the number was taken: the number is not used.
        QVERIFY_THROWS_EXCEPTION(NaloError, c.inTransaction([&] {
            QCOMPARE(takeNumber(c, "11512"), QString("AB00000000"));
            throw NaloError(err::Database, "disk full");
        }));
        QCOMPARE(peekNumber(c, "11512"), QString("AB00000000"));
        QCOMPARE(numbersLeft(c, "11512"), 50);
        c.inTransaction([&] {
            for (int i = 0; i < 50; ++i)
                takeNumber(c, "11512");
            // The 51st take finds 11512 used up and gives nothing, even though 11602 still has 50
            // numbers: a period never borrows from another.
            QCOMPARE(takeNumber(c, "11512"), std::nullopt);
        });
        QCOMPARE(numbersLeft(c, "11512"), 0);
        QCOMPARE(peekNumber(c, "11602"), QString("AB00000100"));
        const QList<NumberRange> all = ranges(c);
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].track, QString("ZZ"));
        QCOMPARE(all[0].used(), 50);
        QCOMPARE(all[0].left(), 0);
        QCOMPARE(all[2].period, QString("11602"));
        QCOMPARE(all[2].left(), 50);
        QVERIFY(noNumberLeftText("11512").contains("115年11-12月"));
    }

    // The warning comes at two days of the stall's own rate: its e-invoices per day it sold on, over the
    // four weeks before today; today's sales and older ones do not count; with none, the fixed mark.
    void fewLeftIsTwoDaysAtTheStallsRate()
    {
        // 100 numbers cover the 26 invoices issued below. Counting back 29 days from 30 March
        // gives 1 March, still in period 11404, so all of them come from this one range.
        test::TestStore store;
        Connection &c = store.db();
        addRange(c, "11404", "AB", "12345600", "12345699");
        const QDate today(2025, 3, 30);
        QCOMPARE(fewLeftMark(c, today), qint64(kFewLeft));
        const auto issueOn = [&](const QDate &day, int count) {
            for (int i = 0; i < count; ++i)
                c.inTransaction([&] {
                    QVERIFY(issueInvoice(c, IssueInput{Buyer{}, "12345675", "門市", day, QTime(10, 0), 100}));
                });
        };
        issueOn(today, 9);              // today: not a full day yet
        // Day -29 is just outside the window and day -28, used below, just inside it, which pins
        // down its far edge.
        issueOn(today.addDays(-29), 9); // before the four weeks
        QCOMPARE(fewLeftMark(c, today), qint64(kFewLeft));
        issueOn(today.addDays(-1), 4);
        issueOn(today.addDays(-28), 3); // 7 on 2 days: 3.5 a day, 7 for two days
        QCOMPARE(fewLeftMark(c, today), qint64(7));
        // 8 invoices on 3 days are 2.67 a day and 5.33 for two days; the mark is rounded up so
        // that the warning does not come too late.
        issueOn(today.addDays(-10), 1); // 8 on 3 days: two days are 5.33, so 6
        QCOMPARE(fewLeftMark(c, today), qint64(6));
    }

    // Issues an invoice, stores its sale rows as a checkout would and compares what is read back.
    // The two lines, 350 x 2 and 350 x 1, add up to the 1050 that was issued.
    void anIssuedInvoiceReadsBack()
    {
        test::TestStore store;
        Connection &c = store.db();
        addRange(c, "11512", "AB", "12345600", "12345649");
        // The time carries 500 milliseconds on purpose: it is read back as 13:03:09, since only
        // whole seconds are kept.
        IssueInput input{Buyer{"", "/3ABC+7A", ""}, "04595257",           "板橋門市",
                         QDate(2026, 11, 5),        QTime(13, 3, 9, 500), 1050};
        std::optional<IssuedInvoice> issued;
        c.inTransaction([&] { issued = issueInvoice(c, input); });
        for (const QVariantList &line : {QVariantList{"P1", "滑鼠", 350, 2}, QVariantList{"P2", "鍵盤", 350, 1}})
            store.insertSale({{"料號", line[0]},
                              {"商品名稱", line[1]},
                              {"價格", line[2]},
                              {"數量", line[3]},
                              {"發票號碼", issued->number},
                              {"發票種類", kKindCode},
                              {"沖銷欄", "N"}});
        // A later day's counter-row of a return carries the number but is not a line of the invoice.
        store.insertSale({{"料號", "P1"},
                          {"價格", -350},
                          {"數量", 1},
                          {"發票號碼", "AB12345600"},
                          {"發票種類", "D"},
                          {"沖銷欄", "C"}});
        const std::optional<IssuedInvoice> read = readIssuedInvoice(c, "AB12345600");
        QVERIFY(read);
        QCOMPARE(read->number, QString("AB12345600"));
        QCOMPARE(read->period, QString("11512"));
        QCOMPARE(read->randomCode, issued->randomCode);
        QCOMPARE(read->date, QDate(2026, 11, 5));
        QCOMPARE(read->time, QTime(13, 3, 9));
        QCOMPARE(read->sellerBan, QString("04595257"));
        QCOMPARE(read->sellerName, QString("板橋門市"));
        QCOMPARE(read->buyerBan, QString());
        QCOMPARE(read->carrierType, kMobileCarrier);
        QCOMPARE(read->carrierId, QString("/3ABC+7A"));
        // An invoice put on a carrier is not printed.
        QVERIFY(!read->printed);
        QCOMPARE(read->totalAmount, 1050);
        // The total includes 5% tax: 1050 / 1.05 = 1000 untaxed, which leaves 50 as tax.
        QCOMPARE(read->salesAmount, 1000);
        QCOMPARE(read->taxAmount, 50);
        // Three rows carry the number, but the counter-row with C in 沖銷欄 is left out.
        QCOMPARE(read->items.size(), 2);
        QCOMPARE(read->items[1].商品名稱, QString("鍵盤"));
        QCOMPARE(read->items[0].amount(), 700.0);
        QVERIFY(!read->voided);
        // Both ends of the date span are included, so the same day given twice still finds the
        // invoice.
        QCOMPARE(issuedNumbers(c, "2026/11/05", "2026/11/05"), QStringList{"AB12345600"});
        QCOMPARE(issuedNumbers(c, "2026/11/06", "2026/12/31"), QStringList());
        QCOMPARE(readIssuedInvoice(c, "AB12345601"), std::nullopt);

        // The voiding is read from the sale rows: turning their 沖銷欄 from N to Y is enough, with
        // nothing changed in 電子發票.
        store.exec("UPDATE 銷售主檔 SET 沖銷欄 = 'Y' WHERE 沖銷欄 = 'N'");
        QVERIFY(readIssuedInvoice(c, "AB12345600")->voided);
        countCopy(c, "AB12345600");
        QCOMPARE(readIssuedInvoice(c, "AB12345600")->copies, 1);
    }

    // Both invoices are issued in one transaction in the last minute of 11512, so they still
    // belong to that period and take consecutive numbers, 12345600 and 12345601.
    void aDonatedOrBusinessInvoice()
    {
        test::TestStore store;
        Connection &c = store.db();
        addRange(c, "11512", "AB", "12345600", "12345649");
        std::optional<IssuedInvoice> donated, business;
        c.inTransaction([&] {
            donated =
                issueInvoice(c, {Buyer{"", "", "168"}, "04595257", "店", QDate(2026, 12, 31), QTime(23, 59), 100});
            business =
                issueInvoice(c, {Buyer{"12345675", "", ""}, "04595257", "店", QDate(2026, 12, 31), QTime(23, 59), 99});
        });
        QCOMPARE(readIssuedInvoice(c, donated->number)->donationCode, QString("168"));
        QVERIFY(!readIssuedInvoice(c, donated->number)->printed);
        const IssuedInvoice b = *readIssuedInvoice(c, business->number);
        QCOMPARE(b.number, QString("AB12345601"));
        QVERIFY(b.printed && b.businessBuyer());
        QCOMPARE(b.salesAmount + b.taxAmount, 99);
        // 99 / 1.05 is 94.29, rounded to 94. The tax is the remaining 5, so that the two parts
        // always add up to the total.
        QCOMPARE(b.salesAmount, 94);
        // A number is a key of its own: the same number cannot be stored twice.
        QVERIFY_THROWS_EXCEPTION(
            NaloError,
            store.db().execute(
                "INSERT INTO 電子發票 VALUES ('AB12345601', '11512', '0000', '', '', '', '', '', '', '', '', 'Y', 0, 0, 0, 0)"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_NumberRanges)
#include "tst_NumberRanges.moc"
