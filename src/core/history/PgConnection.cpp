#include "history/PgConnection.h"

#include "shared/NaloError.h"

#include <libpq-fe.h>

#include <memory>

namespace nalo::history {

void checkConnectionString(const QString &connection)
{
    char *problem = nullptr;
    PQconninfoOption *options = PQconninfoParse(connection.toUtf8().constData(), &problem);
    // libpq's own reason may quote parts of the string: not repeated.
    PQfreemem(problem);
    if (!options)
        throw NaloError(err::InvalidArgument,
                        QStringLiteral("銷售歷史資料庫的連線字串看不懂（nalosale.ini 的 [history] database=）"));
    bool password = false;
    for (PQconninfoOption *option = options; option->keyword; ++option)
        if (qstrcmp(option->keyword, "password") == 0 && option->val && *option->val)
            password = true;
    PQconninfoFree(options);
    if (password)
        throw NaloError(err::InvalidArgument,
                        QStringLiteral("銷售歷史資料庫的連線字串不可含密碼；密碼請放在 ~/.pgpass、PGPASSFILE 或服務檔"));
}

PgConnection::PgConnection(const QString &connection)
{
    checkConnectionString(connection);
    m_conn = PQconnectdb(connection.toUtf8().constData());
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw NaloError(err::Database, QStringLiteral("無法連上銷售歷史資料庫：%1")
                                           .arg(QString::fromLocal8Bit(PQerrorMessage(m_conn)).trimmed()));
    if (PQsetClientEncoding(m_conn, "UTF8") != 0)
        fail(QStringLiteral("無法以 UTF-8 與銷售歷史資料庫交談"));
    // The server's notices (such as "already exists, skipping") are not for the user.
    PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
}

PgConnection::~PgConnection()
{
    PQfinish(m_conn);
}

void PgConnection::fail(const QString &what)
{
    const QString reason = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    if (PQstatus(m_conn) == CONNECTION_BAD)
        throw NaloError(err::Database, QStringLiteral("與銷售歷史資料庫的連線中斷了（%1）：%2").arg(what, reason));
    throw NaloError(err::Database, QStringLiteral("銷售歷史資料庫（%1）：%2").arg(what, reason));
}

PgResult PgConnection::exec(const QString &sql, const QStringList &parameters)
{
    std::vector<QByteArray> values;
    std::vector<const char *> pointers;
    values.reserve(parameters.size());
    for (const QString &parameter : parameters) {
        values.push_back(parameter.toUtf8());
        pointers.push_back(parameter.isNull() ? nullptr : values.back().constData());
    }
    PGresult *raw = PQexecParams(m_conn, sql.toUtf8().constData(), int(pointers.size()), nullptr, pointers.data(),
                                 nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(raw);
    PgResult result(raw);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(sql.section(u' ', 0, 0));
    return result;
}

void PgConnection::inTransaction(const std::function<void()> &work)
{
    exec(QStringLiteral("BEGIN"));
    try {
        work();
    } catch (...) {
        if (PQstatus(m_conn) == CONNECTION_OK)
            PQclear(PQexec(m_conn, "ROLLBACK"));
        throw;
    }
    exec(QStringLiteral("COMMIT"));
}

void PgConnection::copyIn(const QString &sql,
                          const std::function<void(const std::function<void(const QByteArray &)> &)> &rows)
{
    PGresult *start = PQexec(m_conn, sql.toUtf8().constData());
    const bool ready = PQresultStatus(start) == PGRES_COPY_IN;
    PQclear(start);
    if (!ready)
        fail(QStringLiteral("COPY"));
    try {
        rows([&](const QByteArray &data) {
            if (PQputCopyData(m_conn, data.constData(), int(data.size())) != 1)
                fail(QStringLiteral("COPY"));
        });
    } catch (const NaloError &) {
        if (PQstatus(m_conn) == CONNECTION_OK) {
            PQputCopyEnd(m_conn, "cancelled");
            while (PGresult *rest = PQgetResult(m_conn))
                PQclear(rest);
        }
        throw;
    }
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        fail(QStringLiteral("COPY"));
    bool failed = false;
    while (PGresult *end = PQgetResult(m_conn)) {
        failed = failed || PQresultStatus(end) != PGRES_COMMAND_OK;
        PQclear(end);
    }
    if (failed)
        fail(QStringLiteral("COPY"));
}

} // namespace nalo::history
