#include "BulkStatement.h"

#include "NaloError.h"

#include <QSqlDriver>

#include <sqlite3.h>

namespace nalo {

BulkStatement::BulkStatement(Connection &connection, const QString &sql) : m_sql(sql)
{
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw NaloError(err::Database, QStringLiteral("資料庫連線不是 SQLite"));
    m_db = *static_cast<sqlite3 *const *>(handle.constData());
    if (!m_db)
        throw NaloError(err::Database, QStringLiteral("資料庫連線未開啟"));
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(static_cast<sqlite3 *>(m_db), text.constData(), int(text.size()), &m_statement, nullptr) !=
        SQLITE_OK)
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
    if (sqlite3_bind_text16(m_statement, parameter, text.utf16(), int(text.size() * sizeof(char16_t)),
                            SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_sql);
}

void BulkStatement::bind(int parameter, double number)
{
    if (sqlite3_bind_double(m_statement, parameter, number) != SQLITE_OK)
        fail(m_sql);
}

void BulkStatement::run()
{
    const int result = sqlite3_step(m_statement);
    sqlite3_reset(m_statement);
    if (result != SQLITE_DONE)
        fail(m_sql);
}

} // namespace nalo
