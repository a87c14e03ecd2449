// What became of each message: the answers of the upload client and the platform, written by the test
// in their documented forms (Turnkey cannot run here), follow the messages a real stall sold and a real
// head office handed over.

#include "EinvoiceSale.h"
#include "NaloctlRun.h"
#include "TestStore.h"
#include "counter/CheckoutRun.h"
#include "counter/SaleLines.h"
#include "einvoice/NumberRanges.h"
#include "einvoice/TurnkeyAnswers.h"
#include "platform/DeviceMap.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QSettings>
#include <QtTest>

using namespace nalo;
using namespace nalo::einvoice;
using nalo::test::naloctl;
using nalo::test::Run;

namespace {

QByteArray summary(const QString &good, const QString &failed, int total)
{
    const auto bucket = [](const QString &number) {
        return number.isEmpty() ? QString("<Count>0</Count>")
                                : QString("<Count>1</Count><Invoices><Invoice><ReferenceNumber>%1</ReferenceNumber>"
                                          "<InvoiceDate>20250305</InvoiceDate></Invoice></Invoices>")
                                      .arg(number);
    };
    return QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SummaryResult xmlns=\"urn:GEINV:SummaryResult:4.1\">"
                   "<RoutingInfo><From><PartyId>12345675</PartyId></From></RoutingInfo><DetailList><Message><Info>"
                   "<Id>4.1-F0401-20250305-101010000-x</Id><MessageType>F0401</MessageType><Service>S</Service>"
                   "<Action>B2C</Action></Info><ResultType><Total>%1</Total><Good>%2</Good><Failed>%3</Failed>"
                   "</ResultType></Message></DetailList></SummaryResult>")
        .arg(total)
        .arg(bucket(good), bucket(failed))
        .toUtf8();
}

QByteArray processResult(const QString &code, const QString &number)
{
    return QString(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcessResult xmlns=\"urn:GEINV:ProcessResult:4.1\">"
               "<MessageInfo><Id>4.1-F0401-x</Id><MessageType>F0401</MessageType><Service>S</Service>"
               "<Action>B2C</Action></MessageInfo><Result><Info><Code>%1</Code><Description>賣方統一編號與字軌不符</Description>"
               "<Parameter0>%2</Parameter0><Parameter1>20250305</Parameter1></Info></Result></ProcessResult>")
        .arg(code, number)
        .toUtf8();
}

} // namespace

