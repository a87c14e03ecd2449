#include "HistoryConversion.h"

#include "HistoryRows.h"
#include "HistorySchema.h"

namespace nalo::history {

QList<DayConversion> convertHistory(PgConnection &db, Connection &store, consolidation::ConversionRequest request,
                                    const QDate &from, const QDate &to, Progress &progress)
{
    requireHistory(db);
    QList<QDate> days;
    const PgResult found = db.exec(QStringLiteral("SELECT DISTINCT 交易日期 FROM 每日攤位銷售 WHERE 交易日期 BETWEEN $1 AND $2 "
                                                  "ORDER BY 1"),
                                   {from.toString(Qt::ISODate), to.toString(Qt::ISODate)});
    for (int r = 0; r < found.rows(); ++r)
        days << QDate::fromString(found.text(r, 0), Qt::ISODate);
    QList<DayConversion> conversions;
    HistoryRows rows(db);
    NoProgress quiet;
    progress.report(0, days.size());
    for (const QDate &day : days) {
        request.day = day;
        conversions << DayConversion{day, consolidation::convertDay(rows, store, request, quiet)};
        progress.report(conversions.size(), days.size());
    }
    return conversions;
}

} // namespace nalo::history
