#include "BenchTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nalo::bench {

namespace {

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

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
    const qint64 startNs = steadyNs();
    clock.start();
    process.start();
    if (!process.waitForStarted(timeoutMs)) {
        run.problem = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        run.problem = QStringLiteral("%1 did not end within %2 s").arg(program).arg(timeoutMs / 1000);
        return run;
    }
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        run.problem = QStringLiteral("%1 ended with code %2: %3")
                          .arg(program)
                          .arg(process.exitCode())
                          .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed().left(500));
        return run;
    }
    while (process.canReadLine()) {
        const QByteArray line = process.readLine().trimmed();
        bool number = false;
        const qint64 shownNs = line.startsWith("shown ") ? line.mid(6).toLongLong(&number) : 0;
        if (number) {
            run.shownMs = double(shownNs - startNs) / 1e6;
            break;
        }
    }
    run.ok = true;
    return run;
}

QString sqlite3Program()
{
    return QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
}

void writeBenchFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QString naloctlProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../naloctl"));
}

double peakMegabytes(const QString &program, const QStringList &arguments, const QString &folder)
{
    const QByteArray path = QFile::encodeName(program);
    QList<QByteArray> words{path};
    for (const QString &argument : arguments)
        words << argument.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray where = QFile::encodeName(folder);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(where.constData()) != 0)
            _exit(2);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        execv(path.constData(), argv.data());
        _exit(2);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss / 1024.0;
}

void report(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace nalo::bench
