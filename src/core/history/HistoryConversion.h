#pragma once

#include "Connection.h"
#include "InvoiceConversion.h"
#include "PgConnection.h"
#include "Progress.h"

#include <QDate>
#include <QList>

namespace nalo::history {

struct DayConversion {
    QDate day;
    consolidation::ConversionResult result;
};

// The invoice list and transfer file of every day from..to that has live sales in the history, each
// day's files as the daily route writes them for the same rows (request.day is set to each day in
// turn). A day whose transfer file has problems does not stop the others. Progress in days.
// Throws NaloError on a database or file failure.
QList<DayConversion> convertHistory(PgConnection &db, Connection &store, consolidation::ConversionRequest request,
                                    const QDate &from, const QDate &to, Progress &progress);

} // namespace nalo::history
