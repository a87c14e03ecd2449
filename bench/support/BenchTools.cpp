/*
 * Runs programs for the benchmarks, measures their time, memory or instruction count, and turns
 * the figures into result lines. Failure is returned as a value, such as ok = false, nullopt or
 * -1, so a benchmark can report it and go on; only writeBenchFile ends the process. Time comes
 * from runTimed, which baselineRun wraps with a check of the rows left behind. Memory and
 * instructions are measured in separate runs through a launcher or valgrind, so their overhead
 * does not enter the times.
 */
#include "BenchTools.h"

#include "data/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

// The client requests of callgrind, when valgrind is installed; without it nothing is counted anyway.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

namespace nalo::bench {

namespace {

// Reads the clock that started programs print in their "shown" lines. Both sides must use the same
// one, since the values are subtracted across processes.
qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Takes the list by value because it sorts it, leaving the caller's order alone. An even count
// averages the two middle values: 4, 1, 3, 2 gives 2.5. An empty list gives 0.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

ProcessRun runTimed(const QString &program, const QStringList &arguments, const QString &workingFolder,
                    const QProcessEnvironment &environment, const QString &inputFile, int timeoutMs)
{
    ProcessRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (!inputFile.isEmpty())
        process.setStandardInputFile(inputFile);

    QElapsedTimer clock;
    // Taken just before the start, so the cost of launching the process counts both in the total
    // time and in the times to the "shown" lines.
    const qint64 startNs = steadyNs();
    clock.start();
    process.start();
    if (!process.waitForStarted(timeoutMs)) {
        run.problem = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
        return run;
    }
    // The time limit applies anew here, after the wait for the start. On a timeout the process is
    // killed and given up to five seconds to end before the result is returned.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        run.problem = QStringLiteral("%1 did not end within %2 s").arg(program).arg(timeoutMs / 1000);
        return run;
    }
    // Read before any output is handled, so parsing does not add to the time.
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        run.problem = QStringLiteral("%1 ended with code %2: %3")
                          .arg(program)
                          .arg(process.exitCode())
                          .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed().left(500));
        return run;
    }
    // Only lines ended by a newline are seen. The label has to open the line, so "all shown 5"
    // does not match "shown ". With a start at 1,000,000,000 ns, "shown 1250000000" gives 250 ms;
    // text that is not a number leaves the field at -1.
    while (process.canReadLine()) {
        const QByteArray line = process.readLine().trimmed();
        for (const auto &[label, ms] : {std::pair{QByteArrayView("shown "), &run.shownMs},
                                        std::pair{QByteArrayView("all shown "), &run.allShownMs}}) {
            bool number = false;
            const qint64 ns = line.startsWith(label) ? line.mid(label.size()).toLongLong(&number) : 0;
            if (number)
                *ms = double(ns - startNs) / 1e6;
        }
    }
    run.ok = true;
    return run;
}

