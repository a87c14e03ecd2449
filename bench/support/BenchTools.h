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
    QString problem;    // why not ok
};

// Run a program to its end and time it; standard output is discarded, standard input read from
// inputFile when given.
ProcessRun runTimed(const QString &program, const QStringList &arguments, const QString &workingFolder,
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                    const QString &inputFile = QString(), int timeoutMs = 120'000);

// The sqlite3 command-line shell, or empty when it is not installed.
QString sqlite3Program();

// Print one line of results on standard output at once.
void report(const QString &line);

// A figure with the given decimals, for the result lines.
QString fixed(double value, int decimals);

} // namespace nalo::bench
