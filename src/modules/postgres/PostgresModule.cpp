// The sales history's sessions on libpq (history/PostgresClient.h).
#include "history/PostgresClient.h"
#include "platform/Modules.h"

#include <libpq-fe.h>

namespace {

using namespace nalo::history;

// Owns one PGresult. libpq accepts a null result here: its status reads as PGRES_FATAL_ERROR and
// clearing it does nothing.
class Rows final : public PgRows {
public:
    explicit Rows(PGresult *result) : m_result(result) {}
    ~Rows() override { PQclear(m_result); }
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;

    ExecStatusType status() const { return PQresultStatus(m_result); }
    int rows() const override { return PQntuples(m_result); }
    bool isNull(int row, int column) const override { return PQgetisnull(m_result, row, column) != 0; }
    // The view points into the result and is valid only while this object lives. SQL NULL and an
    // empty string both come out empty; isNull() tells them apart.
    QByteArrayView bytes(int row, int column) const override
    {
        return QByteArrayView(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
    }

private:
    PGresult *m_result;
};

class Session final : public PgSession {
public:
    // PQconnectdb waits for the outcome and hands back an object even when the login fails, so
    // connected() has to be asked before the session is used.
    explicit Session(const QByteArray &connection) : m_conn(PQconnectdb(connection.constData()))
    {
        // Without a processor of its own, libpq prints server notices to stderr.
        PQsetNoticeProcessor(
            m_conn, [](void *, const char *) {}, nullptr);
    }
    ~Session() override { PQfinish(m_conn); }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool connected() const override { return PQstatus(m_conn) == CONNECTION_OK; }
    // Reports what libpq noticed during earlier calls; it does not probe the server.
    bool lost() const override { return PQstatus(m_conn) == CONNECTION_BAD; }
    QByteArray errorMessage() const override { return PQerrorMessage(m_conn); }
    bool setClientEncoding(const char *encoding) override { return PQsetClientEncoding(m_conn, encoding) == 0; }

    std::unique_ptr<PgRows> exec(const QByteArray &sql, const std::vector<const char *> &parameters) override
    {
        // A null pointer among the parameters is sent as SQL NULL. The server infers the parameter
        // types, and the last 0 asks for results as text.
        auto rows = std::make_unique<Rows>(PQexecParams(m_conn, sql.constData(), int(parameters.size()), nullptr,
                                                        parameters.data(), nullptr, nullptr, 0));
        const ExecStatusType status = rows->status();
        // On failure the rows are freed and null is returned; the reason stays available in
        // errorMessage().
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ? std::move(rows) : nullptr;
    }

    bool copyBegin(const QByteArray &sql) override
    {
        PGresult *start = PQexec(m_conn, sql.constData());
        // After this status the connection stays in copy mode: copyData() may follow, and
        // copyEnd() must close it before other statements run.
        const bool ready = PQresultStatus(start) == PGRES_COPY_IN;
        PQclear(start);
        return ready;
    }

    bool copyData(QByteArrayView data) override { return PQputCopyData(m_conn, data.data(), int(data.size())) == 1; }

    bool copyEnd(const char *error) override
    {
        // A null error ends the copy normally; a text makes the server reject it, so the result is
        // then false.
        bool stored = PQputCopyEnd(m_conn, error) == 1;
        // Results are read until null, even after a failure, because the connection accepts no new
        // command before that.
        while (PGresult *end = PQgetResult(m_conn)) {
            stored = stored && PQresultStatus(end) == PGRES_COMMAND_OK;
            PQclear(end);
        }
        return stored;
    }

private:
    PGconn *m_conn;
};

class Client final : public PostgresClient {
public:
    std::optional<QList<QPair<QByteArray, QByteArray>>> parseConnection(const QByteArray &connection) const override
    {
        char *problem = nullptr;
        PQconninfoOption *options = PQconninfoParse(connection.constData(), &problem);
        PQfreemem(problem);
        if (!options)
            return std::nullopt;
        QList<QPair<QByteArray, QByteArray>> found;
        // Only options that have a value are listed; both strings are copied before the array is
        // freed.
        for (PQconninfoOption *option = options; option->keyword; ++option)
            if (option->val)
                found.append(qMakePair(QByteArray(option->keyword), QByteArray(option->val)));
        PQconninfoFree(options);
        return found;
    }

    std::unique_ptr<PgSession> connect(const QByteArray &connection) const override
    {
        // A session comes back even when the connection failed.
        return std::make_unique<Session>(connection);
    }
};

} // namespace

NALO_MODULE(PostgresClient, Client)
