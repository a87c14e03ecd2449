/*
 * Runs a private PostgreSQL server through its own command-line tools. The constructor settles who
 * owns the folder, runs initdb and then starts the server; a failure on the way leaves its reason
 * in m_problem and m_running false. Starting, stopping and the SQL calls all go through runTool,
 * which turns a failed process into that reason. Callers look at problem() after construction,
 * before they use the server.
 */
#include "PgCluster.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

namespace nalo::test {

namespace {

// The server programs of PostgreSQL 15 (NALO_PG_BIN overrides the folder).
QString serverBin()
{
    const QString fixed = qEnvironmentVariable("NALO_PG_BIN");
    if (!fixed.isEmpty())
        return fixed;
    return QStringLiteral("/usr/lib/postgresql/15/bin");
}

} // namespace

PgCluster::PgCluster(bool durable)
    : m_data(m_dir.filePath(QStringLiteral("data"))), m_bin(serverBin()), m_durable(durable)
{
    if (!QFileInfo(m_bin + QStringLiteral("/initdb")).isExecutable()) {
        m_problem = QStringLiteral("no PostgreSQL 15 server programs in %1 (./run installs postgresql-15)").arg(m_bin);
        return;
    }
    // Root hands the temporary folder to the user postgres, because initdb creates the data folder
    // inside it and the server later puts its socket and log there as that user.
    if (geteuid() == 0) {
        const passwd *user = getpwnam("postgres");
        if (!user) {
            m_problem = QStringLiteral("running as root and there is no user postgres to run the server as");
            return;
        }
        if (chown(QFile::encodeName(m_dir.path()).constData(), user->pw_uid, user->pw_gid) != 0) {
            m_problem = QStringLiteral("cannot give %1 to the user postgres").arg(m_dir.path());
            return;
        }
    }
    if (!runTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), m_data, QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("--auth=trust"), QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C"),
                  QStringLiteral("--no-sync")}))
        return;
    start();
}

PgCluster::~PgCluster()
{
    // The destructor's body runs before the members are destroyed, so the server is stopped before
    // m_dir removes the folder under it.
    if (m_running)
        stop();
}

QString PgCluster::connectionString(const QString &database) const
{
    return QStringLiteral("host=%1 user=postgres dbname=%2").arg(m_dir.path(), database);
}

bool PgCluster::runTool(const QString &tool, const QStringList &arguments, QString *output)
{
    QProcess process;
    QString program = m_bin + u'/' + tool;
    QStringList args = arguments;
    if (geteuid() == 0) {
        // Built back to front by prepending: initdb with -D x becomes runuser -u postgres --
        // PROGRAM -D x. The -- keeps runuser from reading the tool's options as its own.
        args.prepend(program);
        args.prepend(QStringLiteral("--"));
        args.prepend(QStringLiteral("postgres"));
        args.prepend(QStringLiteral("-u"));
        program = QStringLiteral("runuser");
    }
    // The server's own log goes into its folder; the tools' output comes back here.
    process.setWorkingDirectory(m_dir.path());
    process.start(program, args);
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_problem = QStringLiteral("%1 failed: %2 %3")
                        .arg(tool, QString::fromLocal8Bit(process.readAllStandardError()),
                             QString::fromLocal8Bit(process.readAllStandardOutput()));
        return false;
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

bool PgCluster::start()
{
    // No TCP at all; the socket only in the fixture's folder.
    QString options =
        QStringLiteral("-c listen_addresses= -c unix_socket_directories=%1 -c max_connections=60").arg(m_dir.path());
    if (!m_durable)
        options += QStringLiteral(" -c fsync=off"); // each commit still reaches the OS: a killed server keeps it
    // With -w pg_ctl waits until the server is ready, so after a true result clients can connect
    // at once.
    m_running = runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_data, QStringLiteral("-l"),
                                                   m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                                                   QStringLiteral("-o"), options, QStringLiteral("start")});
    return m_running;
}

bool PgCluster::stop()
{
    // Immediate mode skips the shutdown checkpoint, so the next start() goes through crash
    // recovery from the write-ahead log.
    const bool stopped =
        runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_data, QStringLiteral("-m"),
                                           QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    if (stopped)
        m_running = false;
    return stopped;
}

bool PgCluster::createDatabase(const QString &name)
{
    // Connects to the database postgres, since the new one does not exist yet. The statement
    // returns no rows, so success is told by a text that is not null, even though it is empty.
    return !psql(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' TEMPLATE template0").arg(name),
                 QStringLiteral("postgres"))
                .isNull();
}

QString PgCluster::psql(const QString &sql, const QString &database)
{
    QString output;
    if (!runTool(QStringLiteral("psql"),
                 {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                  QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), m_dir.path(),
                  QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"), database,
                  QStringLiteral("-c"), sql},
                 &output))
        return QString();
    // Null is kept for failure: a statement without output gives an empty text that is not null,
    // and createDatabase relies on the difference.
    return output.isNull() ? QStringLiteral("") : output;
}

} // namespace nalo::test
