// naloctl for the tax-platform messages: at a stall einvoice outbox and blank, and what doctor says of
// the messages; at the head office merge hands the messages that came with the store files to the
// upload client's folders, once each, and doctor watches the client's folders.

#include "NaloctlRun.h"
#include "consolidation/StoreExport.h"
#include "einvoice/MigXml.h"
#include "platform/DeviceMap.h"

#include <QSettings>
#include <QtTest>

using namespace nalo;
using namespace nalo::einvoice;
using nalo::test::naloctl;
using nalo::test::Run;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray cancelXml(const QString &number, const QString &seller = QStringLiteral("12345675"))
{
    return migXml(MigCancel{number, QDate(2025, 3, 5), kConsumerBuyer, seller, QDate(2025, 3, 5), QTime(15, 20),
                            QStringLiteral("銷貨退回")});
}

// A day file of one sale, and the messages carried with it.
void carryIn(const QString &office, const QMap<QString, QByteArray> &messages)
{
    writeFile(office + "/20250305A01nalosale2.txt",
              consolidation::exportRecord({"12345", "滑鼠", 350, 1, "", "AB00000001", "D", "M", "N", "", "",
                                           "2025/03/05", "N", "Y", 0, "N", "2"}));
    for (auto it = messages.begin(); it != messages.end(); ++it)
        writeFile(office + "/20250305A01nalosale2.einvoice/" + it.key(), it.value());
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QString doctorLine(const QString &office, const QString &subject)
{
    const Run run = naloctl(office, {"doctor"});
    for (const QString &line : run.out.split(u'\n'))
        if (line.contains(subject))
            return line;
    return QStringLiteral("(no line of %1)").arg(subject);
}

} // namespace

class tst_MessageCommands : public QObject {
    Q_OBJECT
private slots:
    void atTheStall()
    {
        QTemporaryDir dir;
        const QString store = dir.filePath("store");
        // The demo store sells four e-invoices through checkout; their messages are recorded, not written.
        QCOMPARE(naloctl(dir.path(), {"--today", "2025-03-05", "demo", store}).code, 0);

        // A store without an address cannot issue a valid F0401: the outbox names each, doctor fails.
        QCOMPARE(naloctl(store, {"profile", "--address", ""}).code, 0);
        Run run = naloctl(store, {"einvoice", "outbox"});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains("naloctl：沒有寫出 F0401 AB12345600：缺少必要的 Main/Seller/Address"),
                 qPrintable(run.err));
        QVERIFY2(run.out.contains("F0401 AB12345600     2025/03/05")
                     && run.out.contains("不合規則：缺少必要的 Main/Seller/Address")
                     && run.out.endsWith("4 個訊息還沒隨匯出檔帶出\n"),
                 qPrintable(run.out));
        QVERIFY2(doctorLine(store, "電子發票訊息")
                     .startsWith("失敗  電子發票訊息：4 個訊息不合規則，沒有寫出：F0401 AB12345600、"),
                 qPrintable(doctorLine(store, "電子發票訊息")));

        // Mended, the outbox writes them; two days late they are 注意 until the export carries them.
        QCOMPARE(naloctl(store, {"profile", "--address", "新北市板橋區文化路一段1號"}).code, 0);
        run = naloctl(store, {"einvoice", "outbox"});
        QVERIFY2(run.code == 0 && run.out.count("已重寫 ") == 4, qPrintable(run.out + run.err));
        QCOMPARE(filesIn(store + "/einvoice").size(), 4);
        QVERIFY2(doctorLine(store, "電子發票訊息")
                     .startsWith("注意  電子發票訊息：4 個訊息超過一天還沒有帶出（最早的是 2025/03/05"),
                 qPrintable(doctorLine(store, "電子發票訊息")));
        QCOMPARE(naloctl(store, {"--today", "2025-03-05", "export"}).code, 0);
        QCOMPARE(doctorLine(store, "電子發票訊息"), QStringLiteral("通過  電子發票訊息：0 個訊息等著隨匯出檔帶出"));

