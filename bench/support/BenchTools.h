#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Timing and reporting helpers shared by the benchmarks.
namespace nalo::bench {

double median(QList<double> values);

struct ProcessRun {
    bool ok = false;    // started, finished in time, exit code 0
    double ms = 0;      // from start to exit
    double shownMs = -1; // from start to the "shown <steady clock ns>" line the program printed, or -1
    QString problem;    // why not ok
};

// Run a program to its end and time it; standard input read from inputFile when given. A program that
// prints a line "shown N" (N: std::chrono::steady_clock in nanoseconds since its epoch, as nalosale and
// startup_baseline print it under NALO_QUIT_WHEN_SHOWN=1) also gives the time to
// that moment; the rest of its standard output is ignored.
ProcessRun runTimed(const QString &program, const QStringList &arguments, const QString &workingFolder,
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                    const QString &inputFile = QString(), int timeoutMs = 120'000);

// Write a file of the benchmark's own (a script, an input) whole; a failure ends the benchmark.
void writeBenchFile(const QString &path, const QByteArray &bytes);

// The sqlite3 command-line shell, or empty when it is not installed.
QString sqlite3Program();

// naloctl of the same build (beside the bench/ folder of the benchmark programs).
QString naloctlProgram();

// Run program with arguments in folder as our only child (its standard output thrown away) and give its
// peak resident memory in MB, or -1 when it did not end with code 0.
double peakMegabytes(const QString &program, const QStringList &arguments, const QString &folder);

// Print one line of results on standard output at once.
void report(const QString &line);

// A figure with the given decimals, for the result lines.
QString fixed(double value, int decimals);

} // namespace nalo::bench
