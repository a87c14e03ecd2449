/*
 * Runs the naloctl program in temporary folders and checks its exit code, its messages and the
 * files it leaves behind. The program's path comes from NALO_NALOCTL, which initTestCase checks
 * before the other tests start. Tests share no state: one that starts the program makes its own
 * folder, so it can also be run alone. A typical test runs a command through naloctl(), selects
 * the folder with InFolder and reads the result back through Connection, loadStoreInfo() or a
 * plain file. digest() shows that a refused command left a file's bytes alone, and
 * parseMasterLine() reads pnmaster.txt for comparison with the database.
 */
#include "NaloctlRun.h"
#include "data/Connection.h"
#include "data/StoreCheck.h"
#include "platform/DeviceMap.h"
#include "shared/Big5.h"
#include "shared/Numbers.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSet>
#include <QtTest>

using namespace nalo;
using nalo::test::InFolder;
using nalo::test::naloctl;
using nalo::test::Run;

namespace {

// A file that can't be opened gives an empty array, while a readable file, even one of no bytes,
// gives 32 bytes. Two missing files would therefore compare equal, so use this on a file already
// known to exist.
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// One line of pnmaster.txt read by the positions of the master layout: characters of the decoded line,
// the head from its start, the tail from its end.
QVariantList parseMasterLine(const QString &line)
{
    // Tail fields are found from the length of the line, so one more character shifts them by one
    // while the head fields stay. The line needs at least 96 characters: the deepest tail field,
    // back(95, 8), begins at index L - 96, which is 0 for the shortest line allowed.
    const qsizetype L = line.size();
    // Positions count from 1: from(22, 15) takes indexes 21 to 35. Text is left untrimmed, so it
    // has to match the padded text kept in 料號主檔.
    const auto from = [&](int first, int width) { return line.mid(first - 1, width); };
    // With L = 120, back(36, 6) begins at index 83 and takes indexes 83 to 88.
    const auto back = [&](int k, int width) { return line.mid(L - 1 - k, width); }; // starts at L-k
    // In the column order of 料號主檔, 建檔日期 left out.
    return {from(22, 15),
            from(51, 15),
            back(36, 6),
            back(51, 1),
            numericValue(back(20, 6)),
            numericValue(back(58, 6)),
            numericValue(back(95, 8)),
            numericValue(back(77, 9)),
            from(42, 8),
            from(1, 20)};
}

} // namespace

// QtTest calls the private slots in the order declared, initTestCase first, and a slot whose name
// ends in _data fills the table for the slot of the same name. A failed QVERIFY or QCOMPARE
// returns from the slot at once, and the local QTemporaryDir then removes its folder.
class tst_Naloctl : public QObject {
    Q_OBJECT
private slots:
    // A failure here makes QtTest skip the remaining tests, so a wrong path shows as one clear
    // message instead of many failed runs. An unset variable gives an empty path, which is not
    // executable either.
    void initTestCase()
    {
        const QString program = qEnvironmentVariable("NALO_NALOCTL");
        QVERIFY2(QFileInfo(program).isExecutable(), "NALO_NALOCTL must name the naloctl program");
    }

    void usage()
    {
        QTemporaryDir dir;
        // Giving no arguments counts as asking for help: both forms exit with 0 and print the
        // usage on stdout.
        for (const QStringList &arguments : {QStringList{}, QStringList{"--help"}}) {
            const Run run = naloctl(dir.path(), arguments);
            QCOMPARE(run.code, 0);
            for (const char *command : {"用法", "init", "demo", "profile", "void"})
                QVERIFY2(run.out.contains(command), command);
        }
        const Run init = naloctl(dir.path(), {"init", "--help"});
        QCOMPARE(init.code, 0);
        QVERIFY(init.out.contains("--stall") && init.out.contains("--head-office"));
        // Checked after the last run, so it covers the three calls together: help for init must
        // not go on to make a store.
        QVERIFY(!QFileInfo::exists(dir.filePath("nalo.mdb")));
    }