        // Blank numbers: the head office reports them, unless the store is its own head office; not while
        // the period runs; after it, E0402 of what is left of the demo's range.
        run = naloctl(store, {"--today", "2025-05-01", "einvoice", "blank", "11404"});
        QVERIFY2(run.code == 1 && run.err.contains("由總公司"), qPrintable(run.err));
        QSettings(store + "/nalosale.ini", QSettings::IniFormat).setValue("einvoice/own-head-office", "yes");
        run = naloctl(store, {"--today", "2025-04-30", "einvoice", "blank", "11404"});
        QVERIFY2(run.code == 1 && run.err.contains("114年03-04月 還沒有結束，到 2025/05/01 才能申報空白號碼"),
                 qPrintable(run.err));
        QCOMPARE(naloctl(store, {"einvoice", "blank", "11403"}).code, 1);
        run = naloctl(store, {"--today", "2025-05-01", "einvoice", "blank", "11404"});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains("空白號碼 AB12345604 到 AB12345699") && run.out.contains("E0402_11404AB_A012.xml"),
                 qPrintable(run.out));
        QVERIFY(QFile::exists(store + "/einvoice/E0402_11404AB_A012.xml"));
    }

    void mergeHandsOverOnce()
    {
        QTemporaryDir dir;
        const QString office = dir.filePath("office");
        QVERIFY(QDir().mkpath(office));
        QCOMPARE(naloctl(office, {"init", "--head-office", "--name", "總公司", "--store-code", "7"}).code, 0);
        // A head office that has never had a message has nothing to say about the upload client.
        QCOMPARE(doctorLine(office, "電子發票上傳程式資料夾"), QStringLiteral("(no line of 電子發票上傳程式資料夾)"));

        // Messages came, but where the upload client is has not been set, or it is a file: nothing is
        // loaded (the store file keeps its name, so its messages are not left behind), and the load says why.
        carryIn(office, {{"F0501_AB00000001.xml", cancelXml("AB00000001")}});
        Run run = naloctl(office, {"merge"});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains("沒有設定電子發票上傳程式的資料夾（folders/turnkey）")
                     && run.err.contains("這次沒有載入任何檔案"),
                 qPrintable(run.err));
        QVERIFY(QFile::exists(office + "/20250305A01nalosale2.txt"));
        {
            QSettings ini(office + "/nalosale.ini", QSettings::IniFormat);
            ini.setValue("folders/turnkey", "turnkey");
        }
        writeFile(office + "/turnkey", "not a folder");
        run = naloctl(office, {"merge"});
        QVERIFY2(run.code == 1 && run.err.contains("turnkey 沒有 UpCast"), qPrintable(run.err));
        QVERIFY(QFile::exists(office + "/20250305A01nalosale2.txt"));
        QVERIFY(QFile::remove(office + "/turnkey"));
        run = naloctl(office, {"einvoice", "handover"});
        QVERIFY2(run.code == 0 && run.out.contains("沒有等著交付的電子發票訊息"), qPrintable(run.err));

        QVERIFY(QDir().mkpath(office + "/turnkey/UpCast"));
        carryIn(office, {{"F0501_AB00000001.xml", cancelXml("AB00000001")},
                         {"F0501_AB00000002.xml", cancelXml("AB00000002", "12345678")}});
        run = naloctl(office, {"merge"});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains("已交付電子發票上傳程式：F0501 1 個"), qPrintable(run.err));
        QVERIFY2(run.err.contains("訊息不合規則，沒有交付：" + office
                                  + "/20250305A01nalosale2.einvoice/F0501_AB00000002.xml："
                                    "SellerId 「12345678」不是正確的統一編號"),
                 qPrintable(run.err));
        const QString src = office + "/turnkey/UpCast/B2SSTORAGE/F0501/SRC";
        QCOMPARE(filesIn(src), QStringList{"F0501_AB00000001.xml"});

        // The upload client took it; the same day file carried in again hands nothing over a second time.
        QVERIFY(QFile::remove(src + "/F0501_AB00000001.xml"));
        QVERIFY(QFile::remove(office + "/20250305A01nalosale2.einvoice/F0501_AB00000002.xml"));
        carryIn(office, {{"F0501_AB00000003.xml", cancelXml("AB00000003")}});
        run = naloctl(office, {"merge"});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains("已交付電子發票上傳程式：F0501 1 個\n1 個訊息以前已交付，不再交付"),
                 qPrintable(run.out));
        QCOMPARE(filesIn(src), QStringList{"F0501_AB00000003.xml"});

        QVERIFY2(doctorLine(office, "電子發票上傳程式資料夾").startsWith("通過"),
                 qPrintable(doctorLine(office, "上傳")));
        writeFile(office + "/turnkey/UpCast/B2SSTORAGE/F0401/ERR/20250306/F0401_AB00000009.xml", "x");
        QCOMPARE(doctorLine(office, "電子發票上傳程式資料夾"),
                 QStringLiteral(
                     "注意  電子發票上傳程式資料夾：上傳程式的錯誤資料夾（UpCast/*/*/ERR）有 1 個訊息：F0401 1 個 → "
                     "在上傳程式查看原因，改正後重新上傳"));
        QVERIFY(QDir(office + "/turnkey").removeRecursively());
        QVERIFY2(doctorLine(office, "電子發票上傳程式資料夾")
                     .startsWith("失敗  電子發票上傳程式資料夾：" + office + "/turnkey 沒有 UpCast"),
                 qPrintable(doctorLine(office, "上傳")));
    }
};

QTEST_GUILESS_MAIN(tst_MessageCommands)
#include "tst_MessageCommands.moc"
