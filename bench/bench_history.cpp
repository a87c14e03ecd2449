// The head office's sales history on a PostgreSQL 15 server of the benchmark's own (fsync on, as a
// real server): a day of 300 stalls (300 store files of 2,000 lines) loaded by naloctl history load,
// against the daily SQLite merge of the same rows (naloctl merge, ten files a load, 30 loads into
// nalomerge.mdb); a month of them (9,000 files, 18,000,000 rows) loaded in parallel sessions against
// one session; the peak memory of the loads; and naloctl history report --by stall on the month.
//
//   bench_history [ROUNDS] [--day-only]   ROUNDS: pairs of the day's loads (default 3)

#include "BenchData.h"
#include "BenchTools.h"
#include "PgCluster.h"
#include "Schema.h"
#include "StoreExport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <thread>

using namespace nalo;
using namespace nalo::bench;

namespace {

constexpr int kStalls = 300;
constexpr int kLines = 2000;
constexpr int kDays = 30;
constexpr int kSessions = 8;
const QDate kFirstDay(2024, 3, 1);

QString storeCode(int stall)
{
    return QStringLiteral("A%1").arg(stall / 3, 3, 10, QLatin1Char('0'));
}

QString fileName(const QDate &day, int stall)
{
    return day.toString(QStringLiteral("yyyyMMdd")) + storeCode(stall) + QStringLiteral("nalosale")
           + QString::number(2 + stall % 3) + QStringLiteral(".txt");
}

// The store files of one day in folder (kept between runs).
void writeDay(const QString &folder, const QDate &day)
{
    const QStringList words = {"無線", "光學", "滑鼠", "鍵盤", "藍牙", "耳機", "隨身碟", "螢幕", "黑色", "白色"};
    QDir().mkpath(folder);
    for (int stall = 0; stall < kStalls; ++stall) {
        const QString path = QDir(folder).filePath(fileName(day, stall));
        if (QFileInfo(path).size() == qint64(kLines) * consolidation::kRecordBytes)
            continue;
        QByteArray bytes;
        for (int k = 0; k < kLines; ++k) {
            const int n = stall * kLines + k;
            bytes += consolidation::exportRecord(
                {partNumber(n % 200'000), words[n % 10] + words[(n / 10) % 10] + QString::number(n % 97), 100 + n % 900,
                 1 + n % 3, QString(""), QStringLiteral("AB%1").arg(n / 2, 8, 10, QLatin1Char('0')), "E", "M", "N",
                 QString(""), QString(""), day.toString(QStringLiteral("yyyy/MM/dd")), "N", n % 50 ? "N" : "C", 0, "N",
                 QString::number(2 + stall % 3)});
        }
        writeBenchFile(path, bytes);
    }
}

QStringList filesOf(const QString &folder)
{
    QStringList paths;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*nalosale*.txt")}, QDir::Files, QDir::Name))
        paths << QDir(folder).filePath(name);
    return paths;
}

void fail(const QString &why)
{
    report(QStringLiteral("history: FAILED: ") + why);
    std::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int rounds = !args.isEmpty() && args[0].toInt() > 0 ? args[0].toInt() : 3;
    const bool dayOnly = args.contains(QStringLiteral("--day-only"));

    // The month's files, made in parallel once; the first day is the day of the day's benchmark.
    // Kept beside the work folders, so later runs reuse them.
    const QString probe = workFolder(QStringLiteral("history-probe"));
    const QString data = QFileInfo(probe).dir().filePath(QStringLiteral("history-files"));
    QDir(probe).removeRecursively();
    const int days = dayOnly ? 1 : kDays;
    {
        std::vector<std::thread> writers;
        for (int d = 0; d < days; ++d)
            writers.emplace_back([&, d] { writeDay(QDir(data).filePath(QString::number(d + 1)), kFirstDay.addDays(d)); });
        for (std::thread &writer : writers)
            writer.join();
    }
    const QString dayFolder = QDir(data).filePath(QStringLiteral("1"));
    const QStringList dayFiles = filesOf(dayFolder);
    if (dayFiles.size() != kStalls)
        fail(QStringLiteral("%1 store files of the day").arg(dayFiles.size()));

    test::PgCluster pg(true);
    if (!pg.problem().isEmpty() || !pg.createDatabase())
        fail(pg.problem());
    const QString office = workFolder(QStringLiteral("history-office"));
    writeBenchFile(QDir(office).filePath(QStringLiteral("nalosale.ini")),
                   pg.historySetting());
    if (!runTimed(naloctlProgram(), {QStringLiteral("history"), QStringLiteral("init")}, office).ok)
        fail(QStringLiteral("naloctl history init"));
    const auto emptyHistory = [&] {
        if (pg.psql(QStringLiteral("TRUNCATE 歷史銷售, 每日攤位銷售, 載入批次; CHECKPOINT")).isNull())
            fail(pg.problem());
    };
    const auto historyLoad = [&](const QStringList &files, int sessions) {
        const ProcessRun run = runTimed(naloctlProgram(),
                                        QStringList{QStringLiteral("history"), QStringLiteral("load"), QStringLiteral("--sessions"),
                                                    QString::number(sessions)} + files,
                                        office, QProcessEnvironment::systemEnvironment(), QString(), 3'600'000);
        if (!run.ok)
            fail(QStringLiteral("naloctl history load: ") + run.problem);
        return run.ms;
    };
    // The daily route of the same rows: ten files a load, each load into a fresh table.
    const QString merge = workFolder(QStringLiteral("history-merge"));
    const auto sqliteMerge = [&] {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(QDir(merge).filePath(kMergeFile + suffix));
        schema::createMergeFile(QDir(merge).filePath(kMergeFile));
        double ms = 0;
        for (int load = 0; load < kStalls / 10; ++load) {
            for (int f = load * 10; f < load * 10 + 10; ++f)
                if (!QFile::link(dayFiles[f], QDir(merge).filePath(QFileInfo(dayFiles[f]).fileName())))
                    fail(QStringLiteral("cannot link the store files"));
            const ProcessRun run = runTimed(naloctlProgram(), {QStringLiteral("merge")}, merge);
            if (!run.ok)
                fail(QStringLiteral("naloctl merge: ") + run.problem);
            ms += run.ms;
        }
        for (const QString &name : QDir(merge).entryList({QStringLiteral("*.bak")}, QDir::Files))
            QFile::remove(QDir(merge).filePath(name));
        return ms;
    };

    QList<double> oneMs, parallelMs, mergeMs;
    for (int round = 0; round < rounds; ++round) {
        emptyHistory();
        oneMs << historyLoad(dayFiles, 1);
        emptyHistory();
        parallelMs << historyLoad(dayFiles, kSessions);
        mergeMs << sqliteMerge();
    }
    const QString rows = pg.psql(QStringLiteral("SELECT count(*) FROM 歷史銷售")).trimmed();
    if (rows != QString::number(kStalls * kLines))
        fail(QStringLiteral("the day's history holds %1 rows").arg(rows));
    emptyHistory();
    const double peakOne = peakMegabytes(naloctlProgram(),
                                         QStringList{QStringLiteral("history"), QStringLiteral("load"),
                                                     QStringLiteral("--sessions"), QStringLiteral("1")} + dayFiles,
                                         office);
    emptyHistory();
    const double peakParallel = peakMegabytes(naloctlProgram(),
                                              QStringList{QStringLiteral("history"), QStringLiteral("load"),
                                                          QStringLiteral("--sessions"), QString::number(kSessions)} + dayFiles,
                                              office);
    const double dayRows = double(kStalls) * kLines;
    report(QStringLiteral("history: a day of %1 stalls (%2 rows): one session %3 ms (%4 rows/s), %5 sessions %6 ms "
                          "(%7 rows/s); the SQLite merge of the same rows (30 loads of 10 files) %8 ms; one session "
                          "against it: %9 (target: at most 1.5; medians of %10 rounds); peak memory %11 MB with one "
                          "session, %12 MB with %5")
               .arg(kStalls)
               .arg(dayRows, 0, 'f', 0)
               .arg(fixed(median(oneMs), 0), fixed(dayRows / median(oneMs) * 1000, 0))
               .arg(kSessions)
               .arg(fixed(median(parallelMs), 0), fixed(dayRows / median(parallelMs) * 1000, 0),
                    fixed(median(mergeMs), 0), ratioText(pairedRatios(oneMs, mergeMs)))
               .arg(rounds)
               .arg(fixed(peakOne, 1), fixed(peakParallel, 1)));
    if (dayOnly)
        return 0;

    // The month: one session, then parallel sessions, each into an empty history.
    QStringList monthFiles;
    for (int d = 1; d <= kDays; ++d)
        monthFiles += filesOf(QDir(data).filePath(QString::number(d)));
    emptyHistory();
    const double monthOne = historyLoad(monthFiles, 1);
    emptyHistory();
    const double monthParallel = historyLoad(monthFiles, kSessions);
    const double monthRows = double(monthFiles.size()) * kLines;
    if (pg.psql(QStringLiteral("SELECT count(*) FROM 歷史銷售")).trimmed() != QString::number(qint64(monthRows)))
        fail(QStringLiteral("the month's history is not whole"));
    pg.psql(QStringLiteral("VACUUM ANALYZE"));
    QList<double> reportMs;
    const QStringList reportArguments = {QStringLiteral("history"), QStringLiteral("report"), QStringLiteral("--from"),
                                         QStringLiteral("2024-03-01"), QStringLiteral("--to"), QStringLiteral("2024-03-31"),
                                         QStringLiteral("--by"), QStringLiteral("stall")};
    for (int run = 0; run < 5; ++run) {
        const ProcessRun timed = runTimed(naloctlProgram(), reportArguments, office);
        if (!timed.ok)
            fail(QStringLiteral("naloctl history report: ") + timed.problem);
        reportMs << timed.ms;
    }
    QList<double> productMs;
    for (int run = 0; run < 3; ++run)
        productMs << runTimed(naloctlProgram(),
                              QStringList(reportArguments.mid(0, 6)) << QStringLiteral("--by") << QStringLiteral("product"),
                              office)
                         .ms;
    report(QStringLiteral("history: a month (%1 files, %2 rows): one session %3 s (%4 rows/s), %5 sessions %6 s (%7 "
                          "rows/s): %8 times one session (target: at least 2); report --by stall on the month %9 ms "
                          "(median of 5, target: under 1000), --by product %10 ms (median of 3)")
               .arg(monthFiles.size())
               .arg(monthRows, 0, 'f', 0)
               .arg(fixed(monthOne / 1000, 1), fixed(monthRows / monthOne * 1000, 0))
               .arg(kSessions)
               .arg(fixed(monthParallel / 1000, 1), fixed(monthRows / monthParallel * 1000, 0),
                    fixed(monthOne / monthParallel, 2), fixed(median(reportMs), 0), fixed(median(productMs), 0)));
    QDir(office).removeRecursively();
    QDir(merge).removeRecursively();
    return 0;
}
