#pragma once

#include "consolidation/InvoiceConversion.h"
#include "data/Connection.h"
#include "history/PgConnection.h"
#include "shared/Dialogs.h"
#include "shared/Progress.h"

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

// The head office window's period question when a history is set: "是" converts a period from the
// history, "否" the day of the date field from 總合銷售檔, as before.
Message historyPeriodQuestion();
// The input boxes for the period's first and last day, and their title.
QString periodFromPrompt();
QString periodToPrompt();
QString periodTitle();
// A day typed as yyyy/mm/dd or yyyy-mm-dd; invalid otherwise.
QDate typedDay(const QString &text);
// "   日期不對，請寫成 yyyy/mm/dd   " for a day that is not one, or a last day before the first.
Message periodRefusedMessage();
// What a conversion of the period wrote: the days and their files, and each day's problems.
Message historyConversionReport(const QDate &from, const QDate &to, const QList<DayConversion> &days);

} // namespace nalo::history
