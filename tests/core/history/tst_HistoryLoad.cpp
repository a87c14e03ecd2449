// The head office's sales history on a real PostgreSQL server of the test's own, through naloctl
// history init and load: every row of a store file once, a file loaded again changing nothing, a
// changed re-send replacing its batch, a stall's files of consecutive days (each holding the days
// before) keeping each sale once in whatever order they come, two contents of one batch in one load, a
// broken file loading nothing while the others load, the characters where PostgreSQL's own BIG5 table
// and code page 950 differ arriving intact, the server going away mid-load, a server that never
// answers, and a connection string with a secret refused without being repeated.

#include "NaloctlRun.h"
#include "PgCluster.h"
#include "StoreLines.h"
#include "platform/DeviceMap.h"
#include "shared/Big5.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace nalo;
using nalo::test::naloctl;
using nalo::test::PgCluster;
using nalo::test::Run;
using nalo::test::storeLine;
using nalo::test::writeFile;

class tst_HistoryLoad : public QObject {
    Q_OBJECT

    std::unique_ptr<PgCluster> m_pg;
    QTemporaryDir m_office;

    QString path(const QString &name) const { return m_office.filePath(name); }
    QString sql(const QString &statement) { return m_pg->psql(statement).trimmed(); }
    Run history(const QStringList &arguments) { return naloctl(m_office.path(), QStringList{"history"} + arguments); }

private slots:
    void initTestCase()
    {
        m_pg = std::make_unique<PgCluster>();
        QVERIFY2(m_pg->problem().isEmpty(), qPrintable(m_pg->problem()));
        QVERIFY2(m_pg->createDatabase(), qPrintable(m_pg->problem()));
        writeFile(path(DeviceMap::kFile), m_pg->historySetting());
        const Run init = history({"init"});
        QVERIFY2(init.code == 0, qPrintable(init.err));
        QVERIFY(init.out.contains("已建立"));
        // A second init finds the tables current.
        QCOMPARE(history({"init"}).code, 0);
    }

    void init()
    {
        // Each test starts from an empty history.
        QCOMPARE(sql("TRUNCATE 歷史銷售, 每日攤位銷售, 日期來源, 每月商品銷售, 載入批次; SELECT 1"), QString("1"));
    }

    void aFileIsOneBatchLoadedOnce()
    {
        writeFile(path("20240305A01nalosale2.txt"),
                  storeLine("P1", test::kMouseBig5, "100", "2", "AB00000001")
                      + storeLine("P2", "KB", "50.5", "-1", "AB00000001")
                      + storeLine("P3", "CABLE", "30", "1", "AB00000002", "2024/02/29"));
        writeFile(path("20240305B07nalosale3.bak"), storeLine("P1", test::kMouseBig5, "100", "1", "CD00000001"));
        Run load =
            history({"load", "--sessions", "2", path("20240305A01nalosale2.txt"), path("20240305B07nalosale3.bak")});
        QVERIFY2(load.code == 0, qPrintable(load.err));
        QVERIFY(load.out.contains("已存入 20240305A01nalosale2.txt：3 筆"));
        QVERIFY(load.out.contains("已存入 20240305B07nalosale3.bak：1 筆"));
        // Typed columns, the texts as the daily load keeps them (padding blanks, the name trimmed), in
        // the month partitions of their sale dates.
        QCOMPARE(
            sql("SELECT string_agg(concat_ws('|', 行號, 料號, 商品名稱, 價格, 數量, 發票號碼, 交易日期, s.攤位代號), ';' "
                "ORDER BY 檔名, 行號) FROM 歷史銷售 s JOIN 載入批次 USING (批次)"),
            QString(
                "1|P1           |滑鼠|100|2|AB00000001|2024-03-05|2;2|P2           |KB|50.5|-1|AB00000001|2024-03-05|2;"
                "3|P3           |CABLE|30|1|AB00000002|2024-02-29|2;1|P1           |滑鼠|100|1|CD00000001|2024-03-05|2"));
        QCOMPARE(sql("SELECT count(*) FROM 歷史銷售_202402"), QString("1"));
        QCOMPARE(
            sql("SELECT string_agg(concat_ws('|', 檔名, 門市代號, 攤位代號, 檔案日期, 筆數, length(sha256)), ';' ORDER BY 檔名) "
                "FROM 載入批次"),
            QString("20240305A01nalosale2.txt|A01|2|2024-03-05|3|64;20240305B07nalosale3.txt|B07|3|2024-03-05|1|64"));

        // The same bytes again, also under the loaded name: passed over.
        QVERIFY(QFile::rename(path("20240305A01nalosale2.txt"), path("20240305A01nalosale2.bak")));
        load = history({"load", path("20240305A01nalosale2.bak")});
        QCOMPARE(load.code, 0);
        QVERIFY2(load.out.contains("略過 20240305A01nalosale2.bak：與已存入的內容相同"), qPrintable(load.out));
        QCOMPARE(sql("SELECT count(*) FROM 歷史銷售"), QString("4"));

        // A changed re-send replaces the batch: its old rows go, the other file's stay.
        writeFile(path("20240305A01nalosale2.txt"), storeLine("P9", test::kMouseBig5, "70", "1", "AB00000009"));
        load = history({"load", path("20240305A01nalosale2.txt")});
        QCOMPARE(load.code, 0);
        QVERIFY(load.out.contains("已取代 20240305A01nalosale2.txt：1 筆"));
        QCOMPARE(sql("SELECT string_agg(btrim(料號), ',' ORDER BY 料號) FROM 歷史銷售"), QString("P1,P9"));
        QCOMPARE(
            sql("SELECT string_agg(concat_ws('|', 交易日期, 攤位代號, 筆數, 發票數, 數量, 營業額), ';' ORDER BY 交易日期, 營業額) "
                "FROM 每日攤位銷售"),
            QString("2024-03-05|2|1|1|1|70;2024-03-05|2|1|1|1|100"));
    }

