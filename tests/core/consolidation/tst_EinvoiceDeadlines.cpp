// The head office's e-invoice deadlines, told on the days before they pass: the calendar's dates over a
// real booklet ledger, the stalls whose daily files are late, and the messages a real stall sold and a
// real head office handed over that the platform has not accepted in time, in doctor and the load.

#include "EinvoiceSale.h"
#include "NaloctlRun.h"
#include "TestStore.h"
#include "consolidation/EinvoiceDeadlines.h"
#include "counter/CheckoutRun.h"
#include "counter/SaleLines.h"
#include "einvoice/Allocation.h"
#include "einvoice/Booklets.h"
#include "einvoice/NumberRanges.h"
#include "einvoice/TurnkeyHandOver.h"
#include "platform/DeviceMap.h"
#include "shared/Today.h"

#include <QSettings>
#include <QtTest>

using namespace nalo;
using namespace nalo::consolidation;
using nalo::test::naloctl;
using nalo::test::Run;

namespace {

void writeFile(const QString &path, const QByteArray &bytes = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// "2025/01/10 !期別..." per deadline: its day, ! when urgent, its text.
QStringList shown(const QList<Deadline> &deadlines)
{
    QStringList lines;
    for (const Deadline &d : deadlines)
        lines << today::shortText(d.due) + (d.urgent ? " !" : " ") + d.text;
    return lines;
}

} // namespace

class tst_EinvoiceDeadlines : public QObject {
    Q_OBJECT

private slots:
    void theCalendarIsToldOnTheDaysBefore_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("expected");
        const QString blanks = "期別 113年11-12月 的空白未使用號碼還沒有申報，期限";
        const QString filing =
            "2025/01/15 是上期 113年11-12月 營業稅申報的期限；過了這天，作廢上期的發票要有稽徵機關的核准文號"
            "（F0501 的 ReturnTaxDocumentNumber）";
        const QString booklets = "2025/02/20 平台依本期 114年01-02月 取用的本數（3 本）配發下期 114年03-04月 的號碼";
        QTest::newRow("the period not ended") << QDate(2024, 12, 31) << QStringList{};
        QTest::newRow("the odd month's first")
            << QDate(2025, 1, 1) << QStringList{"2025/01/10 " + blanks + "是 2025/01/10", "2025/01/15 " + filing};
        QTest::newRow("the platform's reminder")
            << QDate(2025, 1, 7) << QStringList{"2025/01/10 !" + blanks + "是 2025/01/10", "2025/01/15 " + filing};
        QTest::newRow("blanks late") << QDate(
            2025, 1, 11) << QStringList{"2025/01/10 !" + blanks + " 2025/01/10 已經過了", "2025/01/15 " + filing};
        QTest::newRow("filed") << QDate(2025, 1, 16) << QStringList{"2025/01/10 !" + blanks + " 2025/01/10 已經過了"};
        QTest::newRow("booklet count told from the 11th")
            << QDate(2025, 2, 11)
            << QStringList{"2025/01/10 !" + blanks + " 2025/01/10 已經過了", "2025/02/20 " + booklets};
        QTest::newRow("booklet count's day")
            << QDate(2025, 2, 20)
            << QStringList{"2025/01/10 !" + blanks + " 2025/01/10 已經過了", "2025/02/20 " + booklets};
        QTest::newRow("after it") << QDate(2025, 2, 21)
                                  << QStringList{"2025/01/10 !" + blanks + " 2025/01/10 已經過了"};
    }

