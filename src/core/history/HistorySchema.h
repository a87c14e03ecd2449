#pragma once

#include "history/PgConnection.h"

#include <QDate>
#include <QString>

// The tables of the head office's sales history on PostgreSQL.
namespace nalo::history {

// The version of the tables that this program makes and reads.
inline constexpr int kSchemaVersion = 2;

// Make the tables, or bring older ones up to kSchemaVersion; nothing changes when they are current.
// The version before (0 for a new database). Throws NaloError(err::Database); a database whose
// encoding is not UTF-8, or whose tables are newer than this program, is refused.
int initHistory(PgConnection &db);

// Throws NaloError(err::Database) with what to do when the tables are missing or of another version.
void requireHistory(PgConnection &db);

// The month's partition of the sales rows, made when missing (its own short transaction, attached so
// that readers of the history never wait for it). Safe from parallel sessions.
void ensureMonth(PgConnection &db, const QDate &anyDayOfMonth);

// The partitions of day's month and of the kMonthsAhead months after it (history init, every load and
// the set-up check make them), so the loads of those months make none.
inline constexpr int kMonthsAhead = 3;
void makeMonthsAhead(PgConnection &db, const QDate &day);

// The select list of a day's sums over sales rows s (沖銷欄 other than Y, counter-rows C included):
// 筆數, 發票數 (invoices of the rows N), 數量 (a counter-row's taken away), 營業額, 退貨前營業額 (the
// rows N only). The day totals of a stall count the same rows.
QString stallSums();
// 筆數, 數量, 營業額, 退貨前營業額 likewise, each preceded by sign ("" or "-").
QString productSums(const QString &sign);

} // namespace nalo::history
