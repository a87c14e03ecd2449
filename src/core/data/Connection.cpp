/*
 * Opens a SQLite file through Qt and runs statements on it by two routes that share the one
 * underlying handle. The direct route goes through prepared(), which finds or compiles the
 * statement and binds every value, then firstStep(), with a Reset guard in the caller ending the
 * run. The other route uses QSqlQuery, either fresh in exec() or cached in run(). Failures of
 * SQLite on both routes end in the file-local fail(), so they are worded alike. inTransaction()
 * brackets work done by either route, because both act on the same handle.
 */
#include "data/Connection.h"

#include "data/StoreAccess.h"
#include "shared/NaloError.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

#include <sqlite3.h>

namespace nalo {

namespace {
// Qt registers connections under a process-wide name, so each gets its own number. It is atomic
// because connections may be made on several threads.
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

// Resets a prepared statement however the caller leaves, so it holds no snapshot.
struct Reset {
    sqlite3_stmt *statement;
    // Resetting keeps the bindings, so pointers bound with SQLITE_STATIC remain after the caller's
    // list is gone. That holds only because prepared() binds every parameter again before the next
    // step.
    ~Reset() { sqlite3_reset(statement); }
};

// A null of the kinds Qt's driver binds as NULL: no value, or a null text, bytes, date or time.
bool isNullValue(const QVariant &value)
{
    // In Qt 6 QVariant::isNull() does not look inside the value it holds: a variant with a null
    // QString is not null itself. Hence each of these types is asked directly.
    switch (value.typeId()) {
    case QMetaType::UnknownType: return true;
    case QMetaType::QString: return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDate: return static_cast<const QDate *>(value.constData())->isNull();
    case QMetaType::QTime: return static_cast<const QTime *>(value.constData())->isNull();
    case QMetaType::QDateTime: return static_cast<const QDateTime *>(value.constData())->isNull();
    default: return value.isNull();
    }
}

int bindText(sqlite3_stmt *statement, int parameter, const QString &text, void (*lifetime)(void *))
{
    // SQLite wants the length in bytes, not characters: a text of 3 UTF-16 units is passed as 6.
    return sqlite3_bind_text16(statement, parameter, text.utf16(), int(text.size() * sizeof(char16_t)), lifetime);
}

// One value bound the way Qt's SQLite driver binds it, so a statement stores what it stored before.
// Texts and bytes held by the caller's list are bound where they lie: the list outlives the run.
int bindValue(sqlite3_stmt *statement, int parameter, const QVariant &value)
{
    // Nulls go first, because a null QString that reached bindText would be stored as an empty
    // text instead of NULL.
    if (isNullValue(value))
        return sqlite3_bind_null(statement, parameter);
    switch (value.typeId()) {
    case QMetaType::QString:
        return bindText(statement, parameter, *static_cast<const QString *>(value.constData()), SQLITE_STATIC);
    case QMetaType::QByteArray: {
        const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
        return sqlite3_bind_blob(statement, parameter, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool: return sqlite3_bind_int(statement, parameter, value.toInt());
    case QMetaType::Double: return sqlite3_bind_double(statement, parameter, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong: return sqlite3_bind_int64(statement, parameter, value.toLongLong());
    case QMetaType::QDateTime:
        // The converted string is a temporary that dies with this statement, so SQLite must take
        // its own copy (SQLITE_TRANSIENT). The same goes for the two conversions below.
        return bindText(statement, parameter, value.toDateTime().toString(Qt::ISODateWithMs), SQLITE_TRANSIENT);
    case QMetaType::QTime:
        return bindText(statement, parameter, value.toTime().toString(u"hh:mm:ss.zzz"), SQLITE_TRANSIENT);
    default: return bindText(statement, parameter, value.toString(), SQLITE_TRANSIENT);
    }
}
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
    // Checked before anything is registered with Qt, so this throw has nothing to undo.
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
        // The destructor does not run when the constructor throws, so the registration is undone
        // here. The error is copied first, and m_db is emptied before removeDatabase(), which
        // expects no QSqlDatabase to be using the name any more.
        const QSqlError error = m_db.lastError();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        fail(path, QStringLiteral("無法開啟資料庫 %1").arg(path), error);
    }
    QSqlQuery pragma(m_db);
    // WAL mode is recorded in the database file, but synchronous belongs to the connection and has
    // to be set at every opening.
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    const QVariant handle = m_db.driver()->handle();
    // With any other handle type m_handle stays null, and prepared() then refuses to work.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3 *const *>(handle.constData());
}

Connection::~Connection()
{
    // The statements go before the database they were prepared on.
    for (sqlite3_stmt *statement : std::as_const(m_prepared))
        sqlite3_finalize(statement);
    m_prepared.clear();
    // Order matters here too: the cached queries are dropped before the close, and m_db lets go of
    // the connection before its name is removed.
    m_statements.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery Connection::exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery query(m_db);
    // Forward-only spares Qt from caching rows already passed, and has to be set before the query
    // runs. The caller can therefore only move on with next().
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
        // Copy the error before finish(), which may clear it.
        const QSqlError error = query.lastError();
        query.finish();
        fail(m_file, sql, error);
    }
    return query;
}

void Connection::failStatement(const QString &sql, int code)
{
    // Told as Qt's driver tells it, so a lock, a read-only file or a full disk reads the same.
    fail(m_file, sql,
         QSqlError(QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(m_handle)),
                   QSqlError::StatementError, QString::number(code)));
}

sqlite3_stmt *Connection::prepared(const QString &sql, const QVariantList &binds)
{
    if (!m_handle)
        throw NaloError(err::Database, QStringLiteral("資料庫連線不是 SQLite"));
    // The cache is keyed by the exact SQL text, so values belong in binds: SQL with values written
    // into it would add a new statement for each value.
    sqlite3_stmt *statement = m_prepared.value(sql);
    if (!statement) {
        const void *tail = nullptr;
        const int code = sqlite3_prepare16_v3(m_handle, sql.utf16(), int(sql.size() * sizeof(char16_t)),
                                              SQLITE_PREPARE_PERSISTENT, &statement, &tail);
        if (code != SQLITE_OK) {
            fail(m_file, sql,
                 QSqlError(QStringLiteral("Unable to execute statement"), QString::fromUtf8(sqlite3_errmsg(m_handle)),
                           QSqlError::StatementError, QString::number(code)));
        }
        // tail points at what SQLite did not compile. "DELETE FROM a; " leaves only a blank and
        // passes, while "DELETE FROM a; DELETE FROM b" leaves a second statement and is refused.
        // Text with nothing to compile yields a null statement and is refused as well. The
        // statement is finalized here because it is not in m_prepared yet, where the destructor
        // would find it.
        const auto *end = static_cast<const QChar *>(tail);
        if (!statement || (end && !QStringView(end, sql.constData() + sql.size()).trimmed().isEmpty())) {
            sqlite3_finalize(statement);
            throw NaloError(err::Database, sql + QStringLiteral(": 一次只能執行一個敘述"));
        }
        m_prepared.insert(sql, statement);
    }
    // The counts must match exactly: with two parameters and one value, the second would silently
    // keep what the previous run bound.
    const int parameters = sqlite3_bind_parameter_count(statement);
    if (parameters != binds.size())
        throw NaloError(err::Database,
                        sql + QStringLiteral(": 需要 %1 個值，給了 %2 個").arg(parameters).arg(binds.size()));
    for (int i = 0; i < parameters; ++i) {
        const int code = bindValue(statement, i + 1, binds[i]);
        if (code != SQLITE_OK)
            failStatement(sql, code);
    }
    return statement;
}

bool Connection::firstStep(sqlite3_stmt *statement, const QString &sql)
{
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // failStatement() reads the error message first; the reset happens as its exception leaves
    // this function.
    Reset reset{statement};
    failStatement(sql, code);
}

int Connection::execute(const QString &sql, const QVariantList &binds)
{
    sqlite3_stmt *statement = prepared(sql, binds);
    Reset reset{statement};
    // Whether a row came back does not matter here. The count below is that of the latest INSERT,
    // UPDATE or DELETE on the connection, so after a BEGIN or COMMIT it says nothing about that
    // statement.
    firstStep(statement, sql);
    return sqlite3_changes(m_handle);
}

qint64 Connection::insert(const QString &sql, const QVariantList &binds)
{
    sqlite3_stmt *statement = prepared(sql, binds);
    Reset reset{statement};
    firstStep(statement, sql);
    // SQLite keeps this per connection, so an INSERT that adds no row would return the rowid of an
    // earlier one.
    return sqlite3_last_insert_rowid(m_handle);
}

QVariant Connection::value(const QString &sql, const QVariantList &binds)
{
    sqlite3_stmt *statement = prepared(sql, binds);
    Reset reset{statement};
    // The result is copied into the QVariant before reset's destructor runs, after which the
    // column would no longer be readable.
    return firstStep(statement, sql) ? Row(statement).value(0) : QVariant();
}

QVariant Connection::scalar(const QString &sql, const QVariantList &binds)
{
    sqlite3_stmt *statement = prepared(sql, binds);
    Reset reset{statement};
    if (!firstStep(statement, sql))
        throw NaloError(err::NoCurrentRow, QStringLiteral("沒有符合的資料列"));
    return Row(statement).value(0);
}

void Connection::forEach(const QString &sql, const QVariantList &binds, const std::function<void(const Row &)> &row)
{
    sqlite3_stmt *statement = prepared(sql, binds);
    Reset reset{statement};
    // The next step comes only after the callback, as it invalidates the row just handed over. A
    // callback running the same SQL would get this very statement from the cache and rebind it
    // mid-loop. If a later step fails, the rows before it have already been delivered.
    for (bool more = firstStep(statement, sql); more;) {
        row(Row(statement));
        const int code = sqlite3_step(statement);
        if (code != SQLITE_ROW && code != SQLITE_DONE)
            failStatement(sql, code);
        more = code == SQLITE_ROW;
    }
}

void Connection::forEach(const QString &sql, const QVariantList &binds,
                         const std::function<void(const QSqlQuery &)> &row)
{
    QSqlQuery &query = run(sql, binds);
    Finish finish{query};
    while (query.next())
        row(query);
}

QVariant Connection::Row::value(int column) const
{
    // As Qt's driver reads them.
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(m_statement, column)));
    }
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column)));
    }
    }
}

void Connection::inTransaction(const std::function<void()> &work)
{
    // Outside the try, since a BEGIN that fails leaves nothing to roll back.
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
    // A COMMIT can fail, for instance on a lock, and leave the transaction open. Rolling back
    // frees the connection for the next BEGIN, and the error passed on is still that of the
    // COMMIT.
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