class tst_TurnkeyAnswers : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { today::set(QDate()); }

    void answerFilesAreReadCarefully_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        QTest::newRow("counts do not add up") << summary("AB00000001", "", 2) << "不等於";
        QTest::newRow("a DOCTYPE") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE SummaryResult [<!ENTITY x \"y\">]>"
                                                 "<SummaryResult>&x;</SummaryResult>")
                                   << "DOCTYPE";
        QTest::newRow("another root") << QByteArray("<Invoice/>") << "ProcessResult";
        QTest::newRow("too deep") << QByteArray(QByteArray("<a>").repeated(100) + QByteArray("</a>").repeated(100))
                                  << "";
    }
    void answerFilesAreReadCarefully()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        try {
            readPlatformAnswers(bytes);
            QFAIL("read");
        } catch (const NaloError &e) {
            QVERIFY2(e.detail().contains(problem), qPrintable(e.detail()));
        }
    }

    void theStatesFollowTheAnswers()
    {
        test::TestStore stall;
        DeviceMap::write(stall.path(DeviceMap::kFile), "lpt1.txt", "com1.txt", "com2.txt", "usb", "conversion");
        addRange(stall.db(), "11404", "AB", "12345600", "12345649");
        today::set(QDate(2025, 3, 5));
        QStringList sold;
        for (int i = 0; i < 4; ++i)
            sold << test::sellOneEinvoice(stall.db(), stall.profile());
        QCOMPARE(naloctl(stall.path(""), {"--today", "2025-03-05", "export"}).code, 0);

        QTemporaryDir officeDir;
        const QString office = officeDir.path();
        QCOMPARE(naloctl(office, {"init", "--head-office", "--name", "總公司", "--store-code", "7"}).code, 0);
        QSettings ini(office + "/nalosale.ini", QSettings::IniFormat);
        ini.setValue("folders/turnkey", "turnkey");
        ini.setValue("folders/turnkey-download", "download");
        ini.sync();
        QVERIFY(QDir().mkpath(office + "/turnkey/UpCast"));
        for (const QString &name : QDir(stall.path("usb")).entryList(QDir::Files))
            QFile::copy(stall.path("usb/" + name), office + "/" + name);
        const QString carried = "20250305A01nalosale2.einvoice";
        QDir().mkpath(office + "/" + carried);
        for (const QString &name : QDir(stall.path("usb/" + carried)).entryList(QDir::Files))
            QFile::copy(stall.path("usb/" + carried + "/" + name), office + "/" + carried + "/" + name);
        QCOMPARE(naloctl(office, {"merge"}).code, 0);

        // The client refused the first (moved to ERR), the platform took the second and failed the third,
        // and answered the fourth only with "queued" (a ProcessResult naming no message).
        const QString src = office + "/turnkey/UpCast/B2SSTORAGE/F0401/SRC/";
        const QString err = office + "/turnkey/UpCast/B2SSTORAGE/F0401/ERR/20250305/10-11/";
        QDir().mkpath(err);
        QVERIFY(QFile::rename(src + "F0401_" + sold[0] + ".xml", err + "F0401_" + sold[0] + ".xml"));
        test::writeTestFile(office + "/download/BAK/SummaryResult/20250306/01/a.SummaryResult",
                            summary(sold[1], sold[2], 2));
        test::writeTestFile(office + "/download/BAK/ProcessResult/20250305/11/b.ProcessResult", processResult("", ""));

        const Run status = naloctl(office, {"einvoice", "status"});
        QCOMPARE(status.code, 0);
        const auto line = [&](const QString &number) {
            for (const QString &l : status.out.split('\n'))
                if (l.contains(number))
                    return l;
            return QString();
        };
        QVERIFY2(line(sold[0]).contains(answer::TurnkeyRefused), qPrintable(status.out));
        QVERIFY2(line(sold[1]).contains(answer::Accepted), qPrintable(status.out));
        QVERIFY2(line(sold[2]).contains(answer::PlatformRefused), qPrintable(status.out));
        QVERIFY2(line(sold[3]).contains(answer::HandedOver), qPrintable(status.out));
        QVERIFY2(line(sold[0]).contains("A01   2"), qPrintable(line(sold[0])));

        // A ProcessResult with an error code names its message.
        test::writeTestFile(office + "/download/c.ProcessResult", processResult("E1234", sold[3]));
        const Run refused = naloctl(office, {"einvoice", "status", "--refused", "--csv"});
        QCOMPARE(refused.out.count('\n'), 4); // header and three refused
        QVERIFY2(refused.out.contains(sold[3] + ",20250305,A01,2,")
                     && refused.out.contains("E1234,賣方統一編號與字軌不符"),
                 qPrintable(refused.out));

        // Resent once, after checking it again; never twice, and never one not refused.
        const Run resent = naloctl(office, {"einvoice", "resend", sold[0]});
        QVERIFY2(resent.code == 0, qPrintable(resent.err));
        QVERIFY(QFile::exists(src + "F0401_" + sold[0] + ".xml"));
        QCOMPARE(naloctl(office, {"einvoice", "resend", sold[0]}).code, 1);
        QCOMPARE(naloctl(office, {"einvoice", "resend", sold[1]}).code, 1);
        QVERIFY(naloctl(office, {"einvoice", "status"}).out.contains("已重送（重送 1 次）"));
    }
};

QTEST_GUILESS_MAIN(tst_TurnkeyAnswers)
#include "tst_TurnkeyAnswers.moc"
