/*
 * Tests whether a store survives the death of its writer: a worker process is started, left to run
 * for a drawn delay and killed, and then the caller's check judges the store. One generator, fed
 * by the seed, draws the delays of the whole run, so the seed named in a failure text is enough to
 * draw the same delays again.
 */
#include "CrashHarness.h"

#include "data/Connection.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>

#include <csignal>

namespace nalo::test {

quint32 crashSeed()
{
    bool ok = false;
    // The ok flag decides, not the value, so a seed of 0 is honoured; an unset variable or a text
    // that is not a number gives a random seed.
    const quint32 fixed = qEnvironmentVariable("NALO_CRASH_SEED").toUInt(&ok);
    return ok ? fixed : QRandomGenerator::global()->generate();
}

QString integrity(const QString &path)
{
    Connection connection(path);
    QStringList lines;
    QSqlQuery query = connection.exec(QStringLiteral("PRAGMA integrity_check"));
    while (query.next())
        lines << query.value(0).toString();
    return lines.join(u'\n');
}

QString killRepeatedly(const QString &event, const QString &folder, quint32 seed, int kills,
                       const std::function<QString()> &check)
{
    const QString worker = qEnvironmentVariable("NALO_CRASH_WORKER");
    QRandomGenerator moments(seed);
    const QString where = QStringLiteral(" (event %1, seed %2: NALO_CRASH_SEED=%2 repeats it)").arg(event).arg(seed);
    for (int kill = 1; kill <= kills; ++kill) {
        QProcess process;
        process.start(worker, {event, folder});
        if (!process.waitForStarted())
            return QStringLiteral("%1 did not start: %2").arg(worker, process.errorString()) + where;
        // Start-up takes some of the time: the early kills land on opening the store, the later ones
        // in the middle of the work.
        QThread::msleep(moments.bounded(5, 150));
        if (process.state() != QProcess::Running) {
            process.waitForFinished();
            return QStringLiteral("the worker ended by itself (code %1): %2")
                       .arg(process.exitCode())
                       .arg(QString::fromLocal8Bit(process.readAllStandardError()))
                   + where;
        }
        ::kill(pid_t(process.processId()), SIGKILL);
        // Waits for the killed worker to be gone before check() looks at the store, so the two do
        // not have it open together.
        process.waitForFinished();
        if (const QString problem = check(); !problem.isEmpty())
            return QStringLiteral("after kill %1: %2").arg(kill).arg(problem) + where;
    }
    return QString();
}

} // namespace nalo::test