    void aStallsDailyFilesKeepEachSaleOnceInAnyOrder()
    {
        // Each day's file holds every sale of the days before. The export after the second day's lost a
        // line that day: a late same-day void, so the day's rows in the newer file are fewer.
        const QByteArray first = storeLine("P1", test::kMouseBig5, "100", "1", "AB00000001", "2024/03/01")
                                 + storeLine("P2", "KB", "33.3", "3", "AB00000001", "2024/03/01");
        const QByteArray second = storeLine("P3", "CABLE", "30", "2", "AB00000002", "2024/03/02")
                                  + storeLine("P1", test::kMouseBig5, "100", "1", "AB00000003", "2024/03/02");
        const QByteArray secondLater = storeLine("P3", "CABLE", "30", "2", "AB00000002", "2024/03/02");
        const QByteArray third = storeLine("P2", "KB", "-33.3", "1", "AB00000001", "2024/03/03", "C")
                                 + storeLine("P2", "KB", "33.3", "1", "AB00000004", "2024/03/03");
        writeFile(path("20240301A01nalosale2.txt"), first);
        writeFile(path("20240302A01nalosale2.txt"), first + second);
        writeFile(path("20240303A01nalosale2.txt"), first + secondLater + third);
        const auto rows = [&] {
            return sql("SELECT string_agg(concat_ws('|', 交易日期, btrim(料號), btrim(發票號碼), 數量, 沖銷欄), ';' "
                       "ORDER BY 交易日期, 發票號碼, 料號, 沖銷欄) FROM 歷史銷售");
        };
        const QString expected =
            "2024-03-01|P1|AB00000001|1|N;2024-03-01|P2|AB00000001|3|N;2024-03-02|P3|AB00000002|2|N;"
            "2024-03-03|P2|AB00000001|1|C;2024-03-03|P2|AB00000004|1|N";
        // The sums kept beside the rows count the same rows.
        const auto sumsAgree = [&] {
            QCOMPARE(
                sql("SELECT (SELECT sum(筆數) FROM 每日攤位銷售) || ' ' || (SELECT sum(筆數) FROM 每月商品銷售) || ' ' || "
                    "(SELECT trim_scale(sum(營業額)) FROM 每月商品銷售) || ' ' || "
                    "(SELECT trim_scale(sum(數量 * 價格)) FROM 歷史銷售 WHERE 沖銷欄 <> 'Y')"),
                QString("5 5 259.9 259.9"));
        };

        // Newest first, then the older ones in parallel sessions: they replace nothing.
        Run load = history({"load", path("20240303A01nalosale2.txt")});
        QVERIFY2(load.code == 0, qPrintable(load.err));
        load = history({"load", "--sessions", "2", path("20240301A01nalosale2.txt"), path("20240302A01nalosale2.txt")});
        QVERIFY2(load.code == 0, qPrintable(load.err));
        QVERIFY2(load.out.contains("已存入 20240302A01nalosale2.txt：4 筆（其中 2 天以較新的檔案為準，沒有取代）"),
                 qPrintable(load.out));
        QCOMPARE(rows(), expected);
        sumsAgree();

        // Day by day, as the head office gets them: the same rows.
        QCOMPARE(sql("TRUNCATE 歷史銷售, 每日攤位銷售, 日期來源, 每月商品銷售, 載入批次; SELECT 1"), QString("1"));
        for (const char *name : {"20240301A01nalosale2.txt", "20240302A01nalosale2.txt", "20240303A01nalosale2.txt"}) {
            load = history({"load", path(name)});
            QVERIFY2(load.code == 0, qPrintable(load.err));
        }
        QCOMPARE(rows(), expected);
        sumsAgree();
        // The first day's rows came once, from the first file: the later files found them the same.
        QCOMPARE(
            sql("SELECT string_agg(DISTINCT 檔名, ',') FROM 歷史銷售 JOIN 載入批次 USING (批次) WHERE 交易日期 = '2024-03-01'"),
            QString("20240301A01nalosale2.txt"));

        // An older file changed and sent again replaces nothing; the newest, changed, replaces exactly
        // the dates it carries, and what it no longer carries goes.
        writeFile(path("20240302A01nalosale2.txt"), storeLine("P9", "OLD", "1", "1", "AB00000009", "2024/03/01"));
        QCOMPARE(history({"load", path("20240302A01nalosale2.txt")}).code, 0);
        QCOMPARE(rows(), expected);
        writeFile(path("20240303A01nalosale2.txt"), first + third);
        load = history({"load", path("20240303A01nalosale2.txt")});
        QVERIFY(load.out.contains("已取代 20240303A01nalosale2.txt"));
        QCOMPARE(rows(), "2024-03-01|P1|AB00000001|1|N;2024-03-01|P2|AB00000001|3|N;"
                         "2024-03-03|P2|AB00000001|1|C;2024-03-03|P2|AB00000004|1|N");
        QCOMPARE(sql("SELECT count(*) FROM 每日攤位銷售 WHERE 交易日期 = '2024-03-02'"), QString("0"));
    }

