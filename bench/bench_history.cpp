// The head office's sales history on a PostgreSQL 15 server of the benchmark's own (fsync on, as a
// real server): a day of 300 stalls (300 store files of 2,000 lines) loaded by naloctl history load,
// against the server's own COPY of the same rows (history_copy, a C program on libpq given the rows
// already cut and in UTF-8, doing the same batch rows, COPY and stall summaries in a transaction a
// file, with one session and with eight; what it leaves is checked against what the load leaves), and,
// reported beside, the daily SQLite merge of the same rows (naloctl merge, ten files a load, 30 loads
// into nalomerge.mdb); a month of them (9,000 files, 18,000,000 rows) loaded in parallel sessions against one
// session; the peak memory of the loads; and naloctl history report --by stall on the month.
//
//   bench_history [ROUNDS] [--day-only]   ROUNDS: pairs of the day's loads (default 3)

#include "BenchData.h"
#include "BenchTools.h"
#include "PgCluster.h"
#include "consolidation/StoreExport.h"
#include "consolidation/StoreLineCutter.h"
#include "data/Schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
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

// The values of line k of a stall's store file of day, in the columns of 總合銷售檔.
QVariantList saleValues(const QDate &day, int stall, int k)
{
    static const QStringList words = {"無線", "光學", "滑鼠", "鍵盤", "藍牙", "耳機", "隨身碟", "螢幕", "黑色", "白色"};
    const int n = stall * kLines + k;
    return {partNumber(n % 200'000),
            words[n % 10] + words[(n / 10) % 10] + QString::number(n % 97),
            100 + n % 900,
            1 + n % 3,
            QString(""),
            QStringLiteral("AB%1").arg(n / 2, 8, 10, QLatin1Char('0')),
            "E",
            "M",
            "N",
            QString(""),
            QString(""),
            day.toString(QStringLiteral("yyyy/MM/dd")),
            "N",
            n % 50 ? "N" : "C",
            0,
            "N",
            QString::number(2 + stall % 3)};
}

// The store files of one day in folder (kept between runs).
void writeDay(const QString &folder, const QDate &day)
{
    QDir().mkpath(folder);
    for (int stall = 0; stall < kStalls; ++stall) {
        const QString path = QDir(folder).filePath(fileName(day, stall));
        if (QFileInfo(path).size() == qint64(kLines) * consolidation::kRecordBytes)
            continue;
        QByteArray bytes;
        for (int k = 0; k < kLines; ++k)
            bytes += consolidation::exportRecord(saleValues(day, stall, k));
        writeBenchFile(path, bytes);
    }
}

// A row as the history stores it, in COPY's text format without the batch number: the line number,
// then the columns (the texts with their padding, the product name trimmed, the sale date ISO).
QByteArray copyRow(int line, const QVariantList &values, const QDate &day)
{
    QStringList fields{QString::number(line)};
    for (qsizetype column = 0; column < values.size(); ++column) {
        const QString text = values[column].toString();
        if (column == consolidation::kSaleDateColumn)
            fields << day.toString(Qt::ISODate);
        else if (column == 1 || values[column].typeId() == QMetaType::Int)
            fields << text;
        else // ASCII: the width in bytes is the width in characters
            fields << text.leftJustified(consolidation::kFieldWidths[size_t(column)]);
    }
    return fields.join(u'\t').toUtf8() + '\n';
}

// For history_copy, the rows of the day's store files already cut and in UTF-8, a file of COPY rows each,
// and its manifest: the rows file, the batch's name, store, stall, file date, the store file's SHA-256
// and rows, the first and last sale day.
QString writeCopyRows(const QString &folder, const QString &dayFolder, const QDate &day)
{
    QList<QByteArray> lines(kStalls);
    std::vector<std::thread> writers;
    for (int part = 0; part < kSessions; ++part)
        writers.emplace_back([&, part] {
            for (int stall = part; stall < kStalls; stall += kSessions) {
                QByteArray rows;
                for (int k = 0; k < kLines; ++k)
                    rows += copyRow(k + 1, saleValues(day, stall, k), day);
                const QString rowsPath = QDir(folder).filePath(QStringLiteral("%1.copy").arg(stall));
                writeBenchFile(rowsPath, rows);
                const QString name = fileName(day, stall);
                QFile file(QDir(dayFolder).filePath(name));
                if (!file.open(QIODevice::ReadOnly))
                    qFatal("cannot read %s", qPrintable(file.fileName()));
                const QByteArray sha256 = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
                const QString iso = day.toString(Qt::ISODate);
                lines[stall] = QStringList{rowsPath,
                                           name,
                                           storeCode(stall),
                                           QString::number(2 + stall % 3),
                                           iso,
                                           QString::fromLatin1(sha256),
                                           QString::number(kLines),
                                           iso,
                                           iso}
                                   .join(u'\t')
                                   .toUtf8()
                               + '\n';
            }
        });
    for (std::thread &writer : writers)
        writer.join();
    const QString manifest = QDir(folder).filePath(QStringLiteral("manifest"));
    writeBenchFile(manifest, lines.join());
    return manifest;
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
            writers.emplace_back(
                [&, d] { writeDay(QDir(data).filePath(QString::number(d + 1)), kFirstDay.addDays(d)); });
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
    writeBenchFile(QDir(office).filePath(QStringLiteral("nalosale.ini")), pg.historySetting());
    if (!runTimed(naloctlProgram(), {QStringLiteral("history"), QStringLiteral("init")}, office).ok)
        fail(QStringLiteral("naloctl history init"));
    const auto emptyHistory = [&] {
        if (pg.psql(QStringLiteral("TRUNCATE 歷史銷售, 每日攤位銷售, 日期來源, 每月商品銷售, 載入批次; CHECKPOINT"))
                .isNull())
            fail(pg.problem());
    };
    const auto historyLoad = [&](const QStringList &files, int sessions) {
        const ProcessRun run = runTimed(naloctlProgram(),
                                        QStringList{QStringLiteral("history"), QStringLiteral("load"),
                                                    QStringLiteral("--sessions"), QString::number(sessions)}
                                            + files,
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

    // The server's own COPY of the same rows, already cut and decoded, in the same transactions.
    const QString copyWork = workFolder(QStringLiteral("history-copy"));
    const QString manifest = writeCopyRows(copyWork, dayFolder, kFirstDay);
    const auto serverCopy = [&](int sessions) {
        const ProcessRun run = runTimed(benchProgram(QStringLiteral("history_copy")),
                                        {pg.connectionString(), QString::number(sessions), manifest}, copyWork,
                                        QProcessEnvironment::systemEnvironment(), QString(), 600'000);
        if (!run.ok)
            fail(QStringLiteral("history_copy: ") + run.problem);
        return run.ms;
    };
    // What the history holds, batch numbers and load times aside: for comparing two loads of the same
    // files. For each table its rows and the sum of a hash of each row's texts.
    const auto rowsAndSum = [](const QString &row, const QString &from) {
        return QStringLiteral("(SELECT count(*) || ' ' || sum(hashtext(%1)::numeric) FROM %2)").arg(row, from);
    };
    const QString contentQuery =
        QStringLiteral("SELECT %1 || ' ' || %2 || ' ' || %3")
            .arg(rowsAndSum(QStringLiteral("concat_ws('|', 檔名, 門市代號, 攤位代號, 檔案日期, sha256, 筆數)"),
                            QStringLiteral("載入批次")),
                 rowsAndSum(QStringLiteral(
                                "concat_ws('|', b.檔名, d.交易日期, d.攤位代號, d.筆數, d.發票數, d.數量, d.營業額)"),
                            QStringLiteral("每日攤位銷售 d JOIN 載入批次 b USING (批次)")),
                 rowsAndSum(
                     QStringLiteral("b.檔名 || (s.行號, s.料號, s.商品名稱, s.價格, s.數量, s.訂單號碼, s.發票號碼, "
                                    "s.發票種類, s.交易類別, s.訂金, s.信用卡號, s.統一編號, s.交易日期, s.回傳資料, "
                                    "s.沖銷欄, s.訂單總價, s.沖應收, s.攤位代號)::text"),
                     QStringLiteral("歷史銷售 s JOIN 載入批次 b USING (批次)")));
    QString ours; // what the first load with one session left
    const auto requireOurs = [&](const QString &what) {
        const QString content = pg.psql(contentQuery);
        if (content.isEmpty())
            fail(pg.problem());
        if (ours.isEmpty())
            ours = content;
        else if (content != ours)
            fail(what + QStringLiteral(" did not leave the history the load with one session leaves"));
    };

    // In turn: ours and the server's COPY with one session, then with eight, then the merge; ours goes
    // first, so the month's partition is there for the COPY.
    QList<double> oneMs, copyOneMs, parallelMs, copyParallelMs, mergeMs;
    const QString sessions = QString::number(kSessions);
    for (int round = 0; round < rounds; ++round) {
        emptyHistory();
        oneMs << historyLoad(dayFiles, 1);
        if (round == 0) {
            const QString rows = pg.psql(QStringLiteral("SELECT count(*) FROM 歷史銷售")).trimmed();
            if (rows != QString::number(kStalls * kLines))
                fail(QStringLiteral("the day's history holds %1 rows").arg(rows));
            requireOurs(QString());
        }
        emptyHistory();
        copyOneMs << serverCopy(1);
        if (round == 0)
            requireOurs(QStringLiteral("history_copy"));
        emptyHistory();
        parallelMs << historyLoad(dayFiles, kSessions);
        if (round == 0)
            requireOurs(QStringLiteral("the load with %1 sessions").arg(sessions));
        emptyHistory();
        copyParallelMs << serverCopy(kSessions);
        if (round == 0)
            requireOurs(QStringLiteral("history_copy with %1 sessions").arg(sessions));
        mergeMs << sqliteMerge();
    }
    emptyHistory();
    const double peakOne = peakMegabytes(naloctlProgram(),
                                         QStringList{QStringLiteral("history"), QStringLiteral("load"),
                                                     QStringLiteral("--sessions"), QStringLiteral("1")}
                                             + dayFiles,
                                         office);
    emptyHistory();
    const double peakParallel = peakMegabytes(naloctlProgram(),
                                              QStringList{QStringLiteral("history"), QStringLiteral("load"),
                                                          QStringLiteral("--sessions"), QString::number(kSessions)}
                                                  + dayFiles,
                                              office);
    const double dayRows = double(kStalls) * kLines;
    report(QStringLiteral("history: a day of %1 stalls (%2 rows): one session %3 ms (%4 rows/s), %5 sessions %6 ms "
                          "(%7 rows/s); against the server's own COPY of the same rows (history_copy, C on libpq: "
                          "the rows already cut and in UTF-8, the same batch rows and stall summaries, a transaction "
                          "a file; checked against the load's), %8 ms and %9 ms: one session %10, %5 sessions %11 "
                          "(target: at most 1.1 for both; medians of %12 rounds); peak memory %13 MB with one "
                          "session, %14 MB with %5")
               .arg(kStalls)
               .arg(dayRows, 0, 'f', 0)
               .arg(fixed(median(oneMs), 0), fixed(dayRows / median(oneMs) * 1000, 0))
               .arg(kSessions)
               .arg(fixed(median(parallelMs), 0), fixed(dayRows / median(parallelMs) * 1000, 0),
                    fixed(median(copyOneMs), 0), fixed(median(copyParallelMs), 0),
                    ratioText(pairedRatios(oneMs, copyOneMs)), ratioText(pairedRatios(parallelMs, copyParallelMs)))
               .arg(rounds)
               .arg(fixed(peakOne, 1), fixed(peakParallel, 1)));
    report(QStringLiteral("history: the SQLite merge of the same rows (naloctl merge, 30 loads of 10 files, each "
                          "process paying its own start) %1 ms; one session against it: %2 (reported)")
               .arg(fixed(median(mergeMs), 0), ratioText(pairedRatios(oneMs, mergeMs))));
    QDir(copyWork).removeRecursively();
    const auto removeWork = [&] {
        QDir(office).removeRecursively();
        QDir(merge).removeRecursively();
    };
    if (dayOnly) {
        removeWork();
        return 0;
    }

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
    const QStringList reportArguments = {
        QStringLiteral("history"), QStringLiteral("report"),     QStringLiteral("--from"), QStringLiteral("2024-03-01"),
        QStringLiteral("--to"),    QStringLiteral("2024-03-31"), QStringLiteral("--by"),   QStringLiteral("stall")};
    for (int run = 0; run < 5; ++run) {
        const ProcessRun timed = runTimed(naloctlProgram(), reportArguments, office);
        if (!timed.ok)
            fail(QStringLiteral("naloctl history report: ") + timed.problem);
        reportMs << timed.ms;
    }
    QList<double> productMs;
    for (int run = 0; run < 3; ++run)
        productMs << runTimed(naloctlProgram(),
                              QStringList(reportArguments.mid(0, 6))
                                  << QStringLiteral("--by") << QStringLiteral("product"),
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
    removeWork();
    return 0;
}
