// The whole route of the tax-platform messages: a stall sells e-invoices, voids one the same day and
// takes a line of another back the next day; each day's export carries its messages; the head office
// loads both days' files and the upload client's folders hold exactly the expected files, each once,
// each read by xmllint.

#include "NaloctlRun.h"
#include "TestStore.h"
#include "XmlLint.h"
#include "counter/CheckoutRun.h"
#include "counter/SaleLines.h"
#include "einvoice/Issue.h"
#include "einvoice/MigStall.h"
#include "einvoice/NumberRanges.h"
#include "platform/DeviceMap.h"
#include "shared/Today.h"
#include "transactions/EinvoiceReturn.h"

#include <QSettings>
#include <QtTest>

using namespace nalo;
using namespace nalo::einvoice;
using nalo::test::naloctl;
using nalo::test::Run;
using nalo::transactions::MessageReturn;
using nalo::transactions::takeBackWithMessage;

namespace {

// A sale of two lines through the checkout of the sales screen, with its message written after it as
// the sales screen writes it (unless told the checkout ended first); the invoice's number.
QString sell(Connection &store, const StoreInfo &profile, const Buyer &buyer, bool writeMessage = true)
{
    for (const char *name : {"鍵盤", "滑鼠"})
        counter::addLine(store, counter::makeLine("P1", QString::fromUtf8(name), "1", "350"));
    counter::CounterScreen screen;
    screen.kind = counter::InvoiceKind::Electronic;
    screen.orderNumber = screen.cardNumber = "";
    screen.taxNumber = buyer.ban.isNull() ? QString("") : buyer.ban;
    screen.carrier = buyer.carrier;
    screen.donation = buyer.donation;
    SaleRow row;
    const counter::SaleOutputs outputs = writeMessage ? counter::SaleOutputs::configured({}) : counter::SaleOutputs{};
    const counter::CheckoutRun run = counter::runCheckout(store, screen, profile, row, 0, outputs);
    if (run.sale.outcome != counter::CheckoutOutcome::Stored)
        qFatal("checkout refused");
    if (!run.messageProblems.isEmpty())
        qFatal("message not written");
    return run.sale.einvoiceNumber;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            copyFolder(entry.filePath(), to + u'/' + entry.fileName());
        else
            QFile::copy(entry.filePath(), to + u'/' + entry.fileName());
    }
}

} // namespace

class tst_MessageRoute : public QObject {
    Q_OBJECT
private slots:
    void fromTheStallToTheUploadClient()
    {
        test::TestStore stall;
        DeviceMap::write(stall.path(DeviceMap::kFile), "lpt1.txt", "com1.txt", "com2.txt", "usb", "conversion");
        const DeviceMap map = DeviceMap::load(stall.path(DeviceMap::kFile));
        const StallMessages where = StallMessages::of(map);
        const StoreInfo profile = stall.profile();
        Connection &store = stall.db();
        addRange(store, "11404", "AB", "12345650", "12345699");

        // Day one: four sales (a consumer, a carrier, a business buyer, a donation), the last voided before
        // the day is out.
        today::set(QDate(2025, 3, 5));
        QStringList sold;
        sold << sell(store, profile, {}) << sell(store, profile, {{}, "/ABC+123", {}})
             << sell(store, profile, {"24549210", {}, {}}) << sell(store, profile, {{}, {}, "8585"});
        SaleRow row;
        QCOMPARE(takeBackWithMessage(store, sold[3], {}, profile, row, where, QTime(11, 0)).kind, MigKind::F0501);
        Run exported = naloctl(stall.path(""), {"--today", "2025-03-05", "export"});
        QVERIFY2(exported.code == 0, qPrintable(exported.err));
        QVERIFY2(exported.out.contains("已帶出電子發票訊息 5 個到 " + stall.path("usb/20250305A01nalosale2.einvoice")),
                 qPrintable(exported.out));

        // Day two: the first sale's keyboard comes back, and one more sale.
        today::set(QDate(2025, 3, 6));
        qint64 keyboard = store.value("SELECT min(rowid) FROM 銷售主檔 WHERE 發票號碼 = ?", {sold[0]}).toLongLong();
        const MessageReturn allowance =
            takeBackWithMessage(store, sold[0], {keyboard}, profile, row, where, QTime(9, 0));
        QCOMPARE(allowance.kind, MigKind::G0401);
        const QString next = sell(store, profile, {}, false);
        // The checkout of this one ended before its message: the export's outbox writes it.
        exported = naloctl(stall.path(""), {"--today", "2025-03-06", "export"});
        QVERIFY2(exported.code == 0, qPrintable(exported.err));
        QCOMPARE(filesIn(stall.path("usb/20250306A01nalosale2.einvoice")),
                 (QStringList{"F0401_" + next + ".xml", "G0401_" + allowance.number + ".xml", "numbers.txt"}));

        // The head office loads both days' files with their folders.
        QTemporaryDir officeDir;
        const QString office = officeDir.path();
        QCOMPARE(naloctl(office, {"init", "--head-office", "--name", "總公司", "--store-code", "7"}).code, 0);
        QSettings(office + "/nalosale.ini", QSettings::IniFormat).setValue("folders/turnkey", "turnkey");
        QVERIFY(QDir().mkpath(office + "/turnkey/UpCast"));
        copyFolder(stall.path("usb"), office);
        const Run merged = naloctl(office, {"merge"});
        QVERIFY2(merged.code == 0, qPrintable(merged.out + merged.err));
        QVERIFY2(merged.out.contains("已交付電子發票上傳程式：F0401 5 個、F0501 1 個、G0401 1 個"),
                 qPrintable(merged.out));

        const QString upcast = office + "/turnkey/UpCast/B2SSTORAGE/";
        QStringList issued;
        for (const QString &number : sold + QStringList{next})
            issued << "F0401_" + number + ".xml";
        QCOMPARE(filesIn(upcast + "F0401/SRC"), issued);
        QCOMPARE(filesIn(upcast + "F0501/SRC"), QStringList{"F0501_" + sold[3] + ".xml"});
        QCOMPARE(filesIn(upcast + "G0401/SRC"), QStringList{"G0401_" + allowance.number + ".xml"});
        QCOMPARE(QDir(upcast).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"F0401", "F0501", "G0401"}));
        for (const QString &kind : {"F0401", "F0501", "G0401"})
            for (const QString &name : filesIn(upcast + kind + "/SRC")) {
                const QString lint = test::xmllintProblem(upcast + kind + "/SRC/" + name);
                QVERIFY2(lint.isEmpty(), qPrintable(lint));
            }

        // The upload client takes them; day one's files carried in again bring nothing new.
        for (const QString &kind : {"F0401", "F0501", "G0401"})
            QVERIFY(QDir(upcast + kind + "/SRC").removeRecursively());
        copyFolder(stall.path("usb"), office);
        const Run again = naloctl(office, {"merge"});
        QVERIFY2(again.code == 0 && again.out.contains("7 個訊息以前已交付，不再交付"), qPrintable(again.out));
        for (const QString &kind : {"F0401", "F0501", "G0401"})
            QCOMPARE(filesIn(upcast + kind + "/SRC"), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_MessageRoute)
#include "tst_MessageRoute.moc"