    void twoContentsOfOneBatchInOneLoad_data()
    {
        QTest::addColumn<int>("sessions");
        QTest::newRow("one session") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("four") << 4;
    }

    void twoContentsOfOneBatchInOneLoad()
    {
        QFETCH(int, sessions);
        // Other files around them, so the sessions have work of their own.
        QStringList files;
        for (int f = 0; f < 6; ++f) {
            const QString name = QStringLiteral("20240310B%1nalosale2.txt").arg(f);
            writeFile(path(name), storeLine("P1", "X", "1", "1", "BB0000000" + QByteArray::number(f)));
            files << path(name);
        }
        writeFile(path("20240310A01nalosale2.bak"), storeLine("P1", "OLD", "1", "1", "AB00000001"));
        writeFile(path("20240310A01nalosale2.txt"), storeLine("P2", "NEW", "1", "1", "AB00000002"));
        files.insert(1, path("20240310A01nalosale2.bak"));
        files << path("20240310A01nalosale2.txt");
        const Run load = history(QStringList{"load", "--sessions", QString::number(sessions)} + files);
        QVERIFY2(load.code == 0, qPrintable(load.err));
        // The last one given stays, and the run says the two differ.
        QCOMPARE(
            sql("SELECT btrim(料號) FROM 歷史銷售 JOIN 載入批次 USING (批次) WHERE 檔名 = '20240310A01nalosale2.txt'"),
            QString("P2"));
        QVERIFY2(
            load.err.contains("20240310A01nalosale2.bak 與 20240310A01nalosale2.txt 是同一個門市匯出檔，內容卻不同"),
            qPrintable(load.err));
    }

