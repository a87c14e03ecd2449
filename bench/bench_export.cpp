// The store's daily export of the 1,000,000-row store through the same core function as the menu entry
// and naloctl export: every row not voided, 114-byte Big5 records, into a file written whole.
//
// Baseline on the same store: export_records, a C loop on SQLite's own API writing the same bytes (the
// same rows as 114-byte Big5 records through a table of Big5 forms, whole numbers written digit by
// digit, no connection mutex, the file synced and renamed into place; checked byte for byte against
// ours), the two run in turn. The peak memory is that of a naloctl export process on a copy of the
// store.
#include "BenchData.h"
#include "BenchTools.h"
#include "consolidation/StoreExport.h"
#include "data/Connection.h"
#include "platform/DeviceMap.h"
#include "shared/Today.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

using namespace nalo;
using namespace nalo::bench;

namespace {

// Whether two files hold the same bytes, read a piece at a time.
bool sameBytes(const QString &one, const QString &other)
{
    QFile a(one), b(other);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    while (!a.atEnd())
        if (a.read(1 << 20) != b.read(1 << 20))
            return false;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3;
    const QString store = benchStore();
    const QString work = workFolder(QStringLiteral("export"));
    const QString loopFile = QDir(work).filePath(QStringLiteral("loop.txt"));
    const QString rowsQuery =
        QStringLiteral("select 料號,商品名稱,價格,數量,訂單號碼,發票號碼,發票種類,交易類別,訂金,信用卡號,統一編號,"
                       "交易日期,回傳資料,沖銷欄,訂單總價,沖應收,攤位代號 from 銷售主檔 where 沖銷欄 <> 'Y'");
    QStringList fields;
    for (size_t column = 0; column < consolidation::kFieldWidths.size(); ++column)
        fields << QStringLiteral("%1%2")
                      .arg(QChar(column == 2 || column == 3 || column == 14 ? u'N' : u'T'))
                      .arg(consolidation::kFieldWidths[column]);
    const QStringList loopArguments = {storeFile(store), rowsQuery, fields.join(u','), loopFile};

    QList<double> programMs, loopMs;
    qint64 records = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        {
            Connection connection(storeFile(store));
            NoProgress progress;
            records = consolidation::exportDay(connection, benchProfile(), today::date(), work, progress).records;
        }
        programMs << double(clock.nsecsElapsed()) / 1e6;
        const ProcessRun run = runTimed(benchProgram(QStringLiteral("export_records")), loopArguments, work,
                                        QProcessEnvironment::systemEnvironment(), QString(), 600'000);
        if (!run.ok) {
            report(QStringLiteral("export: FAILED: %1").arg(run.problem));
            return 1;
        }
        loopMs << run.ms;
    }
    const QString exported = QDir(work).filePath(consolidation::exportFileName(benchProfile(), today::date()));
    if (QFileInfo(exported).size() != records * consolidation::kRecordBytes || records < 900'000) {
        report(QStringLiteral("export: FAILED: %1 records, file of %2 bytes")
                   .arg(records)
                   .arg(QFileInfo(exported).size()));
        return 1;
    }
    if (!sameBytes(exported, loopFile)) {
        report(QStringLiteral("export: FAILED: export_records did not write the same bytes as the export"));
        return 1;
    }

    // naloctl export on a copy, its export folder inside the copy.
    const QString copy = copyStore(store, QDir(work).filePath(QStringLiteral("store")));
    DeviceMap::write(QDir(copy).filePath(DeviceMap::kFile), QStringLiteral("lpt1.txt"), QStringLiteral("com1.txt"),
                     QStringLiteral("com2.txt"), QStringLiteral("export"), QStringLiteral("conversion"));
    const double peak = peakMegabytes(naloctlProgram(), {QStringLiteral("export")}, copy);
    QDir::setCurrent(QDir::tempPath());
    QDir(work).removeRecursively();

    report(QStringLiteral("export: %1 ms for %2 records; C loop on SQLite (export_records, the same bytes) %3 ms, "
                          "%4 (target: at most 1.1; medians of %5 rounds); naloctl export peak memory %6 MB")
               .arg(fixed(median(programMs), 0))
               .arg(records)
               .arg(fixed(median(loopMs), 0), ratioText(pairedRatios(programMs, loopMs)))
               .arg(rounds)
               .arg(fixed(peak, 1)));
    return 0;
}
