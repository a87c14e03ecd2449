#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace nalo {

// The two database files, found in the current working folder.
inline const QString kStoreFile = QStringLiteral("nalo.mdb");
inline const QString kMergeFile = QStringLiteral("nalomerge.mdb");

// One connection to a database file for the length of one operation (or of one window, for its bound
// models). WAL journal, synchronous FULL so a confirmed sale survives a power cut, and a busy timeout.
// Never creates a missing file unless asked to (naloctl init and test fixtures).
class Connection {
public:
    enum OpenMode { Existing, Create };

    explicit Connection(const QString &file = kStoreFile, OpenMode mode = Existing);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QSqlDatabase database() const { return m_db; }
    const QString &file() const { return m_file; }

    // Run a statement with bound parameters; throws NaloError(err::Database) on failure.
    QSqlQuery exec(const QString &sql, const QVariantList &binds = {});
    // First column of the first row; throws NaloError(err::NoCurrentRow) when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &binds = {});
    // First column of the first row, or null when there is none (a sum over no rows is null too).
    QVariant value(const QString &sql, const QVariantList &binds = {});

    // Run work inside one transaction: committed when it returns, rolled back when it throws.
    void inTransaction(const std::function<void()> &work);

    // Busy timeout of every new connection, in milliseconds.
    static void setBusyTimeout(int milliseconds);
    static int busyTimeout();

private:
    QString m_file;
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace nalo
