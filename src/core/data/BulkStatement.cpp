/*
 * Drives a single prepared SQLite statement directly through the C API, borrowing the handle that
 * Qt's driver already holds open. The constructor prepares it, the bind functions fill its
 * parameters, and then either run() completes one execution or repeated step() calls walk the rows
 * while the column readers look at the current one. Bindings survive a reset, so a parameter not
 * bound again keeps its last value. The connection must stay open as long as the object lives.
 */
#include "data/BulkStatement.h"

#include "shared/NaloError.h"

#include <QSqlDriver>

#include <sqlite3.h>

namespace nalo {

BulkStatement::BulkStatement(Connection &connection, const QString &sql) : m_sql(sql)
{
    // The driver returns its handle inside a QVariant. The type name is compared before the cast
    // because constData() is untyped, and another driver's handle would be read as a wrong
    // pointer.
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw NaloError(err::Database, QStringLiteral("資料庫連線不是 SQLite"));
    m_db = *static_cast<sqlite3 *const *>(handle.constData());
    if (!m_db)
        throw NaloError(err::Database, QStringLiteral("資料庫連線未開啟"));
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(static_cast<sqlite3 *>(m_db), text.constData(), int(text.size()), &m_statement, nullptr)
        != SQLITE_OK)
        fail(sql);
}

BulkStatement::~BulkStatement()
{
    sqlite3_finalize(m_statement);
}

void BulkStatement::fail(const QString &what)
{
    throw NaloError(err::Database,
                    what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(static_cast<sqlite3 *>(m_db))));
}

void BulkStatement::bind(int parameter, const QString &text)
{
    if (sqlite3_bind_text16(m_statement, parameter, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT)
        != SQLITE_OK)
        fail(m_sql);
}

void BulkStatement::bind(int parameter, double number)
{
    if (sqlite3_bind_double(m_statement, parameter, number) != SQLITE_OK)
        fail(m_sql);
}

void BulkStatement::bind(int parameter, qint64 number)
{
    if (sqlite3_bind_int64(m_statement, parameter, number) != SQLITE_OK)
        fail(m_sql);
}

void BulkStatement::bindUtf8(int parameter, QByteArrayView text)
{
    if (sqlite3_bind_text(m_statement, parameter, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_sql);
}

void BulkStatement::bindUtf8InPlace(int parameter, QByteArrayView text)
{
    // An empty view may have no bytes at all; SQLite would bind a null for it.
    if (sqlite3_bind_text(m_statement, parameter, text.data() ? text.data() : "", int(text.size()), SQLITE_STATIC)
        != SQLITE_OK)
        fail(m_sql);
}

bool BulkStatement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    // Reset only when no row is current, since it would invalidate the columns the caller is about
    // to read. The error text is still there for fail() afterwards.
    sqlite3_reset(m_statement);
    if (result != SQLITE_DONE)
        fail(m_sql);
    return false;
}

BulkStatement::Type BulkStatement::type(int column) const
{
    return Type(sqlite3_column_type(m_statement, column));
}

qint64 BulkStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double BulkStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QByteArrayView BulkStatement::text(int column) const
{
    // Fetch the text before its length: this call may convert the value to UTF-8, and
    // sqlite3_column_bytes then counts the converted bytes.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(bytes, sqlite3_column_bytes(m_statement, column));
}

void BulkStatement::run()
{
    const int result = sqlite3_step(m_statement);
    sqlite3_reset(m_statement);
    if (result != SQLITE_DONE)
        fail(m_sql);
}

} // namespace nalo