std::optional<double> baselineRun(const QString &bench, const QString &program, const QStringList &arguments,
                                  const QString &database, const QString &inputFile, const QString &table, qint64 rows)
{
    const ProcessRun run =
        runTimed(program, QStringList(arguments).replaceInStrings(QStringLiteral("%db"), database),
                 QFileInfo(database).absolutePath(), QProcessEnvironment::systemEnvironment(), inputFile, 600'000);
    if (!run.ok) {
        report(QStringLiteral("%1: FAILED: %2").arg(bench, run.problem));
        return std::nullopt;
    }
    // Opened after the timed run, so the check costs the baseline nothing. An exit code of 0 does
    // not prove the work was done, hence the count. The table name is joined into the SQL because
    // a name cannot be bound as a parameter.
    Connection check(database);
    if (check.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong() != rows) {
        report(QStringLiteral("%1: FAILED: %2 did not leave %3 rows in %4").arg(bench, program).arg(rows).arg(table));
        return std::nullopt;
    }
    return run.ms;
}

QString sqlite3Program()
{
    return QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
}

void writeBenchFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too, so a benchmark never goes on with a truncated input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QString benchProgram(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

QString naloctlProgram()
{
    return benchProgram(QStringLiteral("../naloctl"));
}

double peakMegabytes(const QString &program, const QStringList &arguments, const QString &folder,
                     const QProcessEnvironment &environment)
{
    QProcess launcher;
    launcher.setWorkingDirectory(folder);
    launcher.setProcessEnvironment(environment);
    launcher.setStandardErrorFile(QProcess::nullDevice());
    launcher.start(benchProgram(QStringLiteral("peak_of")), QStringList{program} + arguments);
    // Also covers a launcher that could not be started, since the wait then returns false. The
    // limit is ten minutes.
    if (!launcher.waitForFinished(600'000) || launcher.exitStatus() != QProcess::NormalExit || launcher.exitCode() != 0)
        return -1;
    bool number = false;
    // The launcher's whole output must be one number in kilobytes: 20480 gives 20 MB, and anything
    // else gives -1.
    const double kilobytes = launcher.readAllStandardOutput().trimmed().toDouble(&number);
    return number ? kilobytes / 1024 : -1;
}

double instructionCount(const QString &program, const QStringList &arguments, const QString &folder,
                        const QProcessEnvironment &environment, const QStringList &valgrindOptions)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty())
        return -1;
    QProcess run;
    run.setWorkingDirectory(folder);
    run.setProcessEnvironment(environment);
    run.setStandardOutputFile(QProcess::nullDevice());
    const QStringList options =
        QStringList{QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=/dev/null")}
        + valgrindOptions;
    // Valgrind reads options only up to the program name, so its own must come first; whatever
    // follows the name goes to the program.
    run.start(valgrind, options + QStringList{program} + arguments);
    if (!run.waitForFinished(600'000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return -1;
    // callgrind ends with "==PID== Collected : N" on standard error.
    const QList<QByteArray> lines = run.readAllStandardError().split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype at = line.indexOf("Collected :");
        // Skips the 11 characters of "Collected :" and reads the number behind them. Without such
        // a line the result is -1.
        if (at >= 0)
            return line.mid(at + 11).trimmed().toDouble();
    }
    return -1;
}

// Counting is off when the program starts, so the first toggle, in startCounting(), turns it on.
// Work outside the pair of calls is left out.
double countedInstructions(const QStringList &arguments, const QString &folder)
{
    return instructionCount(QCoreApplication::applicationFilePath(), arguments, folder,
                            QProcessEnvironment::systemEnvironment(), {QStringLiteral("--collect-atstart=no")});
}

// The same toggle as in stopCounting(), so the calls must alternate: a second start without a stop
// would turn counting off.
void startCounting()
{
    CALLGRIND_TOGGLE_COLLECT;
}

void stopCounting()
{
    CALLGRIND_TOGGLE_COLLECT;
}

// Extra runs in the longer list are ignored, and a pair whose baseline is zero is left out. Runs
// of 10, 12, 9 against 10, 10, 0 give the ratios 1.0 and 1.2: median 1.1, two pairs. With no
// usable pair, all fields are 0.
PairedRatios pairedRatios(const QList<double> &program, const QList<double> &baseline)
{
    QList<double> ratios;
    for (qsizetype i = 0; i < std::min(program.size(), baseline.size()); ++i)
        if (baseline[i] > 0)
            ratios << program[i] / baseline[i];
    if (ratios.isEmpty())
        return {};
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    // median() sorts its own copy, so low and high still point at the right values in ratios.
    return {median(ratios), *low, *high, ratios.size()};
}

QString ratioText(const PairedRatios &ratios)
{
    return QStringLiteral("ratio %1 (pairs %2 to %3)")
        .arg(fixed(ratios.median, 2), fixed(ratios.low, 2), fixed(ratios.high, 2));
}

// The flush makes each line appear when it is reported, even when the output goes to a file or a
// pipe and would otherwise be held in a buffer.
void report(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The 'f' format never switches to an exponent, so large figures stay readable: fixed(1234567, 1)
// gives 1234567.0.
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace nalo::bench
