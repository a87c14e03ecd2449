#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace nalo {

// The two database files, found in the current working folder.
inline const QString kStoreFile = QStringLiteral("nalo.mdb");
inline const QString kMergeFile = QStringLiteral("nalomerge.mdb");

// A connection to a database file. A window keeps one for its life (its bound models and every
// operation it starts use it); a worker thread and a naloctl command open their own. WAL journal,
// synchronous FULL so a confirmed sale survives a power cut, and a busy timeout. Never creates a
// missing file unless asked to (naloctl init and test fixtures). Used only on the thread that made it.
//
// Statements that run per key, line or sale go through execute/insert/value/scalar/forEach: each is
// prepared once on this connection's SQLite handle and reused, its values bound straight on it (binding
// through QSqlQuery costs a checkout more than its inserts), and reset before the call returns, so no
// read keeps a snapshot open that would make the next write fail without waiting. Values are bound and
// read back as Qt's SQLite driver does (a null QString binds NULL, an integer reads as qint64, a NULL
// reads as a null QString).
class Connection {
public:
    enum OpenMode { Existing, Create };

    explicit Connection(const QString &file = kStoreFile, OpenMode mode = Existing);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QSqlDatabase database() const { return m_db; }
    const QString &file() const { return m_file; }

    // A statement prepared for this one run (set-up, schema, tests); throws NaloError(err::Database).
    // The caller reads the rows and lets the query go.
    QSqlQuery exec(const QString &sql, const QVariantList &binds = {});

    // Run a cached statement that returns no rows; the rows it changed.
    int execute(const QString &sql, const QVariantList &binds = {});
    // Run a cached INSERT; the rowid of the new row.
    qint64 insert(const QString &sql, const QVariantList &binds = {});
    // First column of the first row, or null when there is none (a sum over no rows is null too).
    QVariant value(const QString &sql, const QVariantList &binds = {});
    // First column of the first row; throws NaloError(err::NoCurrentRow) when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &binds = {});
    // A row of a cached query as forEach hands it over; columns count from 0.
    class Row {
    public:
        QVariant value(int column) const;

    private:
        friend class Connection;
        explicit Row(sqlite3_stmt *statement) : m_statement(statement) {}
        sqlite3_stmt *m_statement;
    };
    // Hand every row of a cached query to row, in order. row must not run the same statement again.
    void forEach(const QString &sql, const QVariantList &binds, const std::function<void(const Row &)> &row);
    // The same through QSqlQuery, for a caller that wants one.
    void forEach(const QString &sql, const QVariantList &binds, const std::function<void(const QSqlQuery &)> &row);

    // Run work inside one write transaction, begun IMMEDIATE so another program's lock is waited out
    // by the busy timeout: committed when it returns, rolled back when it throws. Not nested.
    void inTransaction(const std::function<void()> &work);

    // Busy timeout of every new connection, in milliseconds.
    static void setBusyTimeout(int milliseconds);
    static int busyTimeout();

private:
    // The cached statement for sql with binds bound; throws NaloError(err::Database).
    sqlite3_stmt *prepared(const QString &sql, const QVariantList &binds);
    // Its first step: true on a row, false when done; on a failure resets it and throws.
    bool firstStep(sqlite3_stmt *statement, const QString &sql);
    [[noreturn]] void failStatement(const QString &sql, int code);
    // The cached QSqlQuery for sql, run with binds (forEach on a QSqlQuery).
    QSqlQuery &run(const QString &sql, const QVariantList &binds);

    QString m_file;
    QString m_name;
    QSqlDatabase m_db;
    sqlite3 *m_handle = nullptr;
    QHash<QString, sqlite3_stmt *> m_prepared;
    QHash<QString, QSqlQuery> m_statements;
};

} // namespace nalo
