#pragma once

#include "history/PgResult.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace nalo::history {

// Refuse a connection string that carries a secret (password= or sslpassword=, a user:password@ of a
// URI, or any of them inside a value that is itself a connection string, such as a dbname of
// "postgresql://user:pw@..."): passwords come from ~/.pgpass, PGPASSFILE or the service file, never from
// nalosale.ini or a command line. Throws NaloError(err::InvalidArgument) without repeating the string.
void checkConnectionString(const QString &connection);

// The connection string a session opens with, checked as above: the setting's keywords, after time
// limits that it may change (connect_timeout 10 s, TCP keepalives after 30 s idle, tcp_user_timeout
// 60 s; in options statement_timeout 300 s, lock_timeout 60 s, idle_in_transaction_session_timeout
// 120 s, before the setting's own options so that its -c of the same name wins).
QByteArray sessionSetting(const QString &connection);

// How the message of a server that could not be reached begins: then why, in the program's words, and
// after kRemedyMark what to do (connectionRemedy) when that is known.
inline const QString kUnreachable = QStringLiteral("無法連上銷售歷史資料庫");
inline const QString kRemedyMark = QStringLiteral("\n→ ");

// One session with the sales history's PostgreSQL server, through libpq, texts in UTF-8. Used on the
// thread that made it. Failures are NaloError(err::Database) with the server's reason; when the
// server went away the message says so, so the caller can tell the user the work is to be done again.
// A connection that fails says why in the program's words, never in libpq's, which may repeat the setting.
class PgConnection {
public:
    // connection: a libpq connection string or URI, checked with checkConnectionString first.
    explicit PgConnection(const QString &connection);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // One statement with text parameters ($1, $2, ...; a null QString is NULL); its rows.
    PgResult exec(const QString &sql, const QStringList &parameters = {});

    // Run work inside one transaction: committed when it returns, rolled back when it throws.
    void inTransaction(const std::function<void()> &work);

    // COPY ... FROM STDIN: begin, send data in pieces of the text format, end (the rows are checked by
    // the server at the end). A failure part way ends the COPY with an error, so nothing of it stays.
    void copyIn(const QString &sql, const std::function<void(const std::function<void(const QByteArray &)> &)> &rows);

    // Names of tables this session found or made (the month partitions), so it asks only once.
    QSet<QString> &knownTables() { return m_knownTables; }

private:
    [[noreturn]] void fail(const QString &what);

    std::unique_ptr<PgSession> m_session;
    QSet<QString> m_knownTables;
};

} // namespace nalo::history