    void aBrokenFileLoadsNothingAndTheOthersLoad()
    {
        writeFile(path("20240306A01nalosale2.txt"), storeLine("P1", test::kMouseBig5, "100", "1", "AB00000001")
                                                        + storeLine("P2", test::kMouseBig5, "1O0", "1", "AB00000001"));
        writeFile(path("20240306A02nalosale2.txt"),
                  storeLine("P1", test::kMouseBig5, "100", "1", "AB00000003", "2024/13/01"));
        writeFile(path("20240306A03nalosale2.txt"), storeLine("P1", test::kMouseBig5, "100", "1", "AB00000002"));
        writeFile(path("notes.txt"), storeLine("P1", test::kMouseBig5, "100", "1", "AB00000002"));
        // "nalosale" at the eighth character, but no day before it.
        writeFile(path("2024030nalosale4.txt"), storeLine("P1", test::kMouseBig5, "100", "1", "AB00000002"));
        const Run load = history({"load", path("20240306A01nalosale2.txt"), path("20240306A02nalosale2.txt"),
                                  path("20240306A03nalosale2.txt"), path("notes.txt"), path("20240306A09nalosale2.txt"),
                                  path("2024030nalosale4.txt")});
        QCOMPARE(load.code, 1);
        QVERIFY2(load.err.contains("20240306A01nalosale2.txt 沒有存入：第 2 行：價格不是數字「1O0     」"),
                 qPrintable(load.err));
        QVERIFY(load.err.contains(
            "20240306A02nalosale2.txt 沒有存入：第 1 行：交易日期「2024/13/01」不是 yyyy/mm/dd 的日期"));
        QVERIFY(load.err.contains("notes.txt 沒有存入：不是門市匯出檔的檔名"));
        QVERIFY(load.err.contains("2024030nalosale4.txt 沒有存入：不是門市匯出檔的檔名"));
        QVERIFY(load.err.contains("20240306A09nalosale2.txt 沒有存入：找不到 "));
        QVERIFY(load.out.contains("已存入 20240306A03nalosale2.txt：1 筆"));
        QCOMPARE(sql("SELECT string_agg(檔名, ',') FROM 載入批次"), QString("20240306A03nalosale2.txt"));
        QCOMPARE(sql("SELECT count(*) FROM 歷史銷售"), QString("1"));
    }

    void charactersWhereTheTablesDifferArriveIntact()
    {
        // The ETEN box-drawing characters F9DD to F9FE and A1C3: code page 950 has them all, the
        // server's own BIG5 conversion refuses or replaces some. Ten bytes of name per line.
        QByteArray bytes;
        QList<QByteArray> names;
        QByteArray name;
        for (int trail = 0xDD; trail <= 0xFE; ++trail) {
            name += char(0xF9);
            name += char(trail);
            if (name.size() == 10 || trail == 0xFE) {
                names << name;
                name.clear();
            }
        }
        names << QByteArray::fromHex("a1c3a1c3");
        for (int i = 0; i < names.size(); ++i)
            bytes += storeLine("BOX" + QByteArray::number(i), names[i], "1", "1", "AB00000001");
        writeFile(path("20240307A01nalosale2.txt"), bytes);
        const Run load = history({"load", path("20240307A01nalosale2.txt")});
        QVERIFY2(load.code == 0, qPrintable(load.err));
        QStringList expected;
        for (const QByteArray &n : names)
            expected << big5::decode(n);
        QCOMPARE(sql("SELECT string_agg(商品名稱, ',' ORDER BY 行號) FROM 歷史銷售"), expected.join(u','));
        // Four of them by their code points, as the program's table has them.
        const QString stored = sql("SELECT string_agg(商品名稱, '' ORDER BY 行號) FROM 歷史銷售");
        for (const char16_t point : {u'\u2550', u'\u255E', u'\u2561', u'\u256A', u'\uFFE3'})
            QVERIFY2(stored.contains(QChar(point)), qPrintable(QString::number(point, 16)));
    }

