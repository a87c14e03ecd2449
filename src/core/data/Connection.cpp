#include "data/Connection.h"

#include "data/StoreAccess.h"
#include "shared/NaloError.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>

namespace nalo {

namespace {
QAtomicInteger<quint64> g_serial;
QAtomicInteger<int> g_busyTimeout = 5000;

// A lock, a read-only file or a full disk is told as such, the same for every job; any other failure
// with the statement and SQLite's text.
[[noreturn]] void fail(const QString &file, const QString &what, const QSqlError &error)
{
    if (const std::optional<QString> cause = access::causeOf(QFileInfo(file).absoluteFilePath(), error))
        throw NaloError(err::Database, *cause);
    throw NaloError(err::Database, what + QStringLiteral(": ") + error.text());
}

// Finishes a cached statement however the caller leaves (a row callback may throw).
struct Finish {
    QSqlQuery &query;
    ~Finish() { query.finish(); }
};
} // namespace

void Connection::setBusyTimeout(int milliseconds)
{
    g_busyTimeout = milliseconds;
}

int Connection::busyTimeout()
{
    return g_busyTimeout;
}

Connection::Connection(const QString &file, OpenMode mode)
    : m_file(file), m_name(QStringLiteral("nalo-%1").arg(g_serial.fetchAndAddRelaxed(1)))
{
    const QString path = QFileInfo(file).absoluteFilePath();
    if (mode == Existing && !QFileInfo::exists(path))
        throw NaloError(err::FileNotFound, QStringLiteral("找不到資料庫檔案 %1").arg(path));

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!m_db.isValid())
        throw NaloError(err::Database, QStringLiteral("Qt 沒有 SQLite 驅動程式 (QSQLITE)"));
    // mode=rw: a missing file is an error, never a new empty database.
    const QString uri = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))
                        + (mode == Existing ? QStringLiteral("?mode=rw") : QStringLiteral("?mode=rwc"));
    m_db.setDatabaseName(uri);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(int(g_busyTimeout)));
    if (!m_db.open()) {
        const QSqlError error = m_db.lastError();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        fail(path, QStringLiteral("無法開啟資料庫 %1").arg(path), error);
    }
    QSqlQuery pragma(m_db);
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

Connection::~Connection()
{
    // The statements go before the database they were prepared on.
    m_statements.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery Connection::exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(m_file, sql, query.lastError());
    for (const QVariant &bind : binds)
        query.addBindValue(bind);
    if (!query.exec())
        fail(m_file, sql, query.lastError());
    return query;
}

QSqlQuery &Connection::run(const QString &sql, const QVariantList &binds)
{
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            fail(m_file, sql, query.lastError());
        found = m_statements.insert(sql, query);
    }
    QSqlQuery &query = *found;
    for (int i = 0; i < binds.size(); ++i)
        query.bindValue(i, binds[i]);
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        fail(m_file, sql, error);
    }
    return query;
}

int Connection::execute(const QString &sql, const QVariantList &binds)
{
    QSqlQuery &query = run(sql, binds);
    Finish finish{query};
    return query.numRowsAffected();
}

qint64 Connection::insert(const QString &sql, const QVariantList &binds)
{
    QSqlQuery &query = run(sql, binds);
    Finish finish{query};
    return query.lastInsertId().toLongLong();
}

QVariant Connection::value(const QString &sql, const QVariantList &binds)
{
    QSqlQuery &query = run(sql, binds);
    Finish finish{query};
    return query.next() ? query.value(0) : QVariant();
}

QVariant Connection::scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery &query = run(sql, binds);
    Finish finish{query};
    if (!query.next())
        throw NaloError(err::NoCurrentRow, QStringLiteral("沒有符合的資料列"));
    return query.value(0);
}

void Connection::forEach(const QString &sql, const QVariantList &binds,
                         const std::function<void(const QSqlQuery &)> &row)
{
    QSqlQuery &query = run(sql, binds);
    Finish finish{query};
    while (query.next())
        row(query);
}

void Connection::inTransaction(const std::function<void()> &work)
{
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work();
    } catch (...) {
        try {
            execute(QStringLiteral("ROLLBACK"));
        } catch (const NaloError &) {
            // SQLite may have rolled back already (a full disk, an I/O error); the work's error is the one to report.
        }
        throw;
    }
    try {
        execute(QStringLiteral("COMMIT"));
    } catch (const NaloError &) {
        try {
            execute(QStringLiteral("ROLLBACK"));
        } catch (const NaloError &) {
        }
        throw;
    }
}

} // namespace nalo