    void initMakesStoreWithProfile()
    {
        QTemporaryDir dir;
        // Stall 3 differs from the 2 that a store gets without --stall, so a dropped option would
        // be noticed.
        const Run run =
            naloctl(dir.path(), {"init", "--name", "台中逢甲店", "--phone", "04-2451-0001", "--fax", "04-2451-0002",
                                 "--address", "台中市西屯區福星路 1 號", "--store-code", "B02", "--stall", "3",
                                 "--float", "1500.5", "--tax-number", "87654321", "--manager", "林大同"});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains("nalo.mdb"), qPrintable(run.out));
        QVERIFY(!QFileInfo::exists(dir.filePath("nalomerge.mdb")));

        // InFolder goes before the calls that name no folder of their own. Locals are destroyed in
        // reverse order, so the Connection is closed before the folder is given up.
        InFolder in(dir.path());
        QCOMPARE(storeStartProblem(), std::nullopt);
        QVERIFY(!isHeadOffice());
        Connection connection;
        const StoreInfo p = loadStoreInfo(connection);
        QCOMPARE(p.店別, "台中逢甲店");
        QCOMPARE(p.門市電話, "04-2451-0001");
        QCOMPARE(p.門市傳真, "04-2451-0002");
        QCOMPARE(p.門市地址, "台中市西屯區福星路 1 號");
        QCOMPARE(p.地區等級, "B02");
        QCOMPARE(p.攤位代號, "3");
        // Binary floating point holds 1500.5 exactly, so this checks that the fraction is kept
        // without raising a question of rounding.
        QCOMPARE(p.零用金餘額, 1500.5);
        QCOMPARE(p.統一編號, "87654321");
        QCOMPARE(connection.scalar("SELECT 店長 FROM 門市資料表").toString(), "林大同");
        // The profile is read and changed as a single record, so init has to leave one row.
        QCOMPARE(connection.scalar("SELECT count(*) FROM 門市資料表").toInt(), 1);
    }

    void headOfficeMakesBothFiles()
    {
        QTemporaryDir dir;
        QCOMPARE(naloctl(dir.path(), {"init", "--name", "總公司", "--head-office"}).code, 0);
        InFolder in(dir.path());
        QCOMPARE(storeStartProblem(), std::nullopt);
        QVERIFY(isHeadOffice());
        Connection merge(kMergeFile);
        QCOMPARE(merge.scalar("SELECT count(*) FROM 總合銷售檔").toInt(), 0);
        QCOMPARE(merge.scalar("SELECT count(*) FROM 產品銷售表").toInt(), 0);
    }

    // An existing file is never overwritten, and a refusal makes neither file.
    void initRefusesExistingFiles()
    {
        QTemporaryDir dir;
        QCOMPARE(naloctl(dir.path(), {"init", "--name", "第一次"}).code, 0);
        // Taken after the first run and before the second. Equal digests then mean that the
        // refused init changed no byte, which the exit code alone could not show.
        const QByteArray before = digest(dir.filePath("nalo.mdb"));
        const Run again = naloctl(dir.path(), {"init", "--name", "第二次"});
        QVERIFY(again.code != 0);
        QVERIFY2(again.err.contains("已經存在"), qPrintable(again.err));
        QCOMPARE(digest(dir.filePath("nalo.mdb")), before);

        QTemporaryDir office;
        // This folder holds a merge file but no store, so init --head-office meets one taken name
        // and one free name. It has to look at both before it creates either, or a refused command
        // would leave nalo.mdb behind.
        QFile merge(office.filePath("nalomerge.mdb"));
        QVERIFY(merge.open(QIODevice::WriteOnly));
        merge.write("older merge file");
        // Closing flushes QFile's buffer. Without it the child process could find an empty file,
        // and the digest below would be compared with unfinished contents.
        merge.close();
        const Run run = naloctl(office.path(), {"init", "--head-office"});
        QVERIFY(run.code != 0);
        QVERIFY2(run.err.contains("nalomerge.mdb"), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(office.filePath("nalo.mdb")));
        QCOMPARE(digest(office.filePath("nalomerge.mdb")),
                 QCryptographicHash::hash("older merge file", QCryptographicHash::Sha256));
    }

    // The rows hold one mistake each, so the word expected in the message tells which check
    // refused the command. For example, "void AB12345678" has a well-formed number and fails only
    // because the folder has no store.
    void refusesBadCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Goes to naloctl() as its third argument. It is filled in the last row only, where the
        // bad day comes from the environment and not from an option.
        QTest::addColumn<QByteArray>("naloToday");
        QTest::addColumn<QString>("message"); // a word the message on stderr must hold

        QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray() << "frobnicate";
        QTest::newRow("unknown option") << QStringList{"init", "--colour", "red"} << QByteArray() << "--colour";
        QTest::newRow("option without value") << QStringList{"init", "--stall"} << QByteArray() << "";
        // The digits 2 and 3 are valid stalls on their own, so 23 is refused for its length, while
        // the 1 in the next row is refused for its value.
        QTest::newRow("stall of two characters") << QStringList{"init", "--stall", "23"} << QByteArray() << "攤位代號";
        QTest::newRow("stall out of range") << QStringList{"init", "--stall", "1"} << QByteArray() << "攤位代號";
        QTest::newRow("stall empty") << QStringList{"init", "--stall", ""} << QByteArray() << "攤位代號";
        QTest::newRow("float not a number") << QStringList{"init", "--float", "2千"} << QByteArray() << "零用金";
        QTest::newRow("float negative") << QStringList{"init", "--float", "-5"} << QByteArray() << "零用金";
        QTest::newRow("tax number short") << QStringList{"init", "--tax-number", "1234"} << QByteArray() << "統一編號";
        QTest::newRow("store code with a blank")
            << QStringList{"init", "--store-code", "A 1"} << QByteArray() << "門市代號";
        // Five is the first length past the limit of four characters that the message names.
        QTest::newRow("store code of five")
            << QStringList{"init", "--store-code", "A0001"} << QByteArray() << "4 個字元";
        QTest::newRow("name outside Big5") << QStringList{"init", "--name", "店😀"} << QByteArray() << "Big5";
        QTest::newRow("init takes no folder") << QStringList{"init", "somewhere"} << QByteArray() << "somewhere";
        QTest::newRow("demo without folder") << QStringList{"demo"} << QByteArray() << "資料夾";
        QTest::newRow("void without a number") << QStringList{"void"} << QByteArray() << "發票號碼";
        QTest::newRow("void without a store") << QStringList{"void", "AB12345678"} << QByteArray() << "naloctl init";
        QTest::newRow("profile without a store") << QStringList{"profile"} << QByteArray() << "naloctl init";
        // The form is right but the day does not exist, since February 2024 has 29 days. Matching
        // a pattern is not enough: the date has to be checked against the calendar.
        QTest::newRow("today not a day") << QStringList{"--today", "2024-02-30", "init"} << QByteArray()
                                         << "2024-02-30";
        // --today is read after the command as well as before it. The message repeats the value,
        // so the option was recognised here and refused for what it holds.
        QTest::newRow("today after the command")
            << QStringList{"init", "--today", "05/03/2024"} << QByteArray() << "05/03/2024";
        QTest::newRow("NALO_TODAY not a day") << QStringList{"init"} << QByteArray("yesterday") << "NALO_TODAY";
    }

    void refusesBadCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, naloToday);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const Run run = naloctl(dir.path(), arguments, naloToday);
        // A refusal has to give a positive exit code and a reason on stderr; a negative code would
        // fail this check.
        QVERIFY(run.code > 0);
        QVERIFY(!run.err.isEmpty());
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Even init, which makes files when it succeeds, has to reject the command line before it
        // writes to the folder.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void profileShowsAndChangesTheProfileRow()
    {
        QTemporaryDir dir;
        QCOMPARE(naloctl(dir.path(), {"init", "--name", "台中逢甲店", "--store-code", "B02", "--float", "1500",
                                      "--tax-number", "87654321", "--manager", "林大同"})
                     .code,
                 0);
        const Run shown = naloctl(dir.path(), {"profile"});
        QCOMPARE(shown.code, 0);
        // The whole text is compared, so the names, their order and the line ends are fixed.
        // Fields not given to init have nothing after the colon, the stall shows its default of 2,
        // and a whole amount is printed as 1500 without decimals.
        QCOMPARE(shown.out,
                 QString("店別: 台中逢甲店\n門市電話: \n門市傳真: \n門市地址: \n店長: 林大同\n地區等級: B02\n"
                         "零用金餘額: 1500\n攤位代號: 2\n統一編號: 87654321\n"));

        {
            // The inner block closes the connection before the next naloctl process opens the same
            // file. The two sales differ in 沖銷欄, N and Y, so the later checks cover both kinds.
            InFolder in(dir.path());
            Connection connection;
            connection.exec("INSERT INTO 銷售主檔 (發票號碼, 交易日期, 沖銷欄, 攤位代號) VALUES "
                            "('AB00000001', '2024/03/14', 'N', '2'), ('AB00000002', '2024/03/15', 'Y', '2')");
        }
        // Returns the stalls of the sales run together, a slash, and the stall of the profile: two
        // sales at 2 with the profile at 2 read "22/2". The store is opened anew for each call and
        // closed on return, so the answer reflects what the last process wrote.
        const auto stalls = [&] {
            InFolder in(dir.path());
            Connection connection;
            return connection.scalar("SELECT group_concat(攤位代號, '') FROM 銷售主檔").toString() + "/"
                   + loadStoreInfo(connection).攤位代號;
        };

        // Refused, whole: nothing changes.
        for (const QStringList &bad :
             {QStringList{"profile", "--stall", "1"}, QStringList{"profile", "--float", "-3"},
              QStringList{"profile", "--name", "店😀", "--stall", "4"}, QStringList{"profile", "--name", "板橋\f門市"},
              QStringList{"profile", "--store-code", "A\x1b"}, QStringList{"profile", "--rewrite-sales"}}) {
            // The third entry pairs a name that Big5 can't hold with a valid stall: the stall must
            // not be saved when the name is refused. The last entry asks for --rewrite-sales
            // without giving a stall to write.
            const Run refused = naloctl(dir.path(), bad);
            QVERIFY2(refused.code > 0, qPrintable(bad.join(' ')));
            QVERIFY2(!refused.err.isEmpty(), qPrintable(bad.join(' ')));
            // Comparing the printed profile catches a change to any field it shows. The sales are
            // not part of that text, so stalls() checks them after the loop.
            QCOMPARE(naloctl(dir.path(), {"profile"}).out, shown.out);
        }
        QCOMPARE(stalls(), QString("22/2"));
        // A refused control character is named, not sent to the terminal.
        const Run escape = naloctl(dir.path(), {"profile", "--address", "台北\x1b[2J"});
        // The escape byte has to appear as the four visible characters \x1B, followed by [2J as
        // typed. The last condition makes sure the raw byte itself is absent.
        QVERIFY2(escape.err.contains("\\x1B[2J") && escape.err.contains("控制字元") && !escape.err.contains('\x1b'),
                 qPrintable(escape.err));

        const Run changed = naloctl(dir.path(), {"profile", "--stall", "4", "--name", "台中新店"});
        QCOMPARE(changed.code, 0);
        QVERIFY2(changed.out.contains("店別: 台中新店\n") && changed.out.contains("攤位代號: 4\n"),
                 qPrintable(changed.out));
        QVERIFY(changed.out.contains("店長: 林大同\n")); // the fields not given stay
        // The profile moves to stall 4 while both sales keep 2: a new stall leaves past sales
        // alone unless the caller asks for more.
        QCOMPARE(stalls(), QString("22/4"));

        QCOMPARE(naloctl(dir.path(), {"profile", "--stall", "6", "--rewrite-sales"}).code, 0);
        // With --rewrite-sales the new stall goes into both sales, the one marked Y included.
        QCOMPARE(stalls(), QString("66/6"));
    }

    void voidRegistersANumberOnce()
    {
        QTemporaryDir dir;
        QCOMPARE(naloctl(dir.path(), {"init"}).code, 0);
        // The letters are typed in lower case and have to come back, and be stored, as capitals.
        const Run done = naloctl(dir.path(), {"--today", "2024-03-15", "void", "ab12345678"});
        QCOMPARE(done.code, 0);
        QVERIFY2(done.out.contains("AB12345678"), qPrintable(done.out));

        const Run twice = naloctl(dir.path(), {"void", "AB12345678"});
        QVERIFY(twice.code > 0);
        QVERIFY2(twice.err.contains("已經登錄"), qPrintable(twice.err));
        // Two letters and seven digits: one character short of the ten required.
        const Run badFormat = naloctl(dir.path(), {"void", "AB1234567"});
        QVERIFY(badFormat.code > 0);
        QVERIFY2(badFormat.err.contains("發票號碼必須是十碼數字"), qPrintable(badFormat.err));

        InFolder in(dir.path());
        Connection connection;
        QSqlQuery rows = connection.exec("SELECT 發票號碼, 日期 FROM 做廢發票");
        // One row and no more, so neither the repeat nor the badly formed number added one. The
        // date is the --today of the first run, stored with slashes: 2024-03-15 becomes
        // 2024/03/15.
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toString() + " " + rows.value(1).toString(), QString("AB12345678 2024/03/15"));
        QVERIFY(!rows.next());
    }

    // The period the shop needs is the one of today: the listing names it and the examples use it. A job
    // run from cron (no session, so no XDG_RUNTIME_DIR) writes nothing but its own lines.
    void einvoiceNumbersNamesTheCurrentPeriodQuietlyWithoutASession()
    {
        QTemporaryDir dir;
        QCOMPARE(naloctl(dir.path(), {"init", "--name", "門市", "--store-code", "A01", "--tax-number", "12345675",
                                      "--address", "台北市信義路1號"})
                     .code,
                 0);
        // Starts the process directly because the environment itself is under test. The session
        // and display variables are removed from a copy, so the test's own environment is
        // unchanged, and NALO_TODAY fixes the day that the expected texts depend on.
        const auto run = [&](const QStringList &arguments) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char *name : {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(name);
            env.insert("NALO_TODAY", "2026-11-05");
            process.setProcessEnvironment(env);
            process.setWorkingDirectory(dir.path());
            process.start(qEnvironmentVariable("NALO_NALOCTL"), arguments);
            process.waitForFinished(60'000);
            return Run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                       QString::fromUtf8(process.readAllStandardError())};
        };
        Run listed = run({"einvoice", "numbers"});
        QCOMPARE(listed.err, QString());
        QCOMPARE(listed.code, 0);
        // The code is the year counted from 1911, then the last month of the two-month period:
        // 2026 - 1911 = 115, and November falls in 11-12, which gives 11512.
        QVERIFY2(listed.out.startsWith("本期：11512（115年11-12月）\n"), qPrintable(listed.out));
        QVERIFY2(listed.out.contains("numbers take"), qPrintable(listed.out));
        // Added between the two listings: the first has to point to the command for taking
        // numbers, the second has to show this range.
        QCOMPARE(
            run({"einvoice", "numbers", "add", "11512", "AB", "12345600", "12345649", "--confirmed-by", "陳會計"}).code,
            0);
        listed = run({"einvoice", "numbers"});
        QCOMPARE(listed.err, QString());
        QVERIFY2(listed.out.contains("11512  115年11-12月  AB12345600-12345649"), qPrintable(listed.out));

        // The examples follow the day: numbers add uses the current period, 11512, and blank uses
        // the one before it, 11510.
        const Run help = run({"einvoice", "--help"});
        QVERIFY2(help.out.contains("numbers add 11512 AB 12345600 12345649") && help.out.contains("blank 11510"),
                 qPrintable(help.out));
        // The call stops after the period. Exit code 2 is expected for it, and the message has to
        // show a fuller command with the current period filled in.
        const Run wrong = run({"einvoice", "numbers", "add", "11512"});
        QCOMPARE(wrong.code, 2);
        QVERIFY2(wrong.err.contains("naloctl einvoice numbers add 11512 AB"), qPrintable(wrong.err));
    }

    // No proof is printed for an invoice on a carrier or donated; one that has a proof prints its
    // original first (it never printed: the demo's sales go through no printer), then copies.
    void proofPrintsOnlyWhereTheCustomerHasOne()
    {
        QTemporaryDir base;
        const QString folder = base.filePath("demo");
        QCOMPARE(naloctl(base.path(), {"demo", folder}).code, 0);
        // In the demo store AB12345601 is on a carrier and AB12345602 is donated. Each refusal has
        // to give its own reason as well as the fact that there is no proof.
        for (const auto &[number, why] : {std::pair{"AB12345601", "存入載具"}, std::pair{"AB12345602", "已捐贈"}}) {
            const Run refused = naloctl(folder, {"einvoice", "proof", number, "--print"});
            QVERIFY2(refused.code != 0 && refused.err.contains(why) && refused.err.contains("沒有證明聯"),
                     qPrintable(refused.err));
        }
        // Drawing the carrier invoice to a picture still works; the refusal concerns printing.
        // kept.png is a relative name and lands in the store folder, where the process runs.
        QCOMPARE(naloctl(folder, {"einvoice", "proof", "AB12345601", "--png", "kept.png"}).code, 0);
        QVERIFY(QFileInfo(folder + "/kept.png").size() > 0);
        // The order of the two prints matters. The first is marked as the original, and the store
        // has to remember that, since the second print is made by a new process.
        const Run original = naloctl(folder, {"einvoice", "proof", "AB12345600", "--print"});
        QVERIFY2(original.code == 0 && original.out.contains("（正本）"), qPrintable(original.out + original.err));
        QVERIFY2(naloctl(folder, {"einvoice", "proof", "AB12345600", "--print"}).out.contains("（補印）"),
                 "the second print is a copy");
    }

    void demoMakesReadyStore()
    {
        QTemporaryDir base;
        const QString folder = base.filePath("new/demo"); // neither folder is there yet
        // The day is fixed so that 建檔日期 can be compared with 2024/03/05 below.
        const Run run = naloctl(base.path(), {"--today", "2024-03-05", "demo", folder});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains("pnmaster.txt"), qPrintable(run.out));
        const QDir dir(folder);

        InFolder in(folder);
        QCOMPARE(storeStartProblem(), std::nullopt);
        Connection connection;
        const StoreInfo profile = loadStoreInfo(connection);
        QCOMPARE(profile.攤位代號, "2");
        QVERIFY(!profile.店別.isEmpty() && !profile.門市地址.isEmpty());
        QVERIFY(profile.零用金餘額 > 0);

        QList<QVariantList> master;
        QSet<QString> partNumbers;
        // Row order ties the table to the text file: row i is compared with line i of
        // pnmaster.txt.
        QSqlQuery rows = connection.exec("SELECT * FROM 料號主檔 ORDER BY rowid");
        while (rows.next()) {
            QVariantList row;
            // Column 9 is 建檔日期, which parseMasterLine() leaves out, so it is checked by name
            // instead. Skipping it gives ten values in the order that function returns them.
            for (int column = 0; column < 11; ++column)
                if (column != 9)
                    row << rows.value(column);
            QCOMPARE(rows.value("建檔日期").toString(), "2024/03/05");
            master << row;
            partNumbers << rows.value(0).toString().trimmed();
        }
        QVERIFY2(master.size() >= 1900 && master.size() <= 2100, qPrintable(QString::number(master.size())));
        QCOMPARE(partNumbers.size(), master.size()); // a part number finds one product

        // Every new barcode is 13 or 8 characters (what the query accepts) and leads to a product.
        const int barcodes = connection.scalar("SELECT count(*) FROM 新產品編號").toInt();
        // With no barcodes the next comparison would be 0 against 0 and prove nothing.
        QVERIFY(barcodes > 0);
        // Counts the rows that meet both conditions and expects the full total, so a single bad
        // row makes the numbers differ. 料號 is trimmed because it is stored with padding.
        QCOMPARE(connection
                     .scalar("SELECT count(*) FROM 新產品編號 WHERE length(產品條碼) IN (13, 8) AND 舊條碼 IN "
                             "(SELECT trim(料號) FROM 料號主檔)")
                     .toInt(),
                 barcodes);

        // pnmaster.txt: Big5 lines ending in CR LF, each a used line that gives back its row of 料號主檔.
        QFile file(dir.filePath("pnmaster.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.endsWith("\r\n"));
        // Splitting "a\r\nb\r\n" at the line feed gives "a\r", "b\r" and an empty last part, which
        // is dropped. This can be done on bytes before decoding, since a Big5 double-byte
        // character contains no line feed byte.
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast();
        QCOMPARE(lines.size(), master.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QString where = QStringLiteral("pnmaster.txt 第 %1 行").arg(i + 1);
            QVERIFY2(lines[i].endsWith('\r') && lines[i].count('\r') == 1, qPrintable(where));
            // chopped(1) takes off the carriage return, which would otherwise add one to the
            // length and shift each tail field.
            const QString line = big5::decode(lines[i].chopped(1), where);
            QVERIFY2(line.size() >= 96, qPrintable(where));
            const QVariantList fields = parseMasterLine(line);
            const QString partNumber = fields[0].toString().trimmed();
            QVERIFY2((partNumber.size() == 5 || partNumber.size() == 13) && numericValue(partNumber) > 0,
                     qPrintable(where));
            // A Chinese character takes two bytes in Big5, so the 15 characters of this field
            // could need 30 bytes. The limit of 20 leaves room for ten of them.
            QVERIFY2(big5::byteLength(fields[1].toString().trimmed()) <= 20, qPrintable(where)); // 商品名稱 of a sale
            // Text is compared with its padding. The column in a failure message is the place in
            // this list: 9 there means table column 10, because 建檔日期 was skipped.
            for (int column = 0; column < fields.size(); ++column)
                QVERIFY2(fields[column] == master[i][column],
                         qPrintable(QStringLiteral("%1 欄 %2：%3 / %4")
                                        .arg(where)
                                        .arg(column)
                                        .arg(fields[column].toString(), master[i][column].toString())));
        }

        const DeviceMap devices = DeviceMap::load(dir.filePath("nalosale.ini"));
        // The settings have to lead back into the store's own folder with full paths, so that the
        // demo's output goes to files there and not to a printer or a port.
        QCOMPARE(devices.lpt1(), dir.filePath("lpt1.txt"));
        QCOMPARE(devices.com(1), dir.filePath("com1.txt"));
        QCOMPARE(devices.com(2), dir.filePath("com2.txt"));
        QCOMPARE(devices.exportFolder(), dir.filePath("export"));
        QCOMPARE(devices.conversionFolder(), dir.filePath("conversion"));
        QVERIFY(QFileInfo(devices.exportFolder()).isDir() && QFileInfo(devices.conversionFolder()).isDir());

        // The same seed gives the same store; a folder that holds one is refused and left as it was.
        const QString again = base.filePath("again");
        // The same --today is given as for the first store, because the day is stored with the
        // products.
        QCOMPARE(naloctl(base.path(), {"--today", "2024-03-05", "demo", again}).code, 0);
        QCOMPARE(digest(QDir(again).filePath("pnmaster.txt")), digest(dir.filePath("pnmaster.txt")));
        const QByteArray store = digest(dir.filePath("nalo.mdb"));
        const Run refused = naloctl(base.path(), {"demo", folder});
        QVERIFY(refused.code != 0);
        QVERIFY2(refused.err.contains("已經存在"), qPrintable(refused.err));
        QCOMPARE(digest(dir.filePath("nalo.mdb")), store);
    }
};

// Starts a QCoreApplication, so the tests need no display. The .moc file is included below because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_Naloctl)
#include "tst_Naloctl.moc"
