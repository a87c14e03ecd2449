// The product master refresh of a 200,000-line pnmaster.txt with Big5 names, through the same core
// function as the label window and naloctl, on a copy of the store of 200,000 products: the backup
// copy into 料號副檔, the emptying and the load, in one transaction, and the rename of the file.
//
// Baseline: the sqlite3 shell on another copy of the same store, WAL and synchronous FULL: the same
// backup copy and emptying, then .import of the same 200,000 rows as CSV into 料號主檔, committed
// together. Both sides start each round from a fresh copy (not timed). The peak memory is that of a
// naloctl refresh-master process on the same file.
#include "BenchData.h"
#include "BenchTools.h"
#include "Big5.h"
#include "Connection.h"
#include "MasterFile.h"
#include "MasterRefresh.h"
#include "Today.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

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

QString csvField(const QString &text)
{
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// pnmaster.txt and the CSV of the same rows as the refresh stores them.
void writeInputs(const QString &master, const QString &csv)
{
    const QStringList words = {"無線", "光學", "滑鼠", "鍵盤", "藍牙", "耳機", "隨身碟", "螢幕", "黑色", "白色"};
    QFile text(master);
    QFile rows(csv);
    if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate) || !rows.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the inputs");
    const QString day = today::shortText();
    for (int i = 0; i < kLines; ++i) {
        const QString code = QStringLiteral("P%1").arg(i, 8, 10, QLatin1Char('0'));
        const QString part = partNumber(i);
        const QString name = words[i % 10] + words[(i / 10) % 10] + QString::number(i % 997);
        const int cost = 50 + i % 900, price = cost * 2, safety = i % 12, stock = i % 150;
        const QString top = i % 4 ? QStringLiteral("N") : QStringLiteral("Y");
        const QString supplier = QStringLiteral("V%1").arg(10000 + i % 500);
        const QString line = left(code, 20) + u' ' + left(part, 15) + QString(5, u' ') + left("MOUSE", 8) + u' ' +
                             left(name, 15) + right(QString::number(cost), 8) + QString(10, u' ') +
                             right(QString::number(price), 9) + QString(10, u' ') + right(QString::number(safety), 6) +
                             u' ' + top + QString(14, u' ') + left(supplier, 6) + QString(10, u' ') +
                             right(QString::number(stock), 6) + left("PCS", 15);
        text.write(big5::encode(line) + "\r\n");
        const QStringList fields = {csvField(left(part, 15)), csvField(left(name, 15)), csvField(supplier), csvField(top),
                                    QString::number(stock), QString::number(safety), QString::number(cost),
                                    QString::number(price), csvField(left("MOUSE", 8)), csvField(day),
                                    csvField(left(code, 20))};
        rows.write(fields.join(u',').toUtf8() + '\n');
    }
}

void writeScript(const QString &path, const QString &csv)
{
    writeBenchFile(path, QStringLiteral("PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\nBEGIN IMMEDIATE;\n"
                                        "DELETE FROM 料號副檔;\nINSERT INTO 料號副檔 SELECT * FROM 料號主檔;\n"
                                        "DELETE FROM 料號主檔;\n.import --csv '%1' 料號主檔\nCOMMIT;\n")
                             .arg(csv)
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
    const QString shell = QDir(work).filePath(QStringLiteral("shell"));
    const QString input = QDir(work).filePath(QStringLiteral("input.txt"));
    const QString csv = QDir(work).filePath(QStringLiteral("rows.csv"));
    const QString script = QDir(work).filePath(QStringLiteral("import.sql"));
    writeInputs(input, csv);
    writeScript(script, csv);
    const auto freshCopies = [&] {
        copyStore(store, ours);
        copyStore(store, shell);
        QFile::remove(QDir(ours).filePath(products::kMasterFile));
        QFile::remove(QDir(ours).filePath(products::kLoadedMasterFile));
        if (!QFile::copy(input, QDir(ours).filePath(products::kMasterFile)))
            qFatal("cannot copy the master file");
    };

    QList<double> programMs, shellMs;
    for (int round = 0; round < rounds; ++round) {
        freshCopies();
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
        const ProcessRun run = runTimed(sqlite3, {QStringLiteral("-batch"), storeFile(shell)}, shell,
                                        QProcessEnvironment::systemEnvironment(), script, 600'000);
        if (!run.ok) {
            report(QStringLiteral("refresh: FAILED: sqlite3: %1").arg(run.problem));
            return 1;
        }
        shellMs << run.ms;
        Connection check(storeFile(shell));
        if (check.scalar(QStringLiteral("SELECT count(*) FROM 料號主檔")).toInt() != kLines) {
            report(QStringLiteral("refresh: FAILED: the shell's import did not load every row"));
            return 1;
        }
    }
    freshCopies();
    const double peak = peakMegabytes(naloctlProgram(), {QStringLiteral("refresh-master")}, ours);
    QDir::setCurrent(QDir::tempPath());
    QDir(work).removeRecursively();

    const double program = median(programMs), baseline = median(shellMs);
    report(QStringLiteral("refresh: %1 ms for %2 lines, sqlite3 shell .import %3 ms, ratio %4 (target: at most 1.5; "
                          "medians of %5 rounds); naloctl refresh-master peak memory %6 MB")
               .arg(fixed(program, 0))
               .arg(kLines)
               .arg(fixed(baseline, 0), fixed(program / baseline, 2))
               .arg(rounds)
               .arg(fixed(peak, 1)));
    return 0;
}
