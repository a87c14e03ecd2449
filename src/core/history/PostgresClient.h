#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <memory>
#include <optional>
#include <vector>

// The sales history's use of libpq, in the module nalo_postgres (src/modules/postgres). Calls say in
// their results whether they worked; PgConnection turns a failure into NaloError with the session's
// reason.
namespace nalo::history {

// The rows of one statement, as the server sent them.
class PgRows {
public:
    virtual ~PgRows() = default;
    virtual int rows() const = 0;
    virtual bool isNull(int row, int column) const = 0;
    virtual QByteArrayView bytes(int row, int column) const = 0;
};

// One session; the server's notices (such as "already exists, skipping") are dropped.
class PgSession {
public:
    virtual ~PgSession() = default;
    virtual bool connected() const = 0;
    // The connection went away (as opposed to a statement that failed on a live one).
    virtual bool lost() const = 0;
    // libpq's text for the last failure, as it gives it.
    virtual QByteArray errorMessage() const = 0;
    virtual bool setClientEncoding(const char *encoding) = 0;
    // One statement with text parameters (a null pointer is NULL); its rows, or null when it failed.
    virtual std::unique_ptr<PgRows> exec(const QByteArray &sql, const std::vector<const char *> &parameters) = 0;
    // COPY ... FROM STDIN: true when the server waits for the data.
    virtual bool copyBegin(const QByteArray &sql) = 0;
    virtual bool copyData(QByteArrayView data) = 0;
    // Ends the COPY (with an error, so nothing of it stays, when given one) and reads its results:
    // true when it ended and stored everything.
    virtual bool copyEnd(const char *error) = 0;
};

class PostgresClient {
public:
    static constexpr const char *kModule = "nalo_postgres";
    static constexpr const char *kInterface = "history.PostgresClient/1";

    // The keywords and values of a connection string or URI (unset ones left out), or nullopt when
    // libpq cannot read it.
    virtual std::optional<QList<QPair<QByteArray, QByteArray>>> parseConnection(const QByteArray &connection) const = 0;
    // A session to the server; connected() says whether it got there.
    virtual std::unique_ptr<PgSession> connect(const QByteArray &connection) const = 0;

protected:
    ~PostgresClient() = default;
};

} // namespace nalo::history
