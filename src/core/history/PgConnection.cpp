#include "history/PgConnection.h"

#include "history/ConnectionRemedy.h"

#include "platform/Modules.h"
#include "shared/NaloError.h"

#include <algorithm>
#include <optional>

namespace nalo::history {

namespace {

const PostgresClient &client()
{
    return modules::load<PostgresClient>();
}

} // namespace

namespace {

// Keywords whose value is a secret.
bool isSecret(const QByteArray &keyword)
{
    return keyword == "password" || keyword == "sslpassword";
}

struct Setting {
    QList<QPair<QByteArray, QByteArray>> values; // the keywords given, in libpq's order
    bool secret = false;
};

// The keywords of a connection string or URI; none when libpq cannot read it (libpq's own reason may
// quote parts of the string: not repeated). A value that is itself a connection string (a dbname of
// "postgresql://user:pw@..." or "host=... password=...") is read too, as deep as it goes, for a secret
// it may carry.
std::optional<Setting> readSetting(const QByteArray &connection, int depth = 0)
{
    const auto options = client().parseConnection(connection);
    if (!options)
        return std::nullopt;
    Setting setting;
    for (const auto &[keyword, value] : *options) {
        if (value.isEmpty())
            continue;
        setting.values.append({keyword, value});
        if (isSecret(keyword))
            setting.secret = true;
        else if (depth < 4 && (value.contains('=') || value.startsWith("postgres")))
            if (const std::optional<Setting> inner = readSetting(value, depth + 1))
                setting.secret = setting.secret || inner->secret;
    }
    return setting;
}

Setting checkedSetting(const QString &connection)
{
    const std::optional<Setting> setting = readSetting(connection.toUtf8());
    if (!setting)
        throw NaloError(err::InvalidArgument,
                        QStringLiteral("銷售歷史資料庫的連線字串看不懂（nalosale.ini 的 [history] database=）"));
    if (setting->secret)
        throw NaloError(
            err::InvalidArgument,
            QStringLiteral("銷售歷史資料庫的連線字串不可含密碼；密碼請放在 ~/.pgpass、PGPASSFILE 或服務檔"));
    return *setting;
}

// A value in a keyword=value string: quoted, its backslashes and quotes escaped.
QByteArray quoted(const QByteArray &value)
{
    QByteArray text = "'";
    for (const char c : value) {
        if (c == '\\' || c == '\'')
            text += '\\';
        text += c;
    }
    return text + '\'';
}

// What libpq's reason for a failed connection is about, in words that repeat nothing of the setting
// (the reason may quote the host, the user or the database name as the setting gives them).
QString kindOfFailure(const QString &reason)
{
    const QString text = reason.toLower();
    if (text.contains(QLatin1String("timeout")) || text.contains(QLatin1String("timed out")))
        return QStringLiteral("伺服器在時限內沒有回應");
    if (text.contains(QLatin1String("password")) || text.contains(QLatin1String("authentication")))
        return QStringLiteral("登入被拒（使用者或密碼）");
    if (text.contains(QLatin1String("does not exist")))
        return QStringLiteral("沒有這個資料庫或使用者");
    if (text.contains(QLatin1String("refused")) || text.contains(QLatin1String("no such file")))
        return QStringLiteral("伺服器沒有在執行，或位址不對");
    if (text.contains(QLatin1String("translate host name")) || text.contains(QLatin1String("resolve")))
        return QStringLiteral("找不到這個主機");
    if (text.contains(QLatin1String("ssl")))
        return QStringLiteral("SSL 連線失敗");
    return QStringLiteral("伺服器拒絕了連線");
}

} // namespace

void checkConnectionString(const QString &connection)
{
    checkedSetting(connection);
}

QByteArray sessionSetting(const QString &connection)
{
    const Setting setting = checkedSetting(connection);
    // Nothing waits for ever: a host that never answers, a link that freezes, a lock held elsewhere.
    QList<QPair<QByteArray, QByteArray>> values = {
        {"connect_timeout", "10"},     {"keepalives", "1"},       {"keepalives_idle", "30"},
        {"keepalives_interval", "10"}, {"keepalives_count", "3"}, {"tcp_user_timeout", "60000"},
    };
    // The server's limits come first in options: the setting's own -c of the same name wins.
    QByteArray options = "-c statement_timeout=300s -c lock_timeout=60s -c idle_in_transaction_session_timeout=120s";
    for (const QPair<QByteArray, QByteArray> &given : setting.values) {
        if (given.first == "options") {
            options += ' ' + given.second;
            continue;
        }
        const auto same =
            std::find_if(values.begin(), values.end(), [&](const auto &v) { return v.first == given.first; });
        if (same != values.end())
            same->second = given.second;
        else
            values.append(given);
    }
    values.append({"options", options});
    QByteArray text;
    for (const auto &[keyword, value] : values)
        text += keyword + '=' + quoted(value) + ' ';
    return text.trimmed();
}

PgConnection::PgConnection(const QString &connection)
{
    m_session = client().connect(sessionSetting(connection));
    if (!m_session->connected()) {
        // What to do, read from libpq's reason; the reason itself is not shown.
        const QString reason = QString::fromLocal8Bit(m_session->errorMessage());
        const QString remedy = connectionRemedy(reason, processUser());
        throw NaloError(err::Database, kUnreachable + QStringLiteral("：") + kindOfFailure(reason)
                                           + (remedy.isEmpty() ? QString() : kRemedyMark + remedy));
    }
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
