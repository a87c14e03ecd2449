// The head office's conversion of one day through the same core function as "確 定" and naloctl
// convert: the invoice list and the accounting transfer file of a day of 10,000 and of 100,000
// invoices (one to four items each, eight stalls), with the head office's master of 200,000 products.
// The cost must grow linearly: one indexed item query per invoice, one indexed product look-up per
// item. Reported: the time of each, per invoice, and the ratio of the two per-invoice times from rounds
// run in turn; the peak memory of naloctl convert on the larger day.
#include "BenchData.h"
#include "BenchTools.h"
#include "consolidation/InvoiceConversion.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "platform/DeviceMap.h"
#include "shared/Today.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace nalo;
using namespace nalo::bench;

namespace {

// A head office in folder: the bench store's nalo.mdb (its master) and a nalomerge.mdb holding a day
// of invoices; returns the item rows.
qint64 makeOffice(const QString &folder, int invoices)
{
    copyStore(benchStore(), folder);
    const QString mergeFile = QDir(folder).filePath(kMergeFile);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(mergeFile + suffix);
    schema::createMergeFile(mergeFile);
    DeviceMap::write(QDir(folder).filePath(DeviceMap::kFile), QStringLiteral("lpt1.txt"), QStringLiteral("com1.txt"),
                     QStringLiteral("com2.txt"), QStringLiteral("export"), QStringLiteral("conversion"));
    Connection merge(mergeFile);
    const QString day = today::shortText();
    qint64 rows = 0;
    merge.inTransaction([&] {
        for (int i = 0; i < invoices; ++i) {
            const QString invoice = QStringLiteral("AB%1").arg(i + 1, 8, 10, QLatin1Char('0'));
            const QString stall = QString::number(2 + i % 8);
            const QString kind = i % 20 == 0  ? QStringLiteral("T")
                                 : i % 7 == 0 ? QStringLiteral("H")
                                              : QStringLiteral("E");
            const QString order = i % 50 == 0 ? QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')) : QString(8, u' ');
            for (int k = 0; k <= i % 4; ++k) {
                merge.execute(
                    QStringLiteral("INSERT INTO 總合銷售檔 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {partNumber((i * 7 + k * 13) % 200'000).leftJustified(13), QStringLiteral("光學滑鼠"),
                     100 + (i + k) % 900, 1 + k % 3, order, invoice, kind, QStringLiteral("M"), QStringLiteral("N"),
                     QString(16, u' '), QString(8, u' '), day, QStringLiteral("N"), QStringLiteral("N"), 0,
                     QStringLiteral("N"), stall});
                ++rows;
            }
        }
    });
    return rows;
}

// One conversion of the day in folder; its time in ms and the vouchers it wrote.
std::pair<double, int> convertOnce(const QString &folder)
{
    QDir::setCurrent(folder);
    QElapsedTimer clock;
    clock.start();
    Connection merge(kMergeFile);
    Connection store;
    NoProgress progress;
    const consolidation::ConversionResult result = consolidation::convertDay(
        merge, store, {today::date(), benchProfile().地區等級, QDir(folder).filePath(QStringLiteral("conversion"))},
        progress);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!result.problems.isEmpty() || result.transferPath.isEmpty())
        qFatal("the conversion did not finish: %s", qPrintable(result.problems.join(u'\n')));
    return {ms, result.vouchers};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3;
    const QString work = workFolder(QStringLiteral("convert"));
    const QString small = QDir(work).filePath(QStringLiteral("small"));
    const QString large = QDir(work).filePath(QStringLiteral("large"));
    const qint64 smallRows = makeOffice(small, 10'000);
    const qint64 largeRows = makeOffice(large, 100'000);
    // The two days in turn, so both meet the same state of the machine; per invoice.
    QList<double> smallMs, largeMs, perSmall, perLarge;
    for (int round = 0; round < rounds; ++round) {
        smallMs << convertOnce(small).first;
        largeMs << convertOnce(large).first;
        perSmall << smallMs.last() / 10'000;
        perLarge << largeMs.last() / 100'000;
    }
    const double peak = peakMegabytes(naloctlProgram(), {QStringLiteral("convert")}, large);
    QDir::setCurrent(QDir::tempPath());
    QDir(work).removeRecursively();

    report(QStringLiteral("convert: 10,000 invoices (%1 rows) %2 ms, 100,000 invoices (%3 rows) %4 ms; per invoice "
                          "%5 and %6 ms, %7 (target: linear, about 1; medians of %8 rounds); naloctl convert "
                          "peak memory %9 MB")
               .arg(smallRows)
               .arg(fixed(median(smallMs), 0))
               .arg(largeRows)
               .arg(fixed(median(largeMs), 0))
               .arg(fixed(median(perSmall), 4), fixed(median(perLarge), 4), ratioText(pairedRatios(perLarge, perSmall)))
               .arg(rounds)
               .arg(fixed(peak, 1)));
    return 0;
}