    void theServerGoingAwayLeavesTheFileForTheNextLoad()
    {
        writeFile(path("20240308A01nalosale2.txt"), storeLine("P1", test::kMouseBig5, "100", "1", "AB00000001"));
        QVERIFY2(m_pg->stop(), qPrintable(m_pg->problem()));
        const Run load = history({"load", path("20240308A01nalosale2.txt")});
        QVERIFY2(m_pg->start(), qPrintable(m_pg->problem()));
        QCOMPARE(load.code, 1);
        QVERIFY2(load.err.contains("無法連上銷售歷史資料庫"), qPrintable(load.err));
        QVERIFY(QFile::exists(path("20240308A01nalosale2.txt")));
        const Run again = history({"load", path("20240308A01nalosale2.txt")});
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QCOMPARE(sql("SELECT count(*) FROM 歷史銷售"), QString("1"));
    }

    void theServerGoingAwayMidLoadLeavesEachBatchWholeOrAbsent()
    {
        QStringList files;
        for (int f = 0; f < 80; ++f) {
            QByteArray bytes;
            for (int k = 0; k < 2000; ++k)
                bytes +=
                    storeLine("P" + QByteArray::number(k), test::kMouseBig5, "100", "1", "AB" + QByteArray::number(f));
            const QString name = QStringLiteral("20240309A%1nalosale2.txt").arg(f, 2, 10, QLatin1Char('0'));
            writeFile(path(name), bytes);
            files << path(name);
        }
        QProcess load;
        load.setWorkingDirectory(m_office.path());
        load.start(qEnvironmentVariable("NALO_NALOCTL"), QStringList{"history", "load", "--sessions", "1"} + files);
        QVERIFY(load.waitForStarted());
        // Once the first files are in, the server stops at once.
        QTRY_VERIFY_WITH_TIMEOUT(sql("SELECT count(*) FROM 載入批次 WHERE sha256 <> ''").toInt() >= 2, 20'000);
        QVERIFY2(m_pg->stop(), qPrintable(m_pg->problem()));
        QVERIFY(load.waitForFinished(60'000));
        QVERIFY2(m_pg->start(), qPrintable(m_pg->problem()));
        const QString err = QString::fromUtf8(load.readAllStandardError());
        QCOMPARE(load.exitCode(), 1);
        QVERIFY2(err.contains("連線中斷") || err.contains("無法連上銷售歷史資料庫"), qPrintable(err));
        const int loaded = sql("SELECT count(*) FROM 載入批次").toInt();
        QVERIFY2(loaded >= 2 && loaded < 80, qPrintable(QString::number(loaded)));
        QCOMPARE(sql("SELECT count(*) FROM 歷史銷售"), QString::number(loaded * 2000));
        for (const QString &file : files)
            QVERIFY(QFile::exists(file));

        // The next load takes the rest and passes over what came in whole.
        const Run again = history(QStringList{"load"} + files);
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QCOMPARE(again.out.count("略過 "), loaded);
        QCOMPARE(sql("SELECT count(*) FROM 歷史銷售"), QString::number(80 * 2000));
    }

    void aPasswordInTheSettingIsRefusedUnrepeated_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("key") << m_pg->connectionString() + " password=Secret42";
        QTest::newRow("uri") << "postgresql://postgres:Secret42@localhost/nalo";
        QTest::newRow("uri parameter") << "postgresql:///nalo?password=Secret42";
        QTest::newRow("ssl key's password") << m_pg->connectionString() + " sslpassword=Secret42";
        QTest::newRow("uri inside dbname") << "dbname='postgresql://postgres:Secret42@localhost/nalo'";
        QTest::newRow("keywords inside dbname") << "host=/tmp dbname='host=/tmp password=Secret42'";
    }

    void aPasswordInTheSettingIsRefusedUnrepeated()
    {
        QFETCH(QString, setting);
        QTemporaryDir folder;
        writeFile(folder.filePath(DeviceMap::kFile), "[history]\ndatabase=" + setting.toUtf8() + "\n");
        const Run init = naloctl(folder.path(), {"history", "init"});
        QCOMPARE(init.code, 1);
        QVERIFY2(init.err.contains("不可含密碼"), qPrintable(init.err));
        QVERIFY(!init.err.contains("Secret42") && !init.out.contains("Secret42"));
    }

    void aFailedConnectionRepeatsNothingOfTheSetting()
    {
        QTemporaryDir folder;
        writeFile(folder.filePath(DeviceMap::kFile),
                  "[history]\ndatabase=" + m_pg->connectionString("NoSuchBase42").toUtf8() + "\n");
        const Run report = naloctl(folder.path(), {"history", "report", "--from", "2024-03-01", "--to", "2024-03-31"});
        QCOMPARE(report.code, 1);
        QVERIFY2(report.err.contains("無法連上銷售歷史資料庫：沒有這個資料庫或使用者"), qPrintable(report.err));
        // What to do names the database; libpq's own text, which may quote the whole setting, is not shown.
        QVERIFY2(report.err.contains("伺服器上沒有資料庫「NoSuchBase42」"), qPrintable(report.err));
        QVERIFY2(!report.err.contains("does not exist") && !report.err.contains("FATAL"), qPrintable(report.err));
    }

    void aServerThatNeverAnswersTimesOut()
    {
        // A port that takes the connection and never says a word.
        const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(silent >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(silent, reinterpret_cast<sockaddr *>(&address), length) == 0);
        QVERIFY(::listen(silent, 8) == 0);
        QVERIFY(::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length) == 0);
        const QByteArray setting = "host=127.0.0.1 port=" + QByteArray::number(ntohs(address.sin_port))
                                   + " user=postgres dbname=nalo connect_timeout=2";

        QTemporaryDir office;
        QCOMPARE(naloctl(office.path(), {"init", "--head-office", "--name", "總公司", "--store-code", "7"}).code, 0);
        QFile ini(QDir(office.path()).filePath(DeviceMap::kFile));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("\n[history]\ndatabase=" + setting + "\n");
        ini.close();
        writeFile(QDir(office.path()).filePath("20240311A01nalosale2.txt"),
                  storeLine("P1", "X", "1", "1", "AB00000001"));
        writeFile(QDir(office.path()).filePath("20240311A02nalosale2.txt"),
                  storeLine("P1", "X", "1", "1", "AB00000002"));

        const Run report = naloctl(office.path(), {"history", "report", "--from", "2024-03-01", "--to", "2024-03-31"});
        QCOMPARE(report.code, 1);
        QVERIFY2(report.err.contains("無法連上銷售歷史資料庫：伺服器在時限內沒有回應"), qPrintable(report.err));
        // The merge goes on: the day's table is loaded, the files keep their names for the next load.
        const Run merged = naloctl(office.path(), {"merge"});
        ::close(silent);
        QCOMPARE(merged.code, 1);
        QVERIFY2(merged.err.contains(
                     "20240311A02nalosale2.txt 已載入，但沒有存入銷售歷史，檔名不變：無法連上銷售歷史資料庫"),
                 qPrintable(merged.err));
        QVERIFY(QFile::exists(QDir(office.path()).filePath("20240311A01nalosale2.txt")));
        QVERIFY(QFile::exists(QDir(office.path()).filePath("20240311A02nalosale2.txt")));
    }

    void aVersionOneHistoryKeepsTheNewestFilesRowsOnUpgrade()
    {
        QVERIFY2(m_pg->createDatabase("upgrade"), qPrintable(m_pg->problem()));
        QTemporaryDir folder;
        writeFile(folder.filePath(DeviceMap::kFile), m_pg->historySetting("upgrade"));
        const auto in = [&](const QString &statement) { return m_pg->psql(statement, "upgrade").trimmed(); };
        QCOMPARE(naloctl(folder.path(), {"history", "init"}).code, 0);
        const QByteArray first = storeLine("P1", test::kMouseBig5, "100", "1", "AB00000001", "2024/03/01");
        writeFile(folder.filePath("20240301A01nalosale2.txt"), first);
        writeFile(folder.filePath("20240302A01nalosale2.txt"),
                  first + storeLine("P2", "KB", "-50", "1", "AB00000001", "2024/03/02", "C"));
        // Day by day: the first day's rows are the first file's.
        QCOMPARE(naloctl(folder.path(), {"history", "load", "20240301A01nalosale2.txt"}).code, 0);
        QCOMPARE(naloctl(folder.path(), {"history", "load", "20240302A01nalosale2.txt"}).code, 0);
        // As version 1 left it: the first day's rows once more, as the second file's, and the sums of
        // the rows N alone.
        QCOMPARE(
            in("INSERT INTO 歷史銷售 SELECT (SELECT 批次 FROM 載入批次 WHERE 檔名 LIKE '20240302%'), 行號, 料號, 商品名稱, "
               "價格, 數量, 訂單號碼, 發票號碼, 發票種類, 交易類別, 訂金, 信用卡號, 統一編號, 交易日期, 回傳資料, 沖銷欄, "
               "訂單總價, 沖應收, 攤位代號 FROM 歷史銷售 WHERE 交易日期 = '2024-03-01'; "
               "DROP TABLE 日期來源, 每月商品銷售; ALTER TABLE 每日攤位銷售 DROP COLUMN 退貨前營業額; DELETE FROM 每日攤位銷售; "
               "INSERT INTO 每日攤位銷售 SELECT 批次, 交易日期, 攤位代號, count(*), count(DISTINCT 發票號碼), sum(數量), "
               "sum(數量 * 價格) FROM 歷史銷售 WHERE 沖銷欄 = 'N' GROUP BY 1, 2, 3; UPDATE 歷史版本 SET 版本 = 1; SELECT 1"),
            QString("1"));
        const Run upgrade = naloctl(folder.path(), {"history", "init"});
        QVERIFY2(upgrade.out.contains("已從第 1 版升級到第 2 版"), qPrintable(upgrade.out + upgrade.err));
        QCOMPARE(in("SELECT string_agg(concat_ws('|', 交易日期, 檔名, btrim(料號)), ';' ORDER BY 交易日期) "
                    "FROM 歷史銷售 JOIN 載入批次 USING (批次)"),
                 QString("2024-03-01|20240302A01nalosale2.txt|P1;2024-03-02|20240302A01nalosale2.txt|P2"));
        const Run report =
            naloctl(folder.path(), {"history", "report", "--from", "2024-03-01", "--to", "2024-03-31", "--csv"});
        QCOMPARE(report.out, QString("日期,筆數,發票數,數量,營業額,退貨前營業額\r\n2024/03/01,1,1,1,100,100\r\n"
                                     "2024/03/02,1,0,-1,-50,0\r\n"));
        const Run products = naloctl(folder.path(), {"history", "report", "--from", "2024-03-01", "--to", "2024-03-31",
                                                     "--by", "product", "--csv"});
        QCOMPARE(products.out,
                 QString("料號,商品名稱,筆數,數量,營業額,退貨前營業額\r\nP1,滑鼠,1,1,100,100\r\nP2,KB,1,-1,-50,0\r\n"));
        // The first file again, changed: the newer one holds its date.
        writeFile(folder.filePath("20240301A01nalosale2.txt"),
                  storeLine("P9", "X", "1", "1", "AB00000009", "2024/03/01"));
        QCOMPARE(naloctl(folder.path(), {"history", "load", "20240301A01nalosale2.txt"}).code, 0);
        QCOMPARE(in("SELECT string_agg(btrim(料號), ',' ORDER BY 料號) FROM 歷史銷售"), QString("P1,P2"));
    }

    void initMakesTheComingMonthsAhead()
    {
        QStringList months;
        for (int m = 0; m <= 3; ++m)
            months << "'歷史銷售_" + QDate::currentDate().addMonths(m).toString("yyyyMM") + "'";
        QCOMPARE(sql("SELECT count(*) FROM pg_class WHERE relname IN (" + months.join(',') + ")"), QString("4"));
    }
};

QTEST_GUILESS_MAIN(tst_HistoryLoad)
#include "tst_HistoryLoad.moc"
