// Start-up of nalosale on the 1,000,000-row store: from starting the process until its main window has
// been shown (under NALO_QUIT_WHEN_SHOWN=1 it prints the moment and quits), against startup_baseline, a
// minimal Widgets program that opens the same database file and shows one window, measured the same
// way. Both run offscreen in the store's folder, alternating, after one untimed warm-up run each;
// medians are compared. The time to the end of the process is reported beside it.
#include "BenchData.h"
#include "BenchTools.h"

#include <QCoreApplication>

#include <algorithm>
#include <tuple>
#include <cstdlib>

using namespace nalo::bench;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    const QString folder = benchStore();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("NALO_QUIT_WHEN_SHOWN"), QStringLiteral("1"));

    const QString nalosale = QStringLiteral(NALO_NALOSALE_PROGRAM);
    const QString baseline = QStringLiteral(NALO_STARTUP_BASELINE_PROGRAM);

    QList<double> programTimes, baselineTimes, programExits, baselineExits;
    for (int i = -1; i < runs; ++i) {
        for (const auto &[program, times, exits] : {std::tuple{nalosale, &programTimes, &programExits},
                                                     std::tuple{baseline, &baselineTimes, &baselineExits}}) {
            const ProcessRun run = runTimed(program, {}, folder, environment, QString(), 30'000);
            if (!run.ok || run.shownMs < 0) {
                report(QStringLiteral("startup: FAILED: %1")
                           .arg(run.ok ? program + QStringLiteral(" did not say when its window was shown") : run.problem));
                return 1;
            }
            if (i >= 0) {
                times->append(run.shownMs);
                exits->append(run.ms);
            }
        }
    }

    const double program = median(programTimes);
    const double base = median(baselineTimes);
    report(QStringLiteral("startup: nalosale %1 ms, baseline %2 ms, ratio %3 (target <= 1.5; medians of %4 runs)")
               .arg(fixed(program, 1), fixed(base, 1), fixed(program / base, 2))
               .arg(runs));
    const double programExit = median(programExits);
    const double baseExit = median(baselineExits);
    report(QStringLiteral("startup: to the end of the process: nalosale %1 ms, baseline %2 ms, ratio %3")
               .arg(fixed(programExit, 1), fixed(baseExit, 1), fixed(programExit / baseExit, 2)));
    // A program that ends before it has shown anything would look fast: say so rather than pass.
    if (program < base * 0.5)
        report(QStringLiteral("startup: WARNING: nalosale ends far sooner than the baseline; does it show its window "
                              "before quitting?"));
    return 0;
}
