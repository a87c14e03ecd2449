#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace nalo::test {

// A throwaway PostgreSQL 15 server of the test's own: initdb into a temporary folder, started with
// pg_ctl listening on a Unix socket in that folder only (no TCP port), stopped and removed with the
// fixture. PostgreSQL will not run as root: as root the server runs as the user postgres of Debian's
// package. Local connections are trusted; the superuser is "postgres".
class PgCluster {
public:
    // durable: fsync on (benchmarks); tests run without it.
    explicit PgCluster(bool durable = false);
    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

    // Empty when the server started; else why not (the test fails with it).
    const QString &problem() const { return m_problem; }
    // The folder of the socket.
    QString socketFolder() const { return m_dir.path(); }
    // A connection string to database on this server, as nalosale.ini's [history] database= takes it.
    QString connectionString(const QString &database = QStringLiteral("nalo")) const;
    // The [history] section of a nalosale.ini that points at database on this server.
    QByteArray historySetting(const QString &database = QStringLiteral("nalo")) const
    {
        return "[history]\ndatabase=" + connectionString(database).toUtf8() + "\n";
    }

    // CREATE DATABASE name (UTF-8); false with problem() set when it fails.
    bool createDatabase(const QString &name = QStringLiteral("nalo"));
    // An SQL statement through psql; its output (unaligned, tuples only), or empty with problem() set.
    QString psql(const QString &sql, const QString &database = QStringLiteral("nalo"));

    // Stop the server at once (clients see the connection go), and start it again.
    bool stop();
    bool start();

private:
    bool runTool(const QString &tool, const QStringList &arguments, QString *output = nullptr);

    QTemporaryDir m_dir;
    QString m_data;
    QString m_bin;
    bool m_durable;
    bool m_running = false;
    QString m_problem;
};

} // namespace nalo::test