    void theCalendarIsToldOnTheDaysBefore()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, expected);
        test::TestStore office(true);
        Connection merge(kMergeFile);
        const QString csv = "營業人統編,發票類別代號,發票類別,發票期別,發票字軌名稱,發票起號,發票迄號\r\n"
                            "12345675,7,一般稅額計算,113/11 ~ 113/12,AB,12345600,12345649\r\n"
                            "12345675,7,一般稅額計算,114/01 ~ 114/02,CD,00000000,00000149\r\n";
        einvoice::importAllocationBytes(merge, csv.toUtf8(), "invnoapply.csv", "12345675");
        QCOMPARE(shown(headOfficeDeadlines(merge, office.path(""), today)), expected);

        // Reported blank, the last period's numbers are told no more.
        merge.execute("UPDATE 發票本 SET 狀態 = ? WHERE 期別 = '11312'", {einvoice::booklet::Blank});
        QVERIFY(shown(calendarDeadlines(merge, today)).filter("空白未使用號碼").isEmpty());
    }

    // A stall's numbers left, as the ledger follows its exports, against two days at the rate its
    // messages show: 10 invoices on the two days it sold, 5 a day.
    void aStallRunningLowIsNamed_data()
    {
        QTest::addColumn<qint64>("next");
        QTest::addColumn<QStringList>("expected");
        const QString low = "門市 A01 攤位 2 本期的號碼只剩 %1 號，不到兩天的用量（每天約 5 號）";
        QTest::newRow("two days left") << qint64(12345690) << QStringList{};
        QTest::newRow("less") << qint64(12345691) << QStringList{"2025/03/06 " + low.arg(9)};
        QTest::newRow("not a day's") << qint64(12345696) << QStringList{"2025/03/05 !" + low.arg(4)};
    }

    void aStallRunningLowIsNamed()
    {
        QFETCH(qint64, next);
        QFETCH(QStringList, expected);
        test::TestStore office(true);
        Connection merge(kMergeFile);
        einvoice::importAllocationBytes(merge,
                                        "營業人統編,發票類別代號,發票類別,發票期別,發票字軌名稱,發票起號,發票迄號\r\n"
                                        "12345675,7,一般稅額計算,114/03 ~ 114/04,AB,12345600,12345699\r\n",
                                        "invnoapply.csv", "12345675");
        today::set(QDate(2025, 3, 5)); // booklets are given for a period not ended
        einvoice::giveBooklets(merge, "12345675", "A01", "2", 2, "11404", QString());
        today::set({});
        merge.execute("UPDATE 發票本 SET 狀態 = ?, 下一號 = 迄號 + 1 WHERE 起號 = 12345600",
                      {einvoice::booklet::UsedUp});
        merge.execute("UPDATE 發票本 SET 狀態 = ?, 下一號 = ? WHERE 起號 = 12345650", {einvoice::booklet::InUse, next});
        einvoice::ensureHandOverTable(merge);
        int n = 0;
        const auto handedOver = [&](const QString &stall, const QString &day, int count) {
            for (int i = 0; i < count; ++i, ++n)
                merge.execute("INSERT INTO 電子發票交付 VALUES (?, 'F0401', ?, '', ?, ?)",
                              {QString("F0401_AB%1.xml").arg(12345600 + n), day + stall + ".einvoice",
                               QString("AB%1").arg(12345600 + n), day});
        };
        handedOver("A01nalosale2", "20250303", 4);
        handedOver("A01nalosale2", "20250304", 6);
        handedOver("B02nalosale1", "20250304", 30); // another stall's
        handedOver("A01nalosale2", "20250305", 30); // today's, not a full day yet
        QCOMPARE(shown(stallsRunningLow(merge, QDate(2025, 3, 5))), expected);
    }

    // A head office without booklets or messages does not use e-invoices: no date is told.
    void noDeadlinesWithoutEinvoices()
    {
        test::TestStore office(true);
        Connection merge(kMergeFile);
        writeFile(office.path("20250101A01nalosale2.bak"));
        QCOMPARE(shown(headOfficeDeadlines(merge, office.path(""), QDate(2025, 1, 7))), QStringList{});
    }

    // Each stall by its latest file, loaded or waiting; the day before yesterday missing is due today.
    void lateStallFilesAreNamed_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("expected");
        const QString b02 = "門市 B02 攤位 1 最後的門市檔是 2025/03/03 的，2025/03/04 起 %1 天的沒有送到；"
                            "2025/03/04 的電子發票 2025/03/06 以前要被平台接受";
        QTest::newRow("yesterday's are in") << QDate(2025, 3, 4) << QStringList{};
        QTest::newRow("one day late") << QDate(2025, 3, 5) << QStringList{"2025/03/06 " + b02.arg(1)};
        QTest::newRow("due today") << QDate(2025, 3, 6) << QStringList{"2025/03/06 !" + b02.arg(2)};
        QTest::newRow("a month silent: closed") << QDate(2025, 4, 10) << QStringList{};
    }

    void lateStallFilesAreNamed()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, expected);
        QTemporaryDir folder;
        for (const char *name : {"20250303A01nalosale2.bak", "20250305A01nalosale2.txt", "20250302B02nalosale1.bak",
                                 "20250303B02nalosale1.bak", "20250303B02nalosale1.einvoice/F0401_AB00000001.xml",
                                 "20250305nalosale.txt", "notes.txt"})
            writeFile(folder.filePath(name));
        QCOMPARE(shown(lateStallFiles(folder.path(), today)), expected);
    }

    // Messages a stall sold on the 5th: on the 6th, the end of the day after, the ones not accepted are
    // named (refused or only handed over), in doctor and in the load's report; not on the 5th.
    void unacceptedMessagesAreNamedOnTheirLastDay()
    {
        test::TestStore stall;
        DeviceMap::write(stall.path(DeviceMap::kFile), "lpt1.txt", "com1.txt", "com2.txt", "usb", "conversion");
        einvoice::addRange(stall.db(), "11404", "AB", "12345600", "12345649");
        today::set(QDate(2025, 3, 5));
        QStringList sold;
        for (int i = 0; i < 3; ++i)
            sold << test::sellOneEinvoice(stall.db(), stall.profile());
        QCOMPARE(naloctl(stall.path(""), {"--today", "2025-03-05", "export"}).code, 0);
        today::set({});

        QTemporaryDir officeDir;
        const QString office = officeDir.path();
        QCOMPARE(naloctl(office, {"init", "--head-office", "--name", "總公司", "--store-code", "7"}).code, 0);
        QSettings ini(office + "/nalosale.ini", QSettings::IniFormat);
        ini.setValue("folders/turnkey", "turnkey");
        ini.setValue("folders/turnkey-download", "download");
        ini.sync();
        QVERIFY(QDir().mkpath(office + "/turnkey/UpCast"));
        const QString carried = "20250305A01nalosale2.einvoice";
        for (const QString &name : QDir(stall.path("usb")).entryList(QDir::Files))
            QFile::copy(stall.path("usb/" + name), office + "/" + name);
        QDir().mkpath(office + "/" + carried);
        for (const QString &name : QDir(stall.path("usb/" + carried)).entryList(QDir::Files))
            QFile::copy(stall.path("usb/" + carried + "/" + name), office + "/" + carried + "/" + name);
        QCOMPARE(naloctl(office, {"--today", "2025-03-05", "merge"}).code, 0);
        // The platform took the first and failed the second; the third has no answer yet.
        writeFile(
            office + "/download/BAK/SummaryResult/20250306/01/a.SummaryResult",
            QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SummaryResult xmlns=\"urn:GEINV:SummaryResult:4.1\">"
                    "<RoutingInfo><From><PartyId>12345675</PartyId></From></RoutingInfo><DetailList><Message><Info>"
                    "<Id>4.1-F0401-20250305-101010000-x</Id><MessageType>F0401</MessageType><Service>S</Service>"
                    "<Action>B2C</Action></Info><ResultType><Total>2</Total><Good><Count>1</Count><Invoices><Invoice>"
                    "<ReferenceNumber>%1</ReferenceNumber><InvoiceDate>20250305</InvoiceDate></Invoice></Invoices>"
                    "</Good><Failed><Count>1</Count><Invoices><Invoice><ReferenceNumber>%2</ReferenceNumber>"
                    "<InvoiceDate>20250305</InvoiceDate></Invoice></Invoices></Failed></ResultType></Message>"
                    "</DetailList></SummaryResult>")
                .arg(sold[0], sold[1])
                .toUtf8());

        // The lines about messages and stalls (March also tells the filing day of the 15th).
        const auto told = [](const Run &run) {
            QStringList lines = run.out.split('\n').filter("電子發票期限：");
            lines.removeIf([](const QString &line) { return line.contains("營業稅申報"); });
            return lines;
        };
        const Run sameDay = naloctl(office, {"--today", "2025-03-05", "doctor"});
        QVERIFY2(told(sameDay).isEmpty(), qPrintable(sameDay.out));

        const Run load = naloctl(office, {"--today", "2025-03-06", "merge"});
        const QString pending =
            QString("2025/03/05 的 2 個訊息到今天結束還沒有被平台接受：F0401 %1（平台退回）、F0401 %2（已交付）")
                .arg(sold[1], sold[2]);
        QVERIFY2(load.out.contains("期限 2025/03/06：" + pending + " → 以 naloctl einvoice status --refused 看原因"),
                 qPrintable(load.out + load.err));
        const Run doctor = naloctl(office, {"--today", "2025-03-06", "doctor"});
        QCOMPARE(told(doctor), QStringList{"失敗  電子發票期限：2025/03/06 前：" + pending
                                           + " → 以 naloctl einvoice status --refused 看原因，"
                                             "改正後 naloctl einvoice resend 號碼"});
        // Two days on, the stall's file of the 6th is missing as well.
        const QStringList later = told(naloctl(office, {"--today", "2025-03-08", "doctor"}));
        QCOMPARE(later.size(), 2);
        QVERIFY2(later[0].contains("過了期限還沒有被平台接受")
                     && later[1].contains("門市 A01 攤位 2 最後的門市檔是 2025/03/05 的"),
                 qPrintable(later.join('\n')));
    }
};

QTEST_GUILESS_MAIN(tst_EinvoiceDeadlines)
#include "tst_EinvoiceDeadlines.moc"
