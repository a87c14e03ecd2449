#pragma once

#include "shared/StoreInfo.h"

#include <QString>
#include <QStringList>

// The one definition of both database files: tables and columns in their positional order, and the
// indexes that the day queries and the look-ups rely on.
namespace nalo {
class Connection;
}

namespace nalo::schema {

// Marks a SQLite file as one of ours ('NALO').
constexpr int kApplicationId = 0x4E414C4F;

struct Table {
    QString name;
    QStringList columns; // "name TYPE..." in table order
    QStringList columnNames() const;
};

const QList<Table> &storeTables(); // nalo.mdb
const QList<Table> &mergeTables(); // nalomerge.mdb
QStringList storeIndexes();

// The e-invoice tables of nalo.mdb. New stores have them; a store made before them gets them from
// ensureEinvoiceTables (the first e-invoice set-up), and runs without them until then.
const QList<Table> &einvoiceTables();
QStringList einvoiceIndexes();
bool hasEinvoiceTables(Connection &connection);
void ensureEinvoiceTables(Connection &connection);
QStringList mergeIndexes();

// The stall's messages to the tax platform (nalo.mdb) and the head office's record of those handed to
// the upload client (nalomerge.mdb). New files have them; older ones get them at their first message
// from ensureTables (CREATE ... IF NOT EXISTS), and the start-up check does not ask for them.
const QList<Table> &messageTables();
QStringList messageIndexes();
const QList<Table> &handOverTables();
// The head office's booklet ledger (nalomerge.mdb) and the stall's record of where its ranges came from
// (nalo.mdb): made at first use with ensureTables, like the message tables.
const QList<Table> &bookletTables();
QStringList bookletIndexes();
const QList<Table> &numberSourceTables();
// The head office's record of the upload client's and the platform's answers (nalomerge.mdb).
const QList<Table> &answerTables();
QStringList answerIndexes();
// Records an e-invoice may have beside its row of 電子發票 (the deposits a settlement's invoice deducts,
// the proofs whose original has not printed). New stores have them; older ones get them from
// ensureTables inside the transaction that first writes one.
const QList<Table> &issueTables();
void ensureTables(Connection &connection, const QList<Table> &tables, const QStringList &indexes = {});
// Whether the file has a table of this name.
bool hasTable(Connection &connection, const QString &name);

const Table &table(const QString &name);

// Create a new database file at path; fails with NaloError(err::PathFileAccess) when it exists.
void createStoreFile(const QString &path, const StoreInfo &profile, const QString &manager = QString());
void createMergeFile(const QString &path);

} // namespace nalo::schema
