#pragma once

#include "history/PgConnection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// What the sales history answers: the live sales of a period by day, by stall or by product.
namespace nalo::history {

enum class ReportGrouping { Day, Stall, Product };

struct ReportRequest {
    QDate from;
    QDate to;      // inclusive
    QString store; // 門市代號 of the store files; empty for every store
    QString stall; // 攤位代號 of the sales; empty for every stall
    ReportGrouping by = ReportGrouping::Day;
};

struct ReportTable {
    QStringList heading;
    QList<QStringList> rows;
    int textColumns = 0; // the first columns are texts, the rest numbers (right-aligned)
};

// The rows of the period that count in a stall's day totals (沖銷欄 other than Y: a later-day return's
// counter-rows C included): 筆數 (lines), 發票數 (invoices of the rows N, not by product), 數量 (a
// counter-row's taken away), 營業額 (the sum of 數量 × 價格, returns taken away, as the stall's day
// totals count it) and beside it 退貨前營業額 (before the returns: the rows N), grouped and in order.
// Texts with control characters show them as escapes (\t, \n, \xhh). Throws NaloError(err::Database).
ReportTable historyReport(PgConnection &db, const ReportRequest &request);

// The table for a terminal, columns aligned (a Chinese character takes two columns).
QString plainTable(const ReportTable &table);
// The table as CSV for a spreadsheet (UTF-8, CR LF, fields quoted where needed; a text that begins
// with =, +, - or @ as "'..." so that it stays a text).
QString csvTable(const ReportTable &table);

} // namespace nalo::history
