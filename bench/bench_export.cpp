// The store's daily export of the 1,000,000-row store through the same core function as the menu entry
// and naloctl export: every row not voided, 114-byte Big5 records, into a file written whole.
//
// Baseline: the sqlite3 shell on the same store writing the same rows, the 17 columns, to a file
// (.once and a select). The peak memory is that of a naloctl export process on a copy of the store.
#include "BenchData.h"
#include "BenchTools.h"
#include "Connection.h"
#include "DeviceMap.h"
#include "StoreExport.h"
#include "Today.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

using namespace nalo;
using namespace nalo::bench;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3;
    const QString sqlite3 = sqlite3Program();
    if (sqlite3.isEmpty()) {
        report(QStringLiteral("export: FAILED: the sqlite3 shell is not installed (apt-get install sqlite3)"));
        return 1;
    }
    const QString store = benchStore();
    const QString work = workFolder(QStringLiteral("export"));
    const QString script = QDir(work).filePath(QStringLiteral("export.sql"));
    const QString shellFile = QDir(work).filePath(QStringLiteral("shell.txt"));
    writeBenchFile(script, QStringLiteral(".once '%1'\nselect 料號,商品名稱,價格,數量,訂單號碼,發票號碼,發票種類,交易類別,訂金,"
                                          "信用卡號,統一編號,交易日期,回傳資料,沖銷欄,訂單總價,沖應收,攤位代號 from 銷售主檔 "
                                          "where 沖銷欄 <> 'Y';\n")
                               .arg(shellFile)
                               .toUtf8());

    QList<double> programMs, shellMs;
    qint64 records = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        {
            Connection connection(storeFile(store));
            NoProgress progress;
            records = consolidation::ExportData(connection, benchProfile(), today::date(), work, progress).records;
        }
        programMs << double(clock.nsecsElapsed()) / 1e6;
        const ProcessRun run = runTimed(sqlite3, {QStringLiteral("-batch"), storeFile(store)}, work,
                                        QProcessEnvironment::systemEnvironment(), script, 600'000);
        if (!run.ok) {
            report(QStringLiteral("export: FAILED: sqlite3: %1").arg(run.problem));
            return 1;
        }
        shellMs << run.ms;
    }
    const QString exported = QDir(work).filePath(consolidation::exportFileName(benchProfile(), today::date()));
    if (QFileInfo(exported).size() != records * consolidation::kRecordBytes || records < 900'000) {
        report(QStringLiteral("export: FAILED: %1 records, file of %2 bytes").arg(records).arg(QFileInfo(exported).size()));
        return 1;
    }

    // naloctl export on a copy, its export folder inside the copy.
    const QString copy = copyStore(store, QDir(work).filePath(QStringLiteral("store")));
    DeviceMap::write(QDir(copy).filePath(DeviceMap::kFile), QStringLiteral("lpt1.txt"), QStringLiteral("com1.txt"),
                     QStringLiteral("com2.txt"), QStringLiteral("export"), QStringLiteral("conversion"));
    const double peak = peakMegabytes(naloctlProgram(), {QStringLiteral("export")}, copy);
    QDir::setCurrent(QDir::tempPath());
    QDir(work).removeRecursively();

    const double program = median(programMs), baseline = median(shellMs);
    report(QStringLiteral("export: %1 ms for %2 records, sqlite3 shell .once select %3 ms, ratio %4 (target: at most 1.5; "
                          "medians of %5 rounds); naloctl export peak memory %6 MB")
               .arg(fixed(program, 0))
               .arg(records)
               .arg(fixed(baseline, 0), fixed(program / baseline, 2))
               .arg(rounds)
               .arg(fixed(peak, 1)));
    return 0;
}
