// The head office's load of 10 store files of 100,000 lines each (Big5 names) through the same core
// function as the merge window and naloctl merge: every file checked whole, then the emptying of
// 總合銷售檔, the rows and the rebuilt product summary in one transaction, and the renames to .bak.
//
// Baselines, each on a fresh nalomerge.mdb of its own, WAL and synchronous FULL, doing the same emptying,
// the same 1,000,000 rows (already cut and in UTF-8, one a line, apart by tabs) and the same summary
// rebuild in one transaction: bulk_load, a C loop on SQLite's own API (one prepared insert, the texts
// bound in place), and the sqlite3 shell's .import. The ratio is taken against the faster of the two,
// from the rounds run in turn (ours, C, shell). Every side starts each round from a fresh database (not
// timed). The peak memory is that of a naloctl merge process on the same files.
#include "BenchData.h"
#include "BenchTools.h"
#include "consolidation/StoreExport.h"
#include "consolidation/StoreFileLoad.h"
#include "data/Connection.h"
#include "data/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <optional>

using namespace nalo;
using namespace nalo::bench;

namespace {

constexpr int kFiles = 10;
constexpr int kLines = 100'000;

QString fileName(int f)
{
    return QStringLiteral("20240305A%1nalosale2.txt").arg(f, 2, 10, QLatin1Char('0'));
}

constexpr char kSummary[] =
    "DELETE FROM 產品銷售表; Insert Into 產品銷售表([料號],[商品名稱],[總銷售量]) Select 料號,商品名稱,"
    "sum(數量) as 總銷售量 from 總合銷售檔 where 沖銷欄 ='N'  group by 料號,商品名稱 ;";

// The store files in folder, and their rows as the load stores them (texts padded) apart by tabs.
void writeInputs(const QString &folder, const QString &rowsPath)
{
    const QStringList words = {"無線", "光學", "滑鼠", "鍵盤", "藍牙", "耳機", "隨身碟", "螢幕", "黑色", "白色"};
    QFile rows(rowsPath);
    if (!rows.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(rowsPath));
    for (int f = 1; f <= kFiles; ++f) {
        QFile file(QDir(folder).filePath(fileName(f)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the store files");
        QByteArray bytes;
        QByteArray rowBytes;
        for (int i = 0; i < kLines; ++i) {
            const int n = f * kLines + i;
            const QString part = partNumber(n % 200'000);
            const QString name = words[n % 10] + words[(n / 10) % 10] + QString::number(n % 97);
            const int price = 100 + n % 900;
            const int quantity = 1 + n % 3;
            const QString invoice = QStringLiteral("AB%1").arg(n / 3, 8, 10, QLatin1Char('0'));
            const QString card = n % 3 ? QString() : QStringLiteral("************1234");
            const QString written = n % 50 ? QStringLiteral("N") : QStringLiteral("C");
            bytes += consolidation::exportRecord({part, name, price, quantity, QString(""), invoice, "E", "M", "N",
                                                  card, QString(""), "2024/03/05", "N", written, 0, "N", "2"});
            const QStringList fields = {part.leftJustified(13),
                                        name,
                                        QString::number(price),
                                        QString::number(quantity),
                                        QString(8, u' '),
                                        invoice,
                                        "E",
                                        "M",
                                        "N",
                                        card.leftJustified(16),
                                        QString(8, u' '),
                                        "2024/03/05",
                                        "N",
                                        written,
                                        "0",
                                        "N",
                                        "2"};
            rowBytes += fields.join(u'\t').toUtf8() + '\n';
        }
        file.write(bytes);
        rows.write(rowBytes);
    }
}

void writeScript(const QString &path, const QString &rows)
{
    writeBenchFile(path, QStringLiteral("PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\nBEGIN IMMEDIATE;\n"
                                        "DELETE FROM 總合銷售檔;\n.separator \"\\t\" \"\\n\"\n"
                                        ".import '%1' 總合銷售檔\n%2\nCOMMIT;\n")
                             .arg(rows, QString::fromUtf8(kSummary))
                             .toUtf8());
}

// A fresh nalomerge.mdb in folder.
QString freshMergeFile(const QString &folder)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(QDir(folder).filePath(kMergeFile + suffix));
    schema::createMergeFile(QDir(folder).filePath(kMergeFile));
    return QDir(folder).filePath(kMergeFile);
}

// A fresh nalomerge.mdb in folder, the store files put back under their .txt names.
void freshOffice(const QString &folder, const QString &inputs)
{
    freshMergeFile(folder);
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
    const QString loop = QDir(work).filePath(QStringLiteral("loop"));
    const QString shell = QDir(work).filePath(QStringLiteral("shell"));
    for (const QString &folder : {inputs, ours, loop, shell})
        QDir().mkpath(folder);
    const QString rows = QDir(work).filePath(QStringLiteral("rows.tsv"));
    const QString script = QDir(work).filePath(QStringLiteral("import.sql"));
    writeInputs(inputs, rows);
    writeScript(script, rows);
    const QStringList loopArguments = {
        QStringLiteral("%db"),
        rows,
        QStringLiteral("TTIITTTTTTTTTTITT"),
        QStringLiteral("INSERT INTO 總合銷售檔 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        QStringLiteral("DELETE FROM 總合銷售檔"),
        QString::fromUtf8(kSummary)};

    QList<double> programMs, loopMs, shellMs;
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
            report(QStringLiteral("merge: FAILED: %1 rows loaded, %2 files refused")
                       .arg(result.rows)
                       .arg(result.refused.size()));
            return 1;
        }
        const QString table = QStringLiteral("總合銷售檔");
        const std::optional<double> c = baselineRun(QStringLiteral("merge"), benchProgram(QStringLiteral("bulk_load")),
                                                    loopArguments, freshMergeFile(loop), {}, table, kFiles * kLines);
        const std::optional<double> s =
            baselineRun(QStringLiteral("merge"), sqlite3, {QStringLiteral("-batch"), QStringLiteral("%db")},
                        freshMergeFile(shell), script, table, kFiles * kLines);
        if (!c || !s)
            return 1;
        loopMs << *c;
        shellMs << *s;
    }
    freshOffice(ours, inputs);
    const double peak = peakMegabytes(naloctlProgram(), {QStringLiteral("merge")}, ours);
    QDir::setCurrent(QDir::tempPath());
    QDir(work).removeRecursively();

    const bool loopFaster = median(loopMs) <= median(shellMs);
    report(QStringLiteral("merge: %1 ms for %2 files of %3 lines; C loop on SQLite (bulk_load) %4 ms, sqlite3 shell "
                          ".import %5 ms; against the %6: %7 (target: at most 1.2; medians of %8 rounds); naloctl "
                          "merge peak memory %9 MB")
               .arg(fixed(median(programMs), 0))
               .arg(kFiles)
               .arg(kLines)
               .arg(fixed(median(loopMs), 0), fixed(median(shellMs), 0),
                    loopFaster ? QStringLiteral("C loop") : QStringLiteral("shell"),
                    ratioText(pairedRatios(programMs, loopFaster ? loopMs : shellMs)))
               .arg(rounds)
               .arg(fixed(peak, 1)));
    return 0;
}
