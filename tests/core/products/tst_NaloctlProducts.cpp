// naloctl refresh-master and naloctl labels, run as the real program on store folders.

#include "LabelBytes.h"
#include "NaloctlRun.h"
#include "counter/PartLookup.h"
#include "data/Connection.h"
#include "platform/DeviceMap.h"
#include "shared/Big5.h"

#include <QtTest>

#include <csignal>

using namespace nalo;
using nalo::test::kLabelClosing;
using nalo::test::labelBytes;
using nalo::test::naloctl;
using nalo::test::Run;

namespace {

// Two bytes for each of the four characters, written out so that the expected labels do not depend
// on the program's own Big5 encoder.
const QByteArray kMouse = "\xb5\x4c\xbd\x75\xb7\xc6\xb9\xab"; // 無線滑鼠 in Big5

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Must stay void, since QVERIFY returns without a value when the file cannot be opened.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

int count(const QString &folder, const QString &table)
{
    Connection c(QDir(folder).filePath(kStoreFile));
    // A table name cannot be bound as an SQL parameter, so it is put into the text; pass only
    // fixed names. The connection lives just for this call and is gone before the next naloctl
    // run.
    return c.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

// A store made by naloctl init, its label ports mapped to files, with three products.
QString labelStore(const QTemporaryDir &dir)
{
    // An empty result tells the caller that init failed, so tests check it before they use the
    // store.
    if (naloctl(dir.path(), {"init", "--name", "標籤店"}).code != 0)
        return {};
    // Names each port's file in the store folder, so what is sent to COM1 or COM2 can be read back
    // from com1.txt or com2.txt.
    DeviceMap::write(dir.filePath(DeviceMap::kFile), "lpt1.txt", "com1.txt", "com2.txt", ".", ".");
    Connection c(dir.filePath(kStoreFile));
    const auto part = [&](const QString &number, const QString &name) {
        c.exec("INSERT INTO 料號主檔 VALUES (?, ?, 'V1', 'N', 1, 1, 100, 200, 'MOUSE', '2024/05/01', 'P')",
               {number.leftJustified(15), name});
    };
    part("4712345678901", "無線滑鼠");
    // The number 77777 must not be added here: the label test counts on it being unknown.
    part("12345", "HDMI 2M");
    return dir.path();
}

} // namespace

// The exit codes checked here follow one rule: 0 for work done or nothing to do, 1 for work that
// failed, was cancelled or was done only in part, and 2 for a command line that is refused.
class tst_NaloctlProducts : public QObject {
    Q_OBJECT
private slots:
    void refreshMasterLoadsTheDemoStoresFile()
    {
        QTemporaryDir base;
        const QString folder = base.filePath("demo");
        QCOMPARE(naloctl(base.path(), {"demo", folder}).code, 0);
        {
            // The braces end this connection's life before naloctl opens the same store from its
            // own process.
            Connection c(QDir(folder).filePath(kStoreFile));
            c.exec("DELETE FROM 料號主檔");
            // With a single known row in the master, the backup must hold exactly 1 row after the
            // refresh, clearly apart from the 2000 loaded ones.
            c.exec("INSERT INTO 料號主檔 (料號, 商品名稱) VALUES ('99999', '昨天的商品')");
        }
        const Run run = naloctl(folder, {"refresh-master"});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains("讀取 2000 行，載入 2000 筆，略過 0 行"), qPrintable(run.out));
        QCOMPARE(count(folder, "料號主檔"), 2000);
        QCOMPARE(count(folder, "料號副檔"), 1);
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath("pnmaster.txt")));
        QVERIFY(QFileInfo::exists(QDir(folder).filePath("pnmaster.bak")));
        {
            // The sales screen's look-up finds a loaded product by its number as typed.
            Connection c(QDir(folder).filePath(kStoreFile));
            // The highest rowid belongs to a row inserted late in the load. Its number comes back
            // padded to 15 characters and is trimmed to what a clerk would type.
            const QString number = c.scalar("SELECT 料號 FROM 料號主檔 ORDER BY rowid DESC LIMIT 1").toString();
            QCOMPARE(number.size(), 15);
            QVERIFY(counter::findPart(c, number.trimmed()));
        }

        const Run again = naloctl(folder, {"refresh-master"});
        // Finding no new file is an ordinary outcome, told on standard output with code 0, not an
        // error.
        QCOMPARE(again.code, 0);
        QVERIFY2(again.out.contains("並沒有料號新檔案可供更新"), qPrintable(again.out));

        const Run restore = naloctl(folder, {"refresh-master", "--restore"});
        QCOMPARE(restore.code, 0);
        QVERIFY2(restore.out.contains("1 筆"), qPrintable(restore.out));
        // The master falls from 2000 rows back to the one of 昨天的商品 that the refresh had put aside.
        QCOMPARE(count(folder, "料號主檔"), 1);
    }

    void aBrokenFileIsNotLoaded()
    {
        QTemporaryDir dir;
        QCOMPARE(naloctl(dir.path(), {"init"}).code, 0);
        {
            Connection c(dir.filePath(kStoreFile));
            c.exec("INSERT INTO 料號主檔 (料號, 商品名稱) VALUES ('99999', '昨天的商品')");
        }
        const QString line = QString(21, u' ') + QString("10481").leftJustified(15) + QString(20, u' ');
        const QByteArray file = big5::encode("標題") + "\r\n" + big5::encode(line) + "\r\n";
        writeFile(dir.filePath("pnmaster.txt"), file);
        const Run run = naloctl(dir.path(), {"refresh-master"});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains("Err Code 5") && run.err.contains("第 2 行"), qPrintable(run.err));
        QCOMPARE(count(dir.path(), "料號主檔"), 1);
        // The file keeps its name and its bytes, so it can be corrected and loaded again.
        QCOMPARE(readFile(dir.filePath("pnmaster.txt")), file);

        // Nothing to restore from an empty backup.
        const Run restore = naloctl(dir.path(), {"refresh-master", "--restore"});
        // The failed refresh must not have written a backup either, or this restore would find a
        // row and succeed.
        QCOMPARE(restore.code, 1);
        QCOMPARE(count(dir.path(), "料號主檔"), 1);
    }

    void labelsPrintAListAndReportWhatIsNotThere()
    {
        QTemporaryDir dir;
        QVERIFY(!labelStore(dir).isEmpty());
        // Big5, as a list written on a store PC would be.
        writeFile(dir.filePath("到貨.txt"), big5::encode("# 五月六日到貨\r\n"
                                                         " 4712345678901 , 2\r\n"
                                                         "\r\n"
                                                         "77777\r\n"
                                                         "12345\r\n"));
        const Run run =
            naloctl(dir.path(), {"labels", "到貨.txt", "--company", "rodi", "--barcode", "39", "--port", "COM2"});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains("第 4 行") && run.err.contains("77777"), qPrintable(run.err));
        const QByteArray mouse = labelBytes("4712345678901", kMouse, "", test::kCode39);
        // For 12345 the label carries 92123456 under this company and barcode, while the run with
        // the defaults below carries 12345 itself.
        const QByteArray hdmi = labelBytes("92123456", "HDMI 2M", "", test::kCode39);
        // The closing follows each line of the list, not each label: two mouse labels share one,
        // and the unknown product leaves neither label nor closing.
        QCOMPARE(readFile(dir.filePath("com2.txt")), mouse + mouse + kLabelClosing + hdmi + kLabelClosing);
        QVERIFY(!QFileInfo::exists(dir.filePath("com1.txt")));

        // The defaults are the window's: 一般分店, Code128, COM1. A list in UTF-8 with nothing wrong.
        writeFile(dir.filePath("list.txt"), "12345\n");
        const Run plain = naloctl(dir.path(), {"labels", "list.txt"});
        QCOMPARE(plain.code, 0);
        QCOMPARE(readFile(dir.filePath("com1.txt")), labelBytes("12345", "HDMI 2M", "") + kLabelClosing);
    }

    void ctrlCCancelsAtTheNextCharacter()
    {
        QTemporaryDir dir;
        QVERIFY(!labelStore(dir).isEmpty());
        // With 30000 labels the first line is still being sent when the signal arrives, and the
        // second line is there to show that nothing after it starts.
        writeFile(dir.filePath("list.txt"), "4712345678901,30000\n12345\n");
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // Started directly, not through the naloctl helper, because the test needs the process id
        // while the program is still running.
        process.start(qEnvironmentVariable("NALO_NALOCTL"), {"labels", "list.txt"});
        QVERIFY(process.waitForStarted());
        // Waits until labels are really going out. A signal sent too early could end the program
        // before it has anything to cancel.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir.filePath("com1.txt")).size() > 2000, 10000);
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(10000));
        // A process killed by the signal would report CrashExit; a normal exit with code 1 shows
        // that the program handled SIGINT and finished by itself.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains("已取消"));
        const QByteArray sent = readFile(dir.filePath("com1.txt"));
        // The run stopped part way through a label, then sent only "S" of the closing line; the second
        // line of the list never started.
        const QByteArray one = labelBytes("4712345678901", kMouse, "");
        QVERIFY(sent.endsWith('S'));
        QVERIFY(sent.size() < 30000 * one.size());
        const QByteArray body = sent.chopped(1);
        // The division rounds down to the complete labels. If a label had 100 bytes and the body
        // 2350, whole would be 23: the first 2300 bytes must be 23 equal labels and the last 50
        // the beginning of another. A cut exactly between two labels leaves an empty rest, which
        // passes too.
        const qsizetype whole = body.size() / one.size();
        QCOMPARE(body.left(whole * one.size()), one.repeated(int(whole)));
        QVERIFY(one.startsWith(body.mid(whole * one.size())));
        // The closing quote is part of the search because 4712345678901 itself contains 12345.
        QVERIFY(!sent.contains("12345\""));
    }

    void refusesBadCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("labels without a list") << QStringList{"labels"} << "清單檔";
        QTest::newRow("unknown company") << QStringList{"labels", "x.txt", "--company", "acme"} << "acme";
        QTest::newRow("unknown barcode") << QStringList{"labels", "x.txt", "--barcode", "ean13"} << "ean13";
        QTest::newRow("no such port") << QStringList{"labels", "x.txt", "--port", "COM3"} << "COM3";
        QTest::newRow("refresh takes no file") << QStringList{"refresh-master", "other.txt"} << "other.txt";
    }

    // The folder holds neither a store nor x.txt, so code 2 with the offending argument in the
    // message shows that the command line is judged before either is needed.
    void refusesBadCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const Run run = naloctl(dir.path(), arguments);
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(tst_NaloctlProducts)
#include "tst_NaloctlProducts.moc"
