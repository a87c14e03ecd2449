// The head office's load of 10 store files of 100,000 lines each (Big5 names) through the same core
// function as the merge window and naloctl merge: every file checked whole, then the emptying of
// 總合銷售檔, the rows and the rebuilt product summary in one transaction, and the renames to .bak.
//
// Baseline: the sqlite3 shell on another fresh nalomerge.mdb, WAL and synchronous FULL: the same
// emptying, .import of the same 1,000,000 rows as CSV, the same summary rebuild, committed together.
// Both sides start each round from a fresh database (not timed). The peak memory is that of a
// naloctl merge process on the same files.
#include "BenchData.h"
#include "BenchTools.h"
#include "Connection.h"
#include "Schema.h"
#include "StoreExport.h"
#include "StoreFileLoad.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace nalo;
using namespace nalo::bench;

namespace {

constexpr int kFiles = 10;
constexpr int kLines = 100'000;

QString csvText(const QString &text)
{
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString fileName(int f)
{
    return QStringLiteral("20240305A%1nalosale2.txt").arg(f, 2, 10, QLatin1Char('0'));
}

// The store files in folder, and the CSV of their rows as the load stores them (texts padded).
void writeInputs(const QString &folder, const QString &csv)
{
    const QStringList words = {"無線", "光學", "滑鼠", "鍵盤", "藍牙", "耳機", "隨身碟", "螢幕", "黑色", "白色"};
    QFile rows(csv);
    if (!rows.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(csv));
    for (int f = 1; f <= kFiles; ++f) {
        QFile file(QDir(folder).filePath(fileName(f)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the store files");
        QByteArray bytes;
        QByteArray csvBytes;
        for (int i = 0; i < kLines; ++i) {
            const int n = f * kLines + i;
            const QString part = partNumber(n % 200'000);
            const QString name = words[n % 10] + words[(n / 10) % 10] + QString::number(n % 97);
            const int price = 100 + n % 900;
            const int quantity = 1 + n % 3;
            const QString invoice = QStringLiteral("AB%1").arg(n / 3, 8, 10, QLatin1Char('0'));
            const QString card = n % 3 ? QString() : QStringLiteral("************1234");
            const QString written = n % 50 ? QStringLiteral("N") : QStringLiteral("C");
            bytes += consolidation::exportRecord({part, name, price, quantity, QString(""), invoice, "E", "M", "N", card,
                                                  QString(""), "2024/03/05", "N", written, 0, "N", "2"});
            const QStringList fields = {csvText(part.leftJustified(13)), csvText(name), QString::number(price),
                                        QString::number(quantity), csvText(QString(8, u' ')), csvText(invoice),
                                        "E", "M", "N", csvText(card.leftJustified(16)), csvText(QString(8, u' ')),
                                        "2024/03/05", "N", written, "0", "N", "2"};
            csvBytes += fields.join(u',').toUtf8() + '\n';
        }
        file.write(bytes);
        rows.write(csvBytes);
    }
}

void writeScript(const QString &path, const QString &csv)
{
    writeBenchFile(path, QStringLiteral("PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\nBEGIN IMMEDIATE;\n"
                                        "DELETE FROM 總合銷售檔;\n.import --csv '%1' 總合銷售檔\nDELETE FROM 產品銷售表;\n"
                                        "Insert Into 產品銷售表([料號],[商品名稱],[總銷售量]) Select 料號,商品名稱,sum(數量) as 總銷售量 "
                                        "from 總合銷售檔 where 沖銷欄 ='N'  group by 料號,商品名稱 ;\nCOMMIT;\n")
                             .arg(csv)
                             .toUtf8());
}

// A fresh nalomerge.mdb in folder, the store files put back under their .txt names.
void freshOffice(const QString &folder, const QString &inputs)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(QDir(folder).filePath(kMergeFile + suffix));
    schema::createMergeFile(QDir(folder).filePath(kMergeFile));
    for (int f = 1; f <= kFiles; ++f) {
        QFile::remove(QDir(folder).filePath(consolidation::loadedName(fileName(f))));
        QFile::remove(QDir(folder).filePath(fileName(f)));
        if (!QFile::copy(QDir(inputs).filePath(fileName(f)), QDir(folder).filePath(fileName(f))))
            qFatal("cannot copy the store files");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3;
    const QString sqlite3 = sqlite3Program();
    if (sqlite3.isEmpty()) {
        report(QStringLiteral("merge: FAILED: the sqlite3 shell is not installed (apt-get install sqlite3)"));
        return 1;
    }
    const QString work = workFolder(QStringLiteral("merge"));
    const QString inputs = QDir(work).filePath(QStringLiteral("inputs"));
    const QString ours = QDir(work).filePath(QStringLiteral("ours"));
    const QString shell = QDir(work).filePath(QStringLiteral("shell"));
    for (const QString &folder : {inputs, ours, shell})
        QDir().mkpath(folder);
    const QString csv = QDir(work).filePath(QStringLiteral("rows.csv"));
    const QString script = QDir(work).filePath(QStringLiteral("import.sql"));
    writeInputs(inputs, csv);
    writeScript(script, csv);

    QList<double> programMs, shellMs;
    for (int round = 0; round < rounds; ++round) {
        freshOffice(ours, inputs);
        QDir::setCurrent(ours);
        QElapsedTimer clock;
        clock.start();
        consolidation::LoadResult result;
        {
            Connection merge(kMergeFile);
            NoProgress progress;
            result = consolidation::loadStoreFiles(merge, ours, progress);
        }
        programMs << double(clock.nsecsElapsed()) / 1e6;
        if (result.rows != qint64(kFiles) * kLines || !result.refused.isEmpty()) {
            report(QStringLiteral("merge: FAILED: %1 rows loaded, %2 files refused").arg(result.rows).arg(result.refused.size()));
            return 1;
        }

        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(QDir(shell).filePath(kMergeFile + suffix));
        schema::createMergeFile(QDir(shell).filePath(kMergeFile));
        const ProcessRun run = runTimed(sqlite3, {QStringLiteral("-batch"), QDir(shell).filePath(kMergeFile)}, shell,
                                        QProcessEnvironment::systemEnvironment(), script, 600'000);
        if (!run.ok) {
            report(QStringLiteral("merge: FAILED: sqlite3: %1").arg(run.problem));
            return 1;
        }
        shellMs << run.ms;
        Connection check(QDir(shell).filePath(kMergeFile));
        if (check.scalar(QStringLiteral("SELECT count(*) FROM 總合銷售檔")).toInt() != kFiles * kLines) {
            report(QStringLiteral("merge: FAILED: the shell's import did not load every row"));
            return 1;
        }
    }
    freshOffice(ours, inputs);
    const double peak = peakMegabytes(naloctlProgram(), {QStringLiteral("merge")}, ours);
    QDir::setCurrent(QDir::tempPath());
    QDir(work).removeRecursively();

    const double program = median(programMs), baseline = median(shellMs);
    report(QStringLiteral("merge: %1 ms for %2 files of %3 lines, sqlite3 shell .import and summary %4 ms, ratio %5 "
                          "(target: at most 1.5; medians of %6 rounds); naloctl merge peak memory %7 MB")
               .arg(fixed(program, 0))
               .arg(kFiles)
               .arg(kLines)
               .arg(fixed(baseline, 0), fixed(program / baseline, 2))
               .arg(rounds)
               .arg(fixed(peak, 1)));
    return 0;
}
