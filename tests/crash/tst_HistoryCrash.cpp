// The history's load killed with SIGKILL at random moments (the worker's "history-load" replaces the
// batches of three store files round after round): after every kill each batch is wholly there, its
// rows those of one version of its file and its daily sums theirs, or absent; no row is left without
// its batch.

#include "CrashHarness.h"
#include "PgCluster.h"
#include "TestStore.h"
#include "platform/DeviceMap.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::test;

namespace {

constexpr int kKills = 40;

// One line per batch that is not whole, and one for rows without a batch; empty when all is well.
const char *const kCheck =
    "SELECT concat(b.檔名, ': ', b.筆數, ' rows counted, ', count(s.行號), ' there, versions ', "
    "              string_agg(DISTINCT btrim(s.發票號碼), ',')) "
    "FROM 載入批次 b LEFT JOIN 歷史銷售 s USING (批次) GROUP BY b.批次, b.檔名, b.筆數 "
    "HAVING count(s.行號) <> b.筆數 OR count(DISTINCT s.發票號碼) <> 1 "
    "    OR b.筆數 <> 1000 + 500 * substr(min(btrim(s.發票號碼)), 2, 1)::int "
    "    OR min(btrim(s.發票號碼)) NOT LIKE 'V_F' || substr(b.檔名, 11, 1) "
    "    OR count(DISTINCT s.料號) <> b.筆數 "
    "    OR b.筆數 <> (SELECT sum(d.筆數) FROM 每日攤位銷售 d WHERE d.批次 = b.批次) "
    "UNION ALL SELECT concat('rows without a batch: ', count(*)) FROM 歷史銷售 WHERE 批次 NOT IN (SELECT 批次 FROM 載入批次) "
    "HAVING count(*) > 0";

} // namespace

class tst_HistoryCrash : public QObject {
    Q_OBJECT
private slots:
    void theHistoryLoadSurvivesBeingKilledAnywhere()
    {
        PgCluster pg;
        QVERIFY2(pg.problem().isEmpty(), qPrintable(pg.problem()));
        QVERIFY2(pg.createDatabase(), qPrintable(pg.problem()));
        TestStore store(true);
        {
            QFile ini(store.path(DeviceMap::kFile));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(pg.historySetting());
        }
        QCOMPARE(qEnvironmentVariableIsEmpty("NALO_NALOCTL"), false);
        QProcess init;
        init.setWorkingDirectory(store.path(QString()));
        init.start(qEnvironmentVariable("NALO_NALOCTL"), {"history", "init"});
        QVERIFY(init.waitForFinished() && init.exitCode() == 0);

        const quint32 seed = crashSeed();
        QMap<QString, QString> versionOf; // file -> its batch's version at the last check
        int replaced = 0;
        const QString problem = killRepeatedly("history-load", store.path(QString()), seed, kKills, [&]() -> QString {
            const QString wrong = pg.psql(QString::fromUtf8(kCheck));
            if (wrong.isNull())
                return pg.problem();
            if (!wrong.trimmed().isEmpty())
                return wrong.trimmed();
            for (const QString &line :
                 pg.psql("SELECT 檔名 || ' ' || min(發票號碼) FROM 載入批次 JOIN 歷史銷售 USING (批次) "
                         "GROUP BY 檔名")
                     .split('\n', Qt::SkipEmptyParts)) {
                const QString file = line.section(' ', 0, 0);
                replaced += versionOf.contains(file) && versionOf[file] != line;
                versionOf[file] = line;
            }
            return QString();
        });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The kills landed in the work: batches were replaced again and again.
        QVERIFY2(
            replaced >= 5,
            qPrintable(
                QStringLiteral("only %1 replacements seen in %2 runs (seed %3)").arg(replaced).arg(kKills).arg(seed)));
    }
};

QTEST_GUILESS_MAIN(tst_HistoryCrash)
#include "tst_HistoryCrash.moc"
