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
    QDate to;           // inclusive
    QString store;      // 門市代號 of the store files; empty for every store
    QString stall;      // 攤位代號 of the sales; empty for every stall
    ReportGrouping by = ReportGrouping::Day;
};

struct ReportTable {
    QStringList heading;
    QList<QStringList> rows;
    int textColumns = 0; // the first columns are texts, the rest numbers (right-aligned)
};

// The live rows (沖銷欄 N) of the period: 筆數 (lines), 發票數 (invoices, not by product), 數量 and
// 營業額 (the sum of 數量 × 價格), grouped and in order. Throws NaloError(err::Database).
ReportTable historyReport(PgConnection &db, const ReportRequest &request);

// The table for a terminal, columns aligned (a Chinese character takes two columns).
QString plainTable(const ReportTable &table);
// The table as CSV for a spreadsheet (UTF-8, CR LF, fields quoted where needed).
QString csvTable(const ReportTable &table);

} // namespace nalo::history
