#include "history/PgConnection.h"

#include "platform/Modules.h"
#include "shared/NaloError.h"

namespace nalo::history {

namespace {

const PostgresClient &client()
{
    return modules::load<PostgresClient>();
}

} // namespace

void checkConnectionString(const QString &connection)
{
    // libpq's own reason may quote parts of the string: not repeated.
    const auto options = client().parseConnection(connection.toUtf8());
    if (!options)
        throw NaloError(err::InvalidArgument,
                        QStringLiteral("銷售歷史資料庫的連線字串看不懂（nalosale.ini 的 [history] database=）"));
    bool password = false;
    for (const auto &[keyword, value] : *options)
        if (keyword == "password" && !value.isEmpty())
            password = true;
    if (password)
        throw NaloError(err::InvalidArgument,
                        QStringLiteral("銷售歷史資料庫的連線字串不可含密碼；密碼請放在 ~/.pgpass、PGPASSFILE 或服務檔"));
}

PgConnection::PgConnection(const QString &connection)
{
    checkConnectionString(connection);
    m_session = client().connect(connection.toUtf8());
    if (!m_session->connected())
        throw NaloError(err::Database, QStringLiteral("無法連上銷售歷史資料庫：%1")
                                           .arg(QString::fromLocal8Bit(m_session->errorMessage()).trimmed()));
    if (!m_session->setClientEncoding("UTF8"))
        fail(QStringLiteral("無法以 UTF-8 與銷售歷史資料庫交談"));
}

PgConnection::~PgConnection() = default;

void PgConnection::fail(const QString &what)
{
    const QString reason = QString::fromUtf8(m_session->errorMessage()).trimmed();
    if (m_session->lost())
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
    std::unique_ptr<PgRows> rows = m_session->exec(sql.toUtf8(), pointers);
    if (!rows)
        fail(sql.section(u' ', 0, 0));
    return PgResult(std::move(rows));
}

void PgConnection::inTransaction(const std::function<void()> &work)
{
    exec(QStringLiteral("BEGIN"));
    try {
        work();
    } catch (...) {
        if (m_session->connected())
            m_session->exec("ROLLBACK", {});
        throw;
    }
    exec(QStringLiteral("COMMIT"));
}

void PgConnection::copyIn(const QString &sql,
                          const std::function<void(const std::function<void(const QByteArray &)> &)> &rows)
{
    if (!m_session->copyBegin(sql.toUtf8()))
        fail(QStringLiteral("COPY"));
    try {
        rows([&](const QByteArray &data) {
            if (!m_session->copyData(data))
                fail(QStringLiteral("COPY"));
        });
    } catch (const NaloError &) {
        if (m_session->connected())
            m_session->copyEnd("cancelled");
        throw;
    }
    if (!m_session->copyEnd(nullptr))
        fail(QStringLiteral("COPY"));
}

} // namespace nalo::history
