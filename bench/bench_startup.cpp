// Start-up of nalosale on the 1,000,000-row store: from starting the process until the sales screen has
// been painted (under NALO_QUIT_WHEN_SHOWN=1 it prints the moment and quits; the start-up calculator and
// the barcode query beside it are made after that first paint, and NALO_QUIT_WHEN_SHOWN=all waits for
// them too, which is reported beside the target).
//
// The yardstick is startup_captions: a Widgets program that opens the same database file, reads one
// row and shows one window of the sales screen's size whose one widget paints the sales screen's
// captions where it paints them, in the same fonts: what the screen must paint, without its widgets
// and its logic. The captions are listed by nalosale itself (NALO_QUIT_WHEN_SHOWN=captions:FILE) on the
// same platform before the runs, so the yardstick follows the screen. The earlier yardstick,
// startup_baseline (one window, one label), is reported beside it. All run in the store's folder, in
// turn, after one untimed warm-up run each; a ratio is the median of the pairs' ratios. The time to the
// end of the process is reported beside it, the peak memory of each (through the peak_of launcher)
// and, offscreen, the instructions each executes (callgrind), which the machine's load does not change.
//
// Offscreen first; then under a real X server (Xvfb), which is what a counter runs, when Xvfb is
// installed.
#include "BenchData.h"
#include "BenchTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <tuple>

using namespace nalo::bench;

