#pragma once

#include "data/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>

// The day's totals panel: sums and counts of 銷售主檔 and 做廢發票 for one day.
namespace nalo::counter {

// Label4 indexes of the panel's figures.
enum TotalsLabel {
    CardTakings = 0,   // K2
    TotalSales = 1,    // S + O - D
    CashInDrawer = 2,  // C + float
    OrdinarySales = 3, // M1 + K1
    OrderCount = 4,
    ValidInvoices = 5,
    CardSlips = 6,
    OrdersValue = 7, // O
    VoidInvoices = 8,
};

// Run the statements for the day (short-date text) in their order and hand each figure, as plain number
// text, to show as soon as it is known, in the order 7, 1, 2, 0, 3, 5, 6, 4, 8. A failure throws
// after the figures already shown.
void refreshDailyTotals(Connection &connection, const QString &dateText, double pettyCash,
                        const std::function<void(int label, const QString &text)> &show);

// The statements of the day that refreshDailyTotals runs, each taking the date as its one parameter
// (so their query plans can be checked against the 交易日期 index).
QStringList dailyTotalsDayStatements();

} // namespace nalo::counter
