/*
 * Runs naloctl doctor on demo stores and checks the status, subject and remedy in its findings and
 * the exit code that goes with them. A test makes a store with the demo command, changes something
 * with writeFile(), setDevice() or SQL, runs doctor in that store and picks lines out of its
 * output with findings() and failedLines(). Stores live in the temporary folder of their test, so
 * nothing carries over to the next. The sales history test also starts a PostgreSQL server of its
 * own, and the device permission test needs root and is skipped without it.
 */
#include "NaloctlRun.h"
#include "PgCluster.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "history/ConnectionRemedy.h"

#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

#include <functional>

#include <unistd.h>

using namespace nalo;
using nalo::test::naloctl;
using nalo::test::PgCluster;
using nalo::test::Run;

namespace {

// A missing or unreadable file gives an empty array, the same as an empty file, so compare the
// result with text that is not empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. A failed QVERIFY2 marks the test as failed but returns from this
// helper only, so the caller goes on. The file is flushed and closed on return, before a naloctl
// process reads it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// The part of the key before the slash is the section: "devices/COM1" sets COM1 under [devices],
// and the tests also use it for [history] and [folders]. QSettings writes the file when it is
// destroyed, so the change is on disk when this returns.
void setDevice(const QString &store, const QString &key, const QString &value)
{
    QSettings ini(store + "/nalosale.ini", QSettings::IniFormat);
    ini.setValue(key, value);
}

// The finding lines of a doctor run (every line but the closing summary), each "狀態  項目：所見[ → 處理]".
QStringList findings(const Run &run)
{
    // Empty lines are dropped first, so the last entry is the summary. A run that printed nothing
    // gives an empty list; callers use value(0) on a filtered list, which then yields an empty
    // string and fails the check without going out of range.
    QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeLast();
    return lines;
}

QStringList failedLines(const Run &run)
{
    // The pattern is anchored to the start of the line and includes the two spaces, so a finding
    // that merely mentions 失敗 in its text is not counted.
    return findings(run).filter(QRegularExpression("^失敗  "));
}

} // namespace

