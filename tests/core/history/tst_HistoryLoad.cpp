// The head office's sales history on a real PostgreSQL server of the test's own, through naloctl
// history init and load: every row of a store file once, a file loaded again changing nothing, a
// changed re-send replacing its batch, a broken file loading nothing while the others load, the
// characters where PostgreSQL's own BIG5 table and code page 950 differ arriving intact, the server
// going away mid-load, and a connection string with a password refused without being repeated.

#include "NaloctlRun.h"
#include "PgCluster.h"
#include "StoreLines.h"
#include "platform/DeviceMap.h"
#include "shared/Big5.h"

#include <QtTest>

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
        QCOMPARE(sql("TRUNCATE 歷史銷售, 每日攤位銷售, 載入批次; SELECT 1"), QString("1"));
    }

    void aFileIsOneBatchLoadedOnce()
    {
        writeFile(path("20240305A01nalosale2.txt"), storeLine("P1", test::kMouseBig5, "100", "2", "AB00000001")
                                                        + storeLine("P2", "KB", "50.5", "-1", "AB00000001")
                                                        + storeLine("P3", "CABLE", "30", "1", "AB00000002", "2024/02/29"));
        writeFile(path("20240305B07nalosale3.bak"), storeLine("P1", test::kMouseBig5, "100", "1", "CD00000001"));
        Run load = history({"load", "--sessions", "2", path("20240305A01nalosale2.txt"), path("20240305B07nalosale3.bak")});
        QVERIFY2(load.code == 0, qPrintable(load.err));
        QVERIFY(load.out.contains("已存入 20240305A01nalosale2.txt：3 筆"));
        QVERIFY(load.out.contains("已存入 20240305B07nalosale3.bak：1 筆"));
        // Typed columns, the texts as the daily load keeps them (padding blanks, the name trimmed), in
        // the month partitions of their sale dates.
        QCOMPARE(sql("SELECT string_agg(concat_ws('|', 行號, 料號, 商品名稱, 價格, 數量, 發票號碼, 交易日期, s.攤位代號), ';' "
                     "ORDER BY 檔名, 行號) FROM 歷史銷售 s JOIN 載入批次 USING (批次)"),
                 QString("1|P1           |滑鼠|100|2|AB00000001|2024-03-05|2;2|P2           |KB|50.5|-1|AB00000001|2024-03-05|2;"
                         "3|P3           |CABLE|30|1|AB00000002|2024-02-29|2;1|P1           |滑鼠|100|1|CD00000001|2024-03-05|2"));
        QCOMPARE(sql("SELECT count(*) FROM 歷史銷售_202402"), QString("1"));
        QCOMPARE(sql("SELECT string_agg(concat_ws('|', 檔名, 門市代號, 攤位代號, 檔案日期, 筆數, length(sha256)), ';' ORDER BY 檔名) "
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
        QCOMPARE(sql("SELECT string_agg(concat_ws('|', 交易日期, 攤位代號, 筆數, 發票數, 數量, 營業額), ';' ORDER BY 交易日期, 營業額) "
                     "FROM 每日攤位銷售"),
                 QString("2024-03-05|2|1|1|1|70;2024-03-05|2|1|1|1|100"));
    }

    void aBrokenFileLoadsNothingAndTheOthersLoad()
    {
        writeFile(path("20240306A01nalosale2.txt"),
                  storeLine("P1", test::kMouseBig5, "100", "1", "AB00000001") + storeLine("P2", test::kMouseBig5, "1O0", "1", "AB00000001"));
        writeFile(path("20240306A02nalosale2.txt"), storeLine("P1", test::kMouseBig5, "100", "1", "AB00000003", "2024/13/01"));
        writeFile(path("20240306A03nalosale2.txt"), storeLine("P1", test::kMouseBig5, "100", "1", "AB00000002"));
        writeFile(path("notes.txt"), storeLine("P1", test::kMouseBig5, "100", "1", "AB00000002"));
        const Run load = history({"load", path("20240306A01nalosale2.txt"), path("20240306A02nalosale2.txt"),
                                  path("20240306A03nalosale2.txt"), path("notes.txt"), path("20240306A09nalosale2.txt")});
        QCOMPARE(load.code, 1);
        QVERIFY2(load.err.contains("20240306A01nalosale2.txt 沒有存入：第 2 行：價格不是數字「1O0     」"), qPrintable(load.err));
        QVERIFY(load.err.contains("20240306A02nalosale2.txt 沒有存入：第 1 行：交易日期「2024/13/01」不是 yyyy/mm/dd 的日期"));
        QVERIFY(load.err.contains("notes.txt 沒有存入：不是門市匯出檔的檔名"));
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
                bytes += storeLine("P" + QByteArray::number(k), test::kMouseBig5, "100", "1", "AB" + QByteArray::number(f));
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
};

QTEST_GUILESS_MAIN(tst_HistoryLoad)
#include "tst_HistoryLoad.moc"
