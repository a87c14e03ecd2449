#pragma once

#include "data/Connection.h"

#include <QByteArrayView>
#include <QString>

struct sqlite3_stmt;

namespace nalo {

// One statement run for each of many rows of a load (the master refresh: 200,000 rows), or a query
// read row by row (the daily export: a million), straight on the SQLite handle of the connection:
// binding or reading a row through QSqlQuery costs more than the insert or the read itself. Prepared
// once; bind the values of a row, then run() it; or step() through the rows of a query. Used on the
// connection's thread, as the connection is; a write within one of its transactions.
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
    void bind(int parameter, qint64 number);
    void bindUtf8(int parameter, QByteArrayView text);
    // The text bound where it lies, not copied (a load binds fourteen texts a row): its bytes must
    // hold until run(), and every such parameter is bound afresh before the next run().
    void bindUtf8InPlace(int parameter, QByteArrayView text);
    // Run it with the values bound, then make it ready for the next row; throws NaloError(err::Database).
    void run();

    // The next row of a query; false after the last (the statement is then ready to run again). Throws
    // NaloError(err::Database). The values of the row (columns count from 0) hold until the next step().
    bool step();
    enum class Type { Integer = 1, Real = 2, Text = 3, Blob = 4, Null = 5 }; // SQLite's own codes
    Type type(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QByteArrayView text(int column) const; // UTF-8

private:
    [[noreturn]] void fail(const QString &what);

    void *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QString m_sql;
};

} // namespace nalo