class tst_NaloctlDoctor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(qEnvironmentVariable("NALO_NALOCTL")).isExecutable(), "NALO_NALOCTL must name naloctl");
    }

    void theEinvoiceSetUpIsChecked()
    {
        QTemporaryDir dir;
        const QString store = dir.filePath("store");
        QCOMPARE(naloctl(dir.path(), {"demo", store}).code, 0);
        const Run ready = naloctl(store, {"doctor"});
        QCOMPARE(ready.code, 0);
        // The status takes two characters and is followed by two spaces, so left(4) has to be
        // exactly that prefix.
        QCOMPARE(findings(ready).filter("電子發票號碼").value(0).left(4), QString("通過  "));
        QVERIFY(findings(ready).filter("收據印表機 RECEIPT").value(0).startsWith("通過"));
        QVERIFY(findings(ready).filter("電子發票金鑰").value(0).startsWith("通過"));

        // Read permission for others is the only thing changed about the key file, and it is
        // enough to make the check fail. The content stays as the demo made it.
        QVERIFY(
            QFile::setPermissions(store + "/einvoice.key", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        // A relative path in a folder that does not exist. Both breaks are in place for one run,
        // so doctor has to go on after the first failure and report the second.
        setDevice(store, "devices/RECEIPT", "no-such-folder/receipt.bin");
        const Run broken = naloctl(store, {"doctor"});
        QCOMPARE(broken.code, 1);
        const QStringList failures = failedLines(broken);
        // The size is checked first because first() must not be called on an empty list; a failed
        // QCOMPARE leaves the test before that happens.
        QCOMPARE(failures.filter("電子發票金鑰").size(), 1);
        QVERIFY(failures.filter("電子發票金鑰").first().contains("chmod 600"));
        QCOMPARE(failures.filter("收據印表機 RECEIPT").size(), 1);
        // The key's content is never shown.
        QVERIFY(!broken.out.contains("FE05F029"));
    }

    // A store PC set up without what the F0401's seller needs cannot take numbers or a key, and doctor
    // names what is missing instead of saying the store can open.
    void theSellerProfileIsRequiredWhileEinvoicesAreOn()
    {
        QTemporaryDir dir;
        const QString store = dir.filePath("store");
        QCOMPARE(naloctl(dir.path(), {"demo", store}).code, 0);
        {
            // The inner block closes the connection before doctor opens the same store.
            Connection connection(store + "/nalo.mdb");
            connection.exec("UPDATE 門市資料表 SET 門市地址 = ''");
        }
        const Run doctor = naloctl(store, {"doctor"});
        QCOMPARE(doctor.code, 1);
        const QStringList failed = failedLines(doctor);
        // An empty address is one failure, not several: the checks for key and numbers must not
        // add lines of their own.
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed[0].contains("電子發票賣方資料") && failed[0].contains("沒有地址")
                     && failed[0].contains("--address"),
                 qPrintable(failed[0]));
        writeFile(store + "/new.key", "00112233445566778899AABBCCDDEEFF\n");
        // new.key is found by its relative name because the command runs in the store folder. The
        // key itself is not the obstacle; the missing address has to stop the command before
        // einvoice.key is replaced, which the next check confirms by reading the old file.
        const Run key = naloctl(store, {"einvoice", "key", "new.key"});
        QVERIFY2(key.code != 0 && key.err.contains("沒有地址"), qPrintable(key.err));
        QVERIFY(contents(store + "/einvoice.key").startsWith("FE05F029"));
        // Taking numbers is held back for the same reason as the key, so the same words have to
        // appear here.
        const Run numbers = naloctl(
            store, {"einvoice", "numbers", "add", "11802", "QQ", "00000000", "00000049", "--confirmed-by", "王小明"});
        QVERIFY2(numbers.code != 0 && numbers.err.contains("沒有地址"), qPrintable(numbers.err));
        // Filling in the address with the option that doctor named is enough to make the store
        // pass again, which shows that the remedy works.
        QCOMPARE(naloctl(store, {"profile", "--address", "新北市板橋區文化路一段188號"}).code, 0);
        QCOMPARE(naloctl(store, {"doctor"}).code, 0);
    }

    void theDemoStorePassesAndKeepsItsPrintouts()
    {
        QTemporaryDir dir;
        const QString store = dir.filePath("store");
        QCOMPARE(naloctl(dir.path(), {"demo", store}).code, 0);
        // The last printout and the last labels stay as they were: the check opens no output for writing.
        writeFile(store + "/lpt1.txt", "last invoice\r\n");
        // Both files are written before the first run and read back after it. Had doctor opened
        // either for writing, the text would be gone or changed.
        writeFile(store + "/com1.txt", "last labels\r\n");

        const Run first = naloctl(store, {"doctor"});
        QVERIFY2(first.code == 0, qPrintable(first.out + first.err));
        const QStringList lines = findings(first);
        // Checks the form of each line: status, two spaces, subject, full-width colon, then text.
        // Only 通過 and 注意 are accepted, so on a fresh demo store nothing may be failed or skipped.
        for (const QString &line : lines)
            QVERIFY2(QRegularExpression("^(通過|注意)  \\S[^：]*：\\S").match(line).hasMatch(), qPrintable(line));
        for (const char *subject :
             {"Big5 字碼轉換", "門市資料庫 nalo.mdb", "門市資料", "裝置設定 nalosale.ini", "發票印表機 LPT1",
              "序列埠 COM1", "序列埠 COM2", "匯出資料夾", "轉檔資料夾", "中文字型", "中文按鈕翻譯", "最近的備份"})
            QVERIFY2(first.out.contains(subject), subject);
        // A store without a backup gets a note. The exit code above was still 0, so 注意 does not
        // count as a failure.
        QVERIFY(lines.filter("最近的備份").value(0).startsWith("注意"));
        QCOMPARE(contents(store + "/lpt1.txt"), QByteArray("last invoice\r\n"));
        QCOMPARE(contents(store + "/com1.txt"), QByteArray("last labels\r\n"));

        // A head office, freshly backed up: nothing left to note.
        schema::createMergeFile(store + "/nalomerge.mdb");
        // The backup turns the note of the first run into a pass. Only then can the summary say
        // that everything passed, as a remaining 注意 would contradict it.
        QCOMPARE(naloctl(store, {"backup"}).code, 0);
        const Run second = naloctl(store, {"doctor"});
        QVERIFY2(second.code == 0, qPrintable(second.out));
        QVERIFY(findings(second).filter("合併資料庫 nalomerge.mdb").value(0).startsWith("通過"));
        QVERIFY2(second.out.endsWith("全部通過。\n"), qPrintable(second.out));

        // A shop with one label printer switches the other port off: no failure for a port not there.
        setDevice(store, "devices/COM2", "");
        const Run third = naloctl(store, {"doctor"});
        QVERIFY2(third.code == 0, qPrintable(third.out));
        // The complete list is compared, so there has to be one line for COM2 with this exact
        // text. The status is 略過, and the exit code stays 0.
        QCOMPARE(findings(third).filter("序列埠 COM2"),
                 QStringList{"略過  標籤印表機序列埠 COM2：nalosale.ini 的 COM2= 是空的：這台電腦不用這個序列埠"});
        // A stall with a receipt printer only: no paper invoice printer to fail on.
        setDevice(store, "devices/LPT1", "");
        // COM2 is still switched off from the step before, so this run has two skipped ports and
        // has to pass all the same.
        const Run fourth = naloctl(store, {"doctor"});
        QVERIFY2(fourth.code == 0, qPrintable(fourth.out));
        QVERIFY2(findings(fourth)
                     .filter("發票印表機 LPT1")
                     .value(0)
                     .startsWith("略過  發票印表機 LPT1：nalosale.ini 的 LPT1= 是空的"),
                 qPrintable(fourth.out));
    }

    // A head office's sales history, on a server of the test's own: one line, failing with what to do
    // unless the server answers and the tables are this program's; no line without the setting.
    void theSalesHistoryIsChecked()
    {
        PgCluster pg;
        QVERIFY2(pg.problem().isEmpty(), qPrintable(pg.problem()));
        // Three states of a database: "current" gets its tables from history init, "empty" stays
        // without them, and "newer" gets them and is then moved to a later version.
        for (const char *database : {"current", "empty", "newer"})
            QVERIFY2(pg.createDatabase(database), qPrintable(pg.problem()));
        QTemporaryDir dir;
        const QString store = dir.filePath("store");
        QCOMPARE(naloctl(dir.path(), {"demo", store}).code, 0);
        schema::createMergeFile(store + "/nalomerge.mdb");
        // history init works on the database that nalosale.ini names, so the setting is written
        // before each call.
        for (const char *database : {"current", "newer"}) {
            setDevice(store, "history/database", pg.connectionString(database));
            QCOMPARE(naloctl(store, {"history", "init"}).code, 0);
        }
        // The program's own version is 2, as the expected texts show, so 3 stands for tables made
        // by a later program.
        pg.psql("UPDATE 歷史版本 SET 版本 = 3", "newer");
        QVERIFY2(pg.problem().isEmpty(), qPrintable(pg.problem()));
        // A role that may log in only as the system user of its name, as Debian's server sets up local logins.
        pg.psql("CREATE ROLE nalo LOGIN", "current");
        // PostgreSQL uses the first line that matches, so the rule for nalo has to come before the
        // general one. With the order reversed, nalo would be let in by trust and the peer case
        // could not fail. The server reads the new file only after the reload that follows.
        writeFile(pg.socketFolder() + "/data/pg_hba.conf", "local all nalo peer\nlocal all all trust\n");
        pg.psql("SELECT pg_reload_conf()", "current");
        QVERIFY2(pg.problem().isEmpty(), qPrintable(pg.problem()));
        const QString user = history::processUser();
        // The batch jobs say the same, not the bare number of a database failure.
        setDevice(store, "history/database", QString("host=%1 user=kassa dbname=current").arg(pg.socketFolder()));
        const Run init = naloctl(store, {"history", "init"});
        QVERIFY2(init.code == 1 && init.err.contains("→ 伺服器沒有使用者（角色）「kassa」")
                     && !init.err.contains("錯誤"),
                 qPrintable(init.err));

        // Members are filled by position, so their order matters to the table below. stopServer
        // comes last with a default, and a case that leaves it out keeps the server running.
        struct Case {
            const char *what;
            QString setting;
            QString line; // the history's line starts with it; empty: no such line
            QString cause;
            bool stopServer = false;
        };
        const QString subject = "銷售歷史資料庫：";
        // The server is stopped for the last case and not started again, so a new case that needs
        // it has to go before that one. The password case points at the working "current"
        // database, so it can fail only because the setting holds a password. In the peer case one
        // arg(user) fills both places marked %1, the name in the message and the name in the
        // remedy.
        const QList<Case> cases = {
            {"not set", "", "", ""},
            {"current", pg.connectionString("current"), "通過  " + subject + "可以連上，資料表是這個程式的第 2 版", ""},
            {"not made", pg.connectionString("empty"), "失敗  " + subject, "請先執行 naloctl history init"},
            {"newer", pg.connectionString("newer"), "失敗  " + subject, "第 3 版，比這個程式新（第 2 版）：請更新程式"},
            {"password", pg.connectionString("current") + " password=hunter2", "失敗  " + subject, "不可含密碼"},
            {"no such role", QString("host=%1 user=kassa dbname=current").arg(pg.socketFolder()), "失敗  " + subject,
             "沒有使用者（角色）「kassa」，請在伺服器上建立：sudo -u postgres createuser kassa（root 的 shell：su "
             "postgres -c 'createuser kassa'）"},
            {"peer authentication", QString("host=%1 user=nalo dbname=current").arg(pg.socketFolder()),
             "失敗  " + subject,
             QString("執行程式的使用者「%1」只能以同名的角色登入，設定卻用「nalo」。把 database= 的 user 拿掉或改成 %1")
                 .arg(user)},
            {"no such database", pg.connectionString("missing"), "失敗  " + subject,
             QString("沒有資料庫「missing」，請建立：sudo -u postgres createdb -O %1 -E UTF8 -T template0 missing")
                 .arg(user)},
            {"server not running", pg.connectionString("current"), "失敗  " + subject,
             " → 伺服器沒有在執行，或不在 database= 所說的位置", true},
        };
        for (const Case &c : cases) {
            if (c.stopServer)
                QVERIFY2(pg.stop(), qPrintable(pg.problem()));
            setDevice(store, "history/database", c.setting);
            const Run run = naloctl(store, {"doctor"});
            const QStringList lines = findings(run).filter(subject);
            const QString report = QString("%1: exit %2\n%3").arg(c.what).arg(run.code).arg(run.out + run.err);
            // Without the setting doctor has to say nothing about the history, and the store has
            // to pass.
            if (c.line.isEmpty()) {
                QVERIFY2(run.code == 0 && lines.isEmpty(), qPrintable(report));
                continue;
            }
            QVERIFY2(lines.size() == 1 && lines[0].startsWith(c.line) && lines[0].contains(c.cause),
                     qPrintable(report));
            // The rest of the head office passes: a failure is the history's alone.
            const int failures = c.line.startsWith("失敗") ? 1 : 0;
            QVERIFY2(run.code == failures && failedLines(run).size() == failures, qPrintable(report));
            // Doctor must not repeat the password from the setting, not even in the line that
            // objects to it.
            QVERIFY2(!run.out.contains("hunter2"), qPrintable(report));
        }
    }

    // A device the cashier's user may not open names the group that gives access. Needs root, to make a
    // device node of group lp and to run the check as another user.
    void aDeviceTheUserMayNotOpenNamesItsGroup()
    {
        if (::geteuid() != 0)
            QSKIP("only root can make a device node and run the check as another user");
        // The process number in the name keeps two runs on the same machine from using the same
        // node.
        const QString device = QString("/dev/nalo-doctor-%1").arg(QCoreApplication::applicationPid());
        QProcess make;
        // Makes a character device that only root and group lp may open. The steps are joined with
        // &&, so the exit code is 0 only when each of them worked.
        make.start("sh", {"-c", QString("mknod %1 c 1 3 && chgrp lp %1 && chmod 0660 %1").arg(device)});
        QVERIFY(make.waitForFinished());
        // Being root may not be enough, for example in a container that forbids device nodes, so
        // this skips the test instead of failing it.
        if (make.exitCode() != 0)
            QSKIP(qPrintable("no device node can be made here: " + make.readAllStandardError()));
        // Set up once the node exists, so it is removed on each way out from here, a failed check
        // included.
        const auto removeDevice = qScopeGuard([&] { QFile::remove(device); });

        QTemporaryDir dir;
        // QTemporaryDir makes a folder for its owner alone. It is opened to everyone so that the
        // user nobody can create the store inside it.
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
        const QString store = dir.filePath("store");
        const auto asNobody = [](const QStringList &arguments, const QString &folder) {
            return test::naloctlAsNobody(folder, arguments);
        };
        // The demo store is made by nobody as well, so that its files belong to the user who runs
        // the check and the device is left as the only obstacle.
        QCOMPARE(asNobody({"demo", store}, dir.path()).code, 0);
        setDevice(store, "devices/COM1", device);
        const Run run = asNobody({"doctor"}, store);
        const QStringList failed = failedLines(run);
        QVERIFY2(run.code == 1 && failed.size() == 1, qPrintable(run.out + run.err));
        // The message has to name the port, the device, its group and the command that adds this
        // user to the group, which takes the user name from the running process.
        QVERIFY2(failed[0].contains("序列埠 COM1") && failed[0].contains("沒有權限開啟 " + device)
                     && failed[0].contains("屬於群組 lp") && failed[0].contains("sudo usermod -aG lp nobody"),
                 qPrintable(failed[0]));
    }

    // Each break, on a fresh demo store, is named by exactly one failing line that says what to do.
    void everyBreakIsNamedAlone()
    {
        struct Break {
            const char *what;
            std::function<void(const QString &store)> apply;
            QString subject;
            QString cause;
        };
        // The connection closes when the lambda returns, before doctor opens the store. Lambdas in
        // the table refer to this one by reference, so it has to outlive the loop that calls them.
        const auto exec = [](const QString &store, const QString &sql) {
            Connection connection(store + "/nalo.mdb");
            connection.exec(sql);
        };
        // One break may affect several checks, yet one line is allowed. With nalo.mdb removed, for
        // example, the checks that need the store must not fail in turn. The break for COM2 relies
        // on a fresh demo store having no com2.txt, since mkdir fails when the name is taken.
        const QList<Break> breaks = {
            {"nalo.mdb missing", [](const QString &s) { QFile::remove(s + "/nalo.mdb"); }, "門市資料庫 nalo.mdb",
             "naloctl init"},
            {"nalo.mdb not ours", [](const QString &s) { writeFile(s + "/nalo.mdb", QByteArray(2048, 'x')); },
             "門市資料庫 nalo.mdb", "不是本系統的門市資料庫"},
            {"no profile row", [&](const QString &s) { exec(s, "DELETE FROM 門市資料表"); }, "門市資料庫 nalo.mdb",
             "沒有門市資料"},
            {"stall code out of range", [&](const QString &s) { exec(s, "UPDATE 門市資料表 SET 攤位代號 = '1'"); },
             "門市資料", "攤位代號"},
            {"foreign nalomerge.mdb", [](const QString &s) { writeFile(s + "/nalomerge.mdb", "not a database"); },
             "合併資料庫 nalomerge.mdb", "不是本系統的合併資料庫"},
            {"broken nalosale.ini", [](const QString &s) { writeFile(s + "/nalosale.ini", "[devices\nLPT1=x\n"); },
             "裝置設定 nalosale.ini", "格式錯誤"},
            {"printer unplugged", [](const QString &s) { setDevice(s, "devices/LPT1", "/dev/nalo-no-printer"); },
             "發票印表機 LPT1", "找不到裝置 /dev/nalo-no-printer"},
            {"printer file in a missing folder",
             [](const QString &s) { setDevice(s, "devices/LPT1", "gone/lpt1.txt"); }, "發票印表機 LPT1", "不存在"},
            {"print server not running", [](const QString &s) { setDevice(s, "devices/LPT1", "cups:inv"); },
             "發票印表機 LPT1", "無法連上列印服務"},
            {"serial port missing", [](const QString &s) { setDevice(s, "devices/COM1", "/dev/nalo-no-tty"); },
             "序列埠 COM1", "找不到裝置 /dev/nalo-no-tty"},
            {"serial file is a folder", [](const QString &s) { QDir(s).mkdir("com2.txt"); }, "序列埠 COM2",
             "不是一個檔案"},
            {"export folder is a file",
             [](const QString &s) {
                 // The demo has already made the export folder, and a file can't be written under
                 // a name that a folder holds, so the folder goes first.
                 QDir(s + "/export").removeRecursively();
                 writeFile(s + "/export", "x");
             },
             "匯出資料夾", "不是資料夾"},
            {"conversion folder cannot be made",
             [](const QString &s) { setDevice(s, "folders/conversion", "nalo.mdb/conversion"); }, "轉檔資料夾",
             "無法建立"},
        };

        QTemporaryDir dir;
        // No print server answers here.
        const QByteArray server = qgetenv("CUPS_SERVER");
        // Points CUPS at a socket that does not exist, so the cups: case finds no print server
        // even on a machine that runs one. The old value is kept for the end of the test.
        qputenv("CUPS_SERVER", QFile::encodeName(dir.filePath("no-server.sock")));
        int n = 0;
        for (const Break &b : breaks) {
            // Each break gets a new store (store1, store2 and so on), so its failure can't come
            // from an earlier one.
            const QString store = dir.filePath(QString("store%1").arg(++n));
            QVERIFY(naloctl(dir.path(), {"demo", store}).code == 0);
            b.apply(store);
            const Run run = naloctl(store, {"doctor"});
            const QStringList failed = failedLines(run);
            QVERIFY2(run.code == 1 && failed.size() == 1,
                     qPrintable(QString("%1: exit %2\n%3").arg(b.what).arg(run.code).arg(run.out + run.err)));
            QVERIFY2(failed[0].startsWith("失敗  ") && failed[0].contains(b.subject) && failed[0].contains(b.cause),
                     qPrintable(QString("%1: %2").arg(b.what, failed[0])));
            // What to do is said: a remedy after the arrow, or the start-up check's own "請…".
            QVERIFY2(failed[0].contains(" → ") || failed[0].contains("請"),
                     qPrintable(QString("%1: %2").arg(b.what, failed[0])));
            // The summary has to agree with the lines: one failure counted, and the shop told to
            // deal with it before opening.
            QVERIFY2(run.out.endsWith("有 1 項失敗，請先處理再營業。\n"), qPrintable(run.out));
        }
        // A null array means the variable was not set, so it is removed again instead of being
        // left behind with an empty value.
        if (server.isNull())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", server);
    }
};

// No window is opened, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_NaloctlDoctor)
#include "tst_NaloctlDoctor.moc"
