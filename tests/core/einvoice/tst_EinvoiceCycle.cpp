// The company's whole e-invoice cycle on real files: the platform's CSV imported at the head office,
// booklets given to three stalls, each stall takes its file, sells through the real checkout and
// exports; the head office loads, hands over, reads the answers the test writes in the platform's and
// the upload client's forms, resends a refused invoice once, reconciles each number, and after the
// period reports exactly the blank numbers in one E0402 per track.

#include "EinvoiceSale.h"
#include "NaloctlRun.h"
#include "TestStore.h"
#include "XmlLint.h"
#include "counter/CheckoutRun.h"
#include "counter/SaleLines.h"
#include "einvoice/NumberRanges.h"
#include "einvoice/StallBooklets.h"
#include "platform/DeviceMap.h"
#include "shared/Today.h"

#include <QSettings>
#include <QtTest>

using namespace nalo;
using namespace nalo::einvoice;
using nalo::test::naloctl;
using nalo::test::Run;

namespace {

// Everything below from (files and folders) into to, as the day's stick brings it.
void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            copyFolder(entry.filePath(), to + u'/' + entry.fileName());
        else {
            QFile::remove(to + u'/' + entry.fileName());
            QFile::copy(entry.filePath(), to + u'/' + entry.fileName());
        }
    }
}

struct Stall {
    std::unique_ptr<test::TestStore> store;
    StoreInfo profile;
};

} // namespace

