// The product master refresh of a 200,000-line pnmaster.txt with Big5 names, through the same core
// function as the label window and naloctl, on a copy of the store of 200,000 products: the backup
// copy into 料號副檔, the emptying and the load, in one transaction, and the rename of the file.
//
// Baselines, each on a copy of the same store of its own, WAL and synchronous FULL, doing the same backup
// copy and emptying, then the same 200,000 rows (already cut and in UTF-8, one a line, apart by tabs)
// into 料號主檔, committed together: bulk_load, a C loop on SQLite's own API (one prepared insert, the
// texts bound in place), and the sqlite3 shell's .import. The ratio is taken against the faster of the
// two, from the rounds run in turn (ours, C, shell). Every side starts each round from a fresh copy (not
// timed). The peak memory is that of a naloctl refresh-master process on the same file.
#include "BenchData.h"
#include "BenchTools.h"
#include "data/Connection.h"
#include "products/MasterFile.h"
#include "products/MasterRefresh.h"
#include "shared/Big5.h"
#include "shared/Today.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <optional>

using namespace nalo;
using namespace nalo::bench;

namespace {

constexpr int kLines = 200'000;

QString left(const QString &text, int width)
{
    return text.leftJustified(width, u' ', true);
}

QString right(const QString &text, int width)
{
    return text.rightJustified(width, u' ', true);
}

constexpr char kBackup[] = "DELETE FROM 料號副檔; INSERT INTO 料號副檔 SELECT * FROM 料號主檔; DELETE FROM 料號主檔;";

// pnmaster.txt, and the same rows as the refresh stores them apart by tabs.
void writeInputs(const QString &master, const QString &rowsPath)
{
    const QStringList words = {"無線", "光學", "滑鼠", "鍵盤", "藍牙", "耳機", "隨身碟", "螢幕", "黑色", "白色"};
    QFile text(master);
    QFile rows(rowsPath);
    if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !rows.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the inputs");
    const QString day = today::shortText();
    for (int i = 0; i < kLines; ++i) {
        const QString code = QStringLiteral("P%1").arg(i, 8, 10, QLatin1Char('0'));
        const QString part = partNumber(i);
        const QString name = words[i % 10] + words[(i / 10) % 10] + QString::number(i % 997);
        const int cost = 50 + i % 900, price = cost * 2, safety = i % 12, stock = i % 150;
        const QString top = i % 4 ? QStringLiteral("N") : QStringLiteral("Y");
        const QString supplier = QStringLiteral("V%1").arg(10000 + i % 500);
        const QString line = left(code, 20) + u' ' + left(part, 15) + QString(5, u' ') + left("MOUSE", 8) + u' '
                             + left(name, 15) + right(QString::number(cost), 8) + QString(10, u' ')
                             + right(QString::number(price), 9) + QString(10, u' ') + right(QString::number(safety), 6)
                             + u' ' + top + QString(14, u' ') + left(supplier, 6) + QString(10, u' ')
                             + right(QString::number(stock), 6) + left("PCS", 15);
        text.write(big5::encode(line) + "\r\n");
        const QStringList fields = {left(part, 15),
                                    left(name, 15),
                                    supplier,
                                    top,
                                    QString::number(stock),
                                    QString::number(safety),
                                    QString::number(cost),
                                    QString::number(price),
                                    left("MOUSE", 8),
                                    day,
                                    left(code, 20)};
        rows.write(fields.join(u'\t').toUtf8() + '\n');
    }
}

void writeScript(const QString &path, const QString &rows)
{
    writeBenchFile(path, QStringLiteral("PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\nBEGIN IMMEDIATE;\n%1\n"
                                        ".separator \"\\t\" \"\\n\"\n.import '%2' 料號主檔\nCOMMIT;\n")
                             .arg(QString::fromUtf8(kBackup), rows)
                             .toUtf8());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3;
    const QString sqlite3 = sqlite3Program();
    if (sqlite3.isEmpty()) {
        report(QStringLiteral("refresh: FAILED: the sqlite3 shell is not installed (apt-get install sqlite3)"));
        return 1;
    }
    const QString store = benchStore();
    const QString work = workFolder(QStringLiteral("refresh"));
    const QString ours = QDir(work).filePath(QStringLiteral("ours"));
    const QString loop = QDir(work).filePath(QStringLiteral("loop"));
    const QString shell = QDir(work).filePath(QStringLiteral("shell"));
    const QString input = QDir(work).filePath(QStringLiteral("input.txt"));
    const QString rows = QDir(work).filePath(QStringLiteral("rows.tsv"));
    const QString script = QDir(work).filePath(QStringLiteral("import.sql"));
    writeInputs(input, rows);
    writeScript(script, rows);
    const QStringList loopArguments = {
        QStringLiteral("%db"),
        rows,
        QStringLiteral("TTTTRRRRTTT"),
        QStringLiteral(
            "INSERT INTO 料號主檔 (料號, 商品名稱, 主供應商編號, Top500, 庫存量, 安全量, 商品成本, 建議售價, 商品類別, "
            "建檔日期, 產品編號) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        QString::fromUtf8(kBackup),
        QStringLiteral("SELECT 1")};
    const auto freshCopy = [&] {
        copyStore(store, ours);
        QFile::remove(QDir(ours).filePath(products::kMasterFile));
        QFile::remove(QDir(ours).filePath(products::kLoadedMasterFile));
        if (!QFile::copy(input, QDir(ours).filePath(products::kMasterFile)))
            qFatal("cannot copy the master file");
    };

    QList<double> programMs, loopMs, shellMs;
    for (int round = 0; round < rounds; ++round) {
        freshCopy();
        QDir::setCurrent(ours);
        QElapsedTimer clock;
        clock.start();
        products::RefreshResult result;
        {
            Connection connection;
            NoProgress progress;
            result = products::refreshMaster(connection, progress);
        }
        programMs << double(clock.nsecsElapsed()) / 1e6;
        if (result.lines.used != kLines) {
            report(QStringLiteral("refresh: FAILED: %1 rows loaded").arg(result.lines.used));
            return 1;
        }
        const QString table = QStringLiteral("料號主檔");
        const std::optional<double> c =
            baselineRun(QStringLiteral("refresh"), benchProgram(QStringLiteral("bulk_load")), loopArguments,
                        storeFile(copyStore(store, loop)), {}, table, kLines);
        const std::optional<double> s =
            baselineRun(QStringLiteral("refresh"), sqlite3, {QStringLiteral("-batch"), QStringLiteral("%db")},
                        storeFile(copyStore(store, shell)), script, table, kLines);
        if (!c || !s)
            return 1;
        loopMs << *c;
        shellMs << *s;
    }
    freshCopy();
    const double peak = peakMegabytes(naloctlProgram(), {QStringLiteral("refresh-master")}, ours);
    QDir::setCurrent(QDir::tempPath());
    QDir(work).removeRecursively();

    const bool loopFaster = median(loopMs) <= median(shellMs);
    report(QStringLiteral("refresh: %1 ms for %2 lines; C loop on SQLite (bulk_load) %3 ms, sqlite3 shell .import %4 "
                          "ms; against the %5: %6 (target: at most 1.2; medians of %7 rounds); naloctl "
                          "refresh-master peak memory %8 MB")
               .arg(fixed(median(programMs), 0))
               .arg(kLines)
               .arg(fixed(median(loopMs), 0), fixed(median(shellMs), 0),
                    loopFaster ? QStringLiteral("C loop") : QStringLiteral("shell"),
                    ratioText(pairedRatios(programMs, loopFaster ? loopMs : shellMs)))
               .arg(rounds)
               .arg(fixed(peak, 1)));
    return 0;
}