namespace {

const QString kNalosale = QStringLiteral(NALO_NALOSALE_PROGRAM);
const QString kBaseline = QStringLiteral(NALO_STARTUP_BASELINE_PROGRAM);
const QString kCaptions = QStringLiteral(NALO_STARTUP_CAPTIONS_PROGRAM);

// One comparison on one platform; false when a program failed.
bool compare(const QString &platform, const QString &folder, const QProcessEnvironment &environment, int runs,
             double timeTarget, bool countInstructions)
{
    // The captions of the sales screen's first paint on this platform, for the yardstick.
    QTemporaryDir scratch;
    const QString captionFile = scratch.filePath(QStringLiteral("captions.txt"));
    QProcessEnvironment listing = environment;
    listing.insert(QStringLiteral("NALO_QUIT_WHEN_SHOWN"), QStringLiteral("captions:") + captionFile);
    if (const ProcessRun run = runTimed(kNalosale, {}, folder, listing, QString(), 30'000); !run.ok) {
        report(
            QStringLiteral("startup (%1): FAILED: nalosale did not list its captions: %2").arg(platform, run.problem));
        return false;
    }
    QProcessEnvironment yardstick = environment;
    yardstick.insert(QStringLiteral("NALO_CAPTIONS"), captionFile);

    QList<double> programTimes, captionTimes, baselineTimes, programExits, captionExits, baselineExits;
    for (int i = -1; i < runs; ++i) {
        for (const auto &[program, env, times, exits] :
             {std::tuple{kNalosale, &environment, &programTimes, &programExits},
              std::tuple{kCaptions, &std::as_const(yardstick), &captionTimes, &captionExits},
              std::tuple{kBaseline, &environment, &baselineTimes, &baselineExits}}) {
            const ProcessRun run = runTimed(program, {}, folder, *env, QString(), 30'000);
            if (!run.ok || run.shownMs < 0) {
                report(QStringLiteral("startup (%1): FAILED: %2")
                           .arg(platform, run.ok ? program + QStringLiteral(" did not say when its window was shown")
                                                 : run.problem));
                return false;
            }
            if (i >= 0) {
                times->append(run.shownMs);
                exits->append(run.ms);
            }
        }
    }
    const double program = median(programTimes);
    report(QStringLiteral("startup (%1): nalosale %2 ms, the same captions in one widget %3 ms, %4 (target: at most "
                          "%5; medians of %6 runs); one window of one label %7 ms, %8 (reported)")
               .arg(platform, fixed(program, 1), fixed(median(captionTimes), 1),
                    ratioText(pairedRatios(programTimes, captionTimes)), fixed(timeTarget, 2))
               .arg(runs)
               .arg(fixed(median(baselineTimes), 1), ratioText(pairedRatios(programTimes, baselineTimes))));
    report(QStringLiteral("startup (%1): to the end of the process: nalosale %2 ms, the captions %3 ms, %4")
               .arg(platform, fixed(median(programExits), 1), fixed(median(captionExits), 1),
                    ratioText(pairedRatios(programExits, captionExits))));
    QList<double> programPeaks, captionPeaks, basePeaks;
    for (int i = 0; i < 3; ++i) {
        programPeaks << peakMegabytes(kNalosale, {}, folder, environment);
        captionPeaks << peakMegabytes(kCaptions, {}, folder, yardstick);
        basePeaks << peakMegabytes(kBaseline, {}, folder, environment);
    }
    report(QStringLiteral("startup (%1): peak memory nalosale %2 MB, the captions %3 MB, %4 (target: at most 1.2); "
                          "one label %5 MB, %6 (reported)")
               .arg(platform, fixed(median(programPeaks), 1), fixed(median(captionPeaks), 1),
                    ratioText(pairedRatios(programPeaks, captionPeaks)), fixed(median(basePeaks), 1),
                    ratioText(pairedRatios(programPeaks, basePeaks))));
    double captionInstructions = -1, baseInstructions = -1;
    if (countInstructions) {
        // Instructions do not depend on the machine's load: the steady figure beside the times.
        const double programInstructions = instructionCount(kNalosale, {}, folder, environment);
        captionInstructions = instructionCount(kCaptions, {}, folder, yardstick);
        baseInstructions = instructionCount(kBaseline, {}, folder, environment);
        // The totals panel reads the day's figures once it has been painted, queued behind the first paint
        // and so still run before the process ends: counted on its own (callgrind collecting only inside
        // it), the figure for the first paint leaves it out.
        const double totalsInstructions = instructionCount(
            kNalosale, {}, folder, environment,
            {QStringLiteral("--collect-atstart=no"), QStringLiteral("--toggle-collect=*refreshDailyTotals*")});
        if (programInstructions < 0 || captionInstructions < 0 || baseInstructions < 0 || totalsInstructions < 0)
            report(QStringLiteral("startup (%1): instructions not counted: valgrind is not installed or failed "
                                  "(apt-get install valgrind)")
                       .arg(platform));
        else
            report(
                QStringLiteral("startup (%1): instructions (callgrind) to the first paint: nalosale %2 M, the captions "
                               "%3 M, ratio %4 (target: at most 1.25); to the end of the process, with the totals "
                               "panel's first reading after the paint (%5 M): %6 M, ratio %7; one label %8 M, ratio "
                               "%9 (reported)")
                    .arg(platform, fixed((programInstructions - totalsInstructions) / 1e6, 1),
                         fixed(captionInstructions / 1e6, 1),
                         fixed((programInstructions - totalsInstructions) / captionInstructions, 2),
                         fixed(totalsInstructions / 1e6, 1), fixed(programInstructions / 1e6, 1),
                         fixed(programInstructions / captionInstructions, 2), fixed(baseInstructions / 1e6, 1))
                    .arg(fixed(programInstructions / baseInstructions, 2)));
    }
    // The calculator and the barcode query beside the sales screen are made after its first paint: the
    // way to their first paint as well, and the whole start-up's memory and instructions, reported
    // against the yardstick.
    QProcessEnvironment all = environment;
    all.insert(QStringLiteral("NALO_QUIT_WHEN_SHOWN"), QStringLiteral("all"));
    QList<double> allTimes, allBaseTimes, allPeaks, allBasePeaks;
    for (int i = -1; i < runs; ++i) {
        const ProcessRun run = runTimed(kNalosale, {}, folder, all, QString(), 30'000);
        const ProcessRun base = runTimed(kCaptions, {}, folder, yardstick, QString(), 30'000);
        if (!run.ok || run.allShownMs < 0 || !base.ok) {
            report(QStringLiteral("startup (%1): FAILED: %2")
                       .arg(platform, !run.ok    ? run.problem
                                      : !base.ok ? base.problem
                                                 : QStringLiteral("nalosale did not say when the windows beside "
                                                                  "the sales screen were shown")));
            return false;
        }
        if (i >= 0) {
            allTimes << run.allShownMs;
            allBaseTimes << base.shownMs;
        }
    }
    for (int i = 0; i < 3; ++i) {
        allPeaks << peakMegabytes(kNalosale, {}, folder, all);
        allBasePeaks << peakMegabytes(kCaptions, {}, folder, yardstick);
    }
    report(QStringLiteral("startup (%1): with the windows beside it painted too: nalosale %2 ms, %3 against the "
                          "captions; peak memory %4 MB, %5 (reported)")
               .arg(platform, fixed(median(allTimes), 1), ratioText(pairedRatios(allTimes, allBaseTimes)),
                    fixed(median(allPeaks), 1), ratioText(pairedRatios(allPeaks, allBasePeaks))));
    if (countInstructions && captionInstructions > 0) {
        const double allInstructions = instructionCount(kNalosale, {}, folder, all);
        if (allInstructions > 0)
            report(
                QStringLiteral("startup (%1): instructions with the windows beside it: nalosale %2 M, ratio %3 "
                               "to the captions (reported)")
                    .arg(platform, fixed(allInstructions / 1e6, 1), fixed(allInstructions / captionInstructions, 2)));
    }
    // A program that ends before it has shown anything would look fast: say so rather than pass.
    if (program < median(baselineTimes) * 0.5)
        report(QStringLiteral("startup (%1): WARNING: nalosale ends far sooner than the baseline; does it show its "
                              "window before quitting?")
                   .arg(platform));
    return true;
}

// An X server of our own on a free display, for as long as the object lives.
class XServer {
public:
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        for (int display = 90; display < 110 && m_display.isEmpty(); ++display) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
            if (QFileInfo::exists(socket) || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
                continue;
            m_server.start(xvfb, {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"), QStringLiteral("0"),
                                  QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForStarted())
                return;
            for (int wait = 0; wait < 100 && m_server.state() == QProcess::Running; ++wait) {
                if (QFileInfo::exists(socket)) {
                    m_display = QStringLiteral(":%1").arg(display);
                    break;
                }
                QThread::msleep(50);
            }
            if (m_display.isEmpty()) {
                m_server.kill();
                m_server.waitForFinished();
            }
        }
    }
    ~XServer()
    {
        if (m_server.state() == QProcess::Running) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    const QString folder = benchStore();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NALO_QUIT_WHEN_SHOWN"), QStringLiteral("1"));

    QProcessEnvironment offscreen = environment;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!compare(QStringLiteral("offscreen"), folder, offscreen, runs, 1.3, true))
        return 1;

    const XServer x;
    if (x.display().isEmpty()) {
        report(QStringLiteral("startup (Xvfb): not measured: Xvfb is not installed or did not start (apt-get install "
                              "xvfb)"));
        return 0;
    }
    QProcessEnvironment xcb = environment;
    xcb.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    xcb.insert(QStringLiteral("DISPLAY"), x.display());
    return compare(QStringLiteral("Xvfb"), folder, xcb, runs, 1.25, false) ? 0 : 1;
}