class tst_EinvoiceCycle : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { today::set(QDate()); }

    void theWholeCycle()
    {
        // The head office: its own profile's 統一編號 is the company's.
        QTemporaryDir officeDir;
        const QString office = officeDir.path();
        QCOMPARE(naloctl(office,
                         {"init", "--head-office", "--name", "總公司", "--store-code", "7", "--tax-number", "12345675"})
                     .code,
                 0);
        QSettings ini(office + "/nalosale.ini", QSettings::IniFormat);
        ini.setValue("folders/turnkey", "turnkey");
        ini.setValue("folders/turnkey-download", "download");
        ini.setValue("folders/booklets", "outgoing");
        ini.sync();
        QVERIFY(QDir().mkpath(office + "/turnkey/UpCast"));
        test::writeTestFile(office + "/invnoapply.csv",
                            QByteArray("\xEF\xBB\xBF")
                                + QString("營業人統編,發票類別代號,發票類別,發票期別,發票字軌名稱,發票起號,發票迄號\r\n"
                                          "12345675,7,一般稅額計算,116/01 ~ 116/02,AB,00000000,00000499\r\n")
                                      .toUtf8());
        const QByteArray day1 = "2027-01-05";
        Run run = naloctl(office, {"einvoice", "allocation", "import", "invnoapply.csv"}, day1);
        QVERIFY2(run.code == 0 && run.out.contains("10 本"), qPrintable(run.out + run.err));
        for (const auto &[stall, count] : {std::pair{"2", "2"}, {"3", "1"}, {"4", "1"}}) {
            run = naloctl(office,
                          {"einvoice", "booklets", "give", "--store", "A01", "--stall", stall, "--count", count}, day1);
            QVERIFY2(run.code == 0, qPrintable(run.err));
        }

        // Each stall finds its booklet file where pnmaster.txt arrives and takes it at start.
        today::set(QDate(2027, 1, 5));
        std::vector<Stall> stalls;
        for (const QString code : {"2", "3", "4"}) {
            Stall s{std::make_unique<test::TestStore>(), test::TestStore::sampleProfile()};
            s.store->exec("UPDATE 門市資料表 SET 攤位代號 = ?", {code});
            s.profile.攤位代號 = code;
            DeviceMap::write(s.store->path(DeviceMap::kFile), "lpt1.txt", "com1.txt", "com2.txt", "usb", "conversion");
            QVERIFY(QFile::copy(office + "/outgoing/nalobook-A01-" + code + ".txt",
                                s.store->path("nalobook-A01-" + code + ".txt")));
            QVERIFY(takeWaitingBookletFile(s.store->db(), s.profile, s.store->path("")));
            stalls.push_back(std::move(s));
        }
        QCOMPARE(peekNumber(stalls[1].store->db(), "11602"), std::optional<QString>("AB00000100"));

        // Day one: stall 2 sells three, stall 3 one, stall 4 none; each exports.
        QStringList sold;
        for (int i = 0; i < 3; ++i) {
            test::InFolder in(stalls[0].store->path(""));
            sold << test::sellOneEinvoice(stalls[0].store->db(), stalls[0].profile);
        }
        {
            test::InFolder in(stalls[1].store->path(""));
            sold << test::sellOneEinvoice(stalls[1].store->db(), stalls[1].profile);
        }
        QCOMPARE(sold, (QStringList{"AB00000000", "AB00000001", "AB00000002", "AB00000100"}));
        for (Stall &s : stalls) {
            QCOMPARE(naloctl(s.store->path(""), {"export"}, day1).code, 0);
            copyFolder(s.store->path("usb"), office);
        }
        run = naloctl(office, {"merge"}, day1);
        QVERIFY2(run.code == 0 && run.out.contains("F0401 4 個"), qPrintable(run.out + run.err));

        // The upload client refused the first (ERR keeps our name); the platform's daily summary took the others.
        const QString f0401 = office + "/turnkey/UpCast/B2SSTORAGE/F0401/";
        test::writeTestFile(f0401 + "ERR/20270105/10-11/F0401_AB00000000.xml", [&] {
            QFile f(f0401 + "SRC/F0401_AB00000000.xml");
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }());
        for (const QString &number : sold)
            QFile::remove(f0401 + "SRC/F0401_" + number + ".xml"); // Turnkey took them
        QString good;
        for (const QString &number : sold.mid(1))
            good += "<Invoice><ReferenceNumber>" + number
                    + "</ReferenceNumber><InvoiceDate>20270105</InvoiceDate></Invoice>";
        test::writeTestFile(
            office + "/download/BAK/SummaryResult/20270106/01/x.SummaryResult",
            ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SummaryResult xmlns=\"urn:GEINV:SummaryResult:4.1\"><DetailList>"
             "<Message><Info><Id>4.1-F0401-20270105-1</Id><MessageType>F0401</MessageType></Info><ResultType>"
             "<Total>3</Total><Good><Count>3</Count><Invoices>"
             + good
             + "</Invoices></Good><Failed><Count>0</Count></Failed></ResultType></Message></DetailList></SummaryResult>")
                .toUtf8());
        run = naloctl(office, {"einvoice", "status"}, "2027-01-06");
        QVERIFY2(run.out.contains("AB00000000") && run.out.count("平台接受") == 3 && run.out.count("上傳程式退回") == 1,
                 qPrintable(run.out));
        run = naloctl(office, {"einvoice", "resend", "AB00000000"}, "2027-01-06");
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(QFile::exists(f0401 + "SRC/F0401_AB00000000.xml"));
        QCOMPARE(naloctl(office, {"einvoice", "resend", "AB00000000"}, "2027-01-06").code, 1);

        // Each number's fate, per day and stall: the files' e-invoices and amounts against the messages.
        run = naloctl(office, {"einvoice", "reconcile", "--from", "2027-01-05", "--to", "2027-01-05", "--csv"},
                      "2027-01-06");
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out,
                 QString("日期,門市,攤位,門市檔張數,門市檔金額,已交付,平台接受,退回,待回覆,作廢,折讓,F0401總計\n"
                         "2027/01/05,A01,2,3,1050,3,2,0,1,0,0,1050\n"
                         "2027/01/05,A01,3,1,350,1,1,0,0,0,0,350\n"));
        QCOMPARE(run.err, QString("缺：2027/01/05 A01-2 AB00000000：平台還沒接受（已重送）\n"));

        // After the period: stalls 2 and 3 send a file dated in the next one; stall 4 not yet.
        const QByteArray closing = "2027-03-01";
        for (int i : {0, 1}) {
            QCOMPARE(naloctl(stalls[i].store->path(""), {"export"}, closing).code, 0);
            copyFolder(stalls[i].store->path("usb"), office);
        }
        QCOMPARE(naloctl(office, {"merge"}, closing).code, 0);
        run = naloctl(office, {"einvoice", "blank", "11602"}, closing);
        QVERIFY2(run.code == 1 && run.err.contains("A01-4"), qPrintable(run.err));
        QCOMPARE(QDir(office + "/turnkey/UpCast/B2PMESSAGE/E0402/SRC").entryList(QDir::Files), QStringList());
        // Doctor names the blanks' deadline on the days before it.
        run = naloctl(office, {"doctor", "--today", "2027-03-06"});
        QVERIFY2(run.out.contains("期別 116年01-02月 的空白未使用號碼還沒有申報，期限是 2027/03/10"),
                 qPrintable(run.out));
        QCOMPARE(naloctl(stalls[2].store->path(""), {"export"}, closing).code, 0);
        copyFolder(stalls[2].store->path("usb"), office);
        QCOMPARE(naloctl(office, {"merge"}, closing).code, 0);
        run = naloctl(office, {"einvoice", "blank", "11602"}, closing);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // Stall 2's tail joins its untouched booklet; stall 3's tail; stall 4's untouched booklet and the
        // booklets never given join into one.
        QVERIFY2(run.out.contains("空白號碼 AB00000003 到 AB00000099\n空白號碼 AB00000101 到 AB00000499\n"),
                 qPrintable(run.out));
        const QString e0402 = office + "/turnkey/UpCast/B2PMESSAGE/E0402/SRC/E0402_11602AB_00000003.xml";
        QCOMPARE(QDir(office + "/turnkey/UpCast/B2PMESSAGE/E0402/SRC").entryList(QDir::Files),
                 QStringList{"E0402_11602AB_00000003.xml"});
        QFile blank(e0402);
        QVERIFY(blank.open(QIODevice::ReadOnly));
        const QByteArray xml = blank.readAll();
        QCOMPARE(QString::fromUtf8(xml), QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                 "<BranchTrackBlank xmlns=\"urn:GEINV:eInvoiceMessage:E0402:4.1\">\n"
                                                 "  <Main>\n"
                                                 "    <HeadBan>12345675</HeadBan>\n"
                                                 "    <BranchBan>12345675</BranchBan>\n"
                                                 "    <InvoiceType>07</InvoiceType>\n"
                                                 "    <YearMonth>11602</YearMonth>\n"
                                                 "    <InvoiceTrack>AB</InvoiceTrack>\n"
                                                 "  </Main>\n"
                                                 "  <Details>\n"
                                                 "    <BranchTrackBlankItem>\n"
                                                 "      <InvoiceBeginNo>00000003</InvoiceBeginNo>\n"
                                                 "      <InvoiceEndNo>00000099</InvoiceEndNo>\n"
                                                 "    </BranchTrackBlankItem>\n"
                                                 "    <BranchTrackBlankItem>\n"
                                                 "      <InvoiceBeginNo>00000101</InvoiceBeginNo>\n"
                                                 "      <InvoiceEndNo>00000499</InvoiceEndNo>\n"
                                                 "    </BranchTrackBlankItem>\n"
                                                 "  </Details>\n"
                                                 "</BranchTrackBlank>\n"));
        const QString lint = test::xmllintProblem(e0402);
        QVERIFY2(lint.isEmpty(), qPrintable(lint));
        // Reported once: again only with --replace.
        QCOMPARE(naloctl(office, {"einvoice", "blank", "11602"}, closing).code, 1);
        QCOMPARE(naloctl(office, {"einvoice", "blank", "11602", "--replace"}, closing).code, 0);

        // The booklet files now carry the blank ranges: the stall closes them.
        QVERIFY(QFile::copy(office + "/outgoing/nalobook-A01-2.txt", stalls[0].store->path("nalobook-A01-2.txt")));
        const std::optional<BookletTake> closed =
            takeWaitingBookletFile(stalls[0].store->db(), stalls[0].profile, stalls[0].store->path(""));
        QVERIFY(closed);
        QCOMPARE(closed->blanked, 2);
    }
};

QTEST_GUILESS_MAIN(tst_EinvoiceCycle)
#include "tst_EinvoiceCycle.moc"
