// The day's totals panel on the 1,000,000-row store of three years: one refreshDailyTotals for today,
// on the connection the sales window keeps open.
//
// Baseline: the same refresh on a store that holds only today's rows of 銷售主檔 (and the same products
// and void register), so both read the same day and must show the same figures. The ratio is what the
// years of history cost the refresh; the target is at most 2. The two stores alternate run by run,
// after untimed warm-up runs; the ratio is the median of the pairs' ratios.
#include "BenchData.h"
#include "BenchTools.h"
#include "counter/DailyTotals.h"
#include "data/Connection.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cstdlib>

using namespace nalo;
using namespace nalo::bench;

namespace {

constexpr int kLabels = 9;
using Figures = std::array<QString, kLabels>;

// One refresh; returns its milliseconds and leaves the figures shown in figures.
double timedRefresh(Connection &connection, const QString &day, double pettyCash, Figures &figures)
{
    QElapsedTimer clock;
    clock.start();
    counter::refreshDailyTotals(connection, day, pettyCash,
                                [&](int label, const QString &text) { figures[size_t(label)] = text; });
    return double(clock.nsecsElapsed()) / 1e6;
}

QString joined(const Figures &figures)
{
    QStringList parts;
    for (const QString &figure : figures)
        parts << figure;
    return parts.join(u' ');
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 51;
    const int warmUps = 5;

    try {
        const QString full = benchStore();
        const QString todayOnly = todayStore();
        const QString day = today::shortText();
        const double pettyCash = benchProfile().零用金餘額;

        Connection fullConnection(storeFile(full));
        Connection todayConnection(storeFile(todayOnly));
        const qint64 dayRows =
            fullConnection.scalar(QStringLiteral("SELECT count(*) FROM 銷售主檔 WHERE 交易日期 = ?"), {day})
                .toLongLong();
        if (dayRows == 0) {
            report(QStringLiteral("totals: FAILED: the store has no rows dated %1").arg(day));
            return 1;
        }

        QList<double> fullTimes, todayTimes;
        Figures fullFigures, todayFigures;
        for (int i = -warmUps; i < runs; ++i) {
            const double onFull = timedRefresh(fullConnection, day, pettyCash, fullFigures);
            const double onToday = timedRefresh(todayConnection, day, pettyCash, todayFigures);
            if (i == -warmUps && fullFigures != todayFigures) {
                report(QStringLiteral("totals: FAILED: the stores show different figures for %1: [%2] and [%3]")
                           .arg(day, joined(fullFigures), joined(todayFigures)));
                return 1;
            }
            if (i < 0)
                continue;
            fullTimes << onFull;
            todayTimes << onToday;
        }

        const double onFull = median(fullTimes);
        const double onToday = median(todayTimes);
        report(QStringLiteral("totals: 1,000,000-row store %1 ms, today-only store %2 ms, %3 (target <= 2; "
                              "medians of %4 runs each after %5 warm-up runs; %6 rows dated %7)")
                   .arg(fixed(onFull, 3), fixed(onToday, 3), ratioText(pairedRatios(fullTimes, todayTimes)))
                   .arg(runs)
                   .arg(warmUps)
                   .arg(dayRows)
                   .arg(day));
        report(QStringLiteral("totals: figures %1").arg(joined(fullFigures)));
    } catch (const NaloError &error) {
        report(QStringLiteral("totals: FAILED: %1").arg(error.detail()));
        return 1;
    }
    return 0;
}
