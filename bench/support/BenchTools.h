#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Timing and reporting helpers shared by the benchmarks.
namespace nalo::bench {

double median(QList<double> values);

struct ProcessRun {
    bool ok = false;        // started, finished in time, exit code 0
    double ms = 0;          // from start to exit
    double shownMs = -1;    // from start to the "shown <steady clock ns>" line the program printed, or -1
    double allShownMs = -1; // from start to its "all shown <steady clock ns>" line, or -1
    QString problem;        // why not ok
};

// Run a program to its end and time it; standard input read from inputFile when given. A program that
// prints a line "shown N" (N: std::chrono::steady_clock in nanoseconds since its epoch, as nalosale and
// startup_baseline print it under NALO_QUIT_WHEN_SHOWN=1) also gives the time to
// that moment, and one that prints "all shown N" (nalosale under NALO_QUIT_WHEN_SHOWN=all, once the
// windows beside the sales screen are painted too) the time to that one; the rest of its standard
// output is ignored.
ProcessRun runTimed(const QString &program, const QStringList &arguments, const QString &workingFolder,
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                    const QString &inputFile = QString(), int timeoutMs = 120'000);

// Write a file of the benchmark's own (a script, an input) whole; a failure ends the benchmark.
void writeBenchFile(const QString &path, const QByteArray &bytes);

// The sqlite3 command-line shell, or empty when it is not installed.
QString sqlite3Program();

// naloctl of the same build (beside the bench/ folder of the benchmark programs).
QString naloctlProgram();

// A baseline program run once on database in its folder, each "%db" of its arguments standing for the
// database, standard input from inputFile when given; then table must hold rows rows. Its time in ms,
// or nullopt after a line "BENCH: FAILED: ..." was reported.
std::optional<double> baselineRun(const QString &bench, const QString &program, const QStringList &arguments,
                                  const QString &database, const QString &inputFile, const QString &table, qint64 rows);

// A program built beside the benchmarks (a baseline in C, the peak_of launcher).
QString benchProgram(const QString &name);

// Run program with arguments in folder (its standard output thrown away) through the peak_of launcher
// and give its peak resident memory in MB, or -1 when it did not end with code 0. The launcher is small:
// a child of the benchmark itself would carry the benchmark's own peak over fork and exec.
double peakMegabytes(const QString &program, const QStringList &arguments, const QString &folder,
                     const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// Instructions the program executes from start to exit, counted by callgrind (valgrind), or -1 when
// valgrind is not installed or the program failed under it.
double instructionCount(const QString &program, const QStringList &arguments, const QString &folder,
                        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                        const QStringList &valgrindOptions = {});

// The instructions of only the work between startCounting() and stopCounting(), in this same benchmark
// program run again under callgrind with arguments (a mode of its own that runs just that work), or -1
// as above. Outside callgrind the two calls do nothing.
double countedInstructions(const QStringList &arguments, const QString &folder);
void startCounting();
void stopCounting();

// The ratios of runs made in pairs, in turn (program, baseline, program, baseline, ...): program[i] /
// baseline[i]. The median is the figure; the range shows how steady the machine was.
struct PairedRatios {
    double median = 0;
    double low = 0;
    double high = 0;
    qsizetype pairs = 0;
};
PairedRatios pairedRatios(const QList<double> &program, const QList<double> &baseline);

// "ratio 1.05 (pairs 1.01 to 1.09)"
QString ratioText(const PairedRatios &ratios);

// Print one line of results on standard output at once.
void report(const QString &line);

// A figure with the given decimals, for the result lines.
QString fixed(double value, int decimals);

} // namespace nalo::bench
