#pragma once

#include "history/PgConnection.h"

#include <QDate>
#include <QString>

// The tables of the head office's sales history on PostgreSQL.
namespace nalo::history {

// The version of the tables that this program makes and reads.
inline constexpr int kSchemaVersion = 1;

// Make the tables, or bring older ones up to kSchemaVersion; nothing changes when they are current.
// The version before (0 for a new database). Throws NaloError(err::Database); a database whose
// encoding is not UTF-8, or whose tables are newer than this program, is refused.
int initHistory(PgConnection &db);

// Throws NaloError(err::Database) with what to do when the tables are missing or of another version.
void requireHistory(PgConnection &db);

// The month's partition of the sales rows, made when missing (its own short transaction, so a long
// load does not hold the parent table's lock). Safe from parallel sessions.
void ensureMonth(PgConnection &db, const QDate &anyDayOfMonth);

} // namespace nalo::history
