#pragma once

#include "Connection.h"

#include <QString>

struct sqlite3_stmt;

namespace nalo {

// One statement run for each of many rows of a load (the master refresh: 200,000 rows), straight on
// the SQLite handle of the connection: binding a row through QSqlQuery costs more than the insert
// itself. Prepared once; bind the values of a row, then run() it. Used on the connection's thread, as
// the connection is, and within one of its transactions.
class BulkStatement {
public:
    // Throws NaloError(err::Database) when the statement cannot be prepared.
    BulkStatement(Connection &connection, const QString &sql);
    ~BulkStatement();
    BulkStatement(const BulkStatement &) = delete;
    BulkStatement &operator=(const BulkStatement &) = delete;

    // Parameters count from 1; texts are copied.
    void bind(int parameter, const QString &text);
    void bind(int parameter, double number);
    // Run it with the values bound, then make it ready for the next row; throws NaloError(err::Database).
    void run();

private:
    [[noreturn]] void fail(const QString &what);

    void *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QString m_sql;
};

} // namespace nalo
