/*
 * Answers questions about one sale date from the sales history with SQL over 歷史銷售. The count and
 * the two invoice walks read only rows marked N, the walks summing lines in the database and
 * handing each group to the callback; item lookups also take other rows not marked Y, and keep one
 * day's items in memory between calls.
 */
#include "history/HistoryRows.h"

namespace nalo::history {

qint64 HistoryRows::rowsOfDay(const QDate &day)
{
    return m_db
        .exec(QStringLiteral("SELECT count(*) FROM 歷史銷售 WHERE 沖銷欄 = 'N' AND 交易日期 = $1"),
              {day.toString(Qt::ISODate)})
        .integer(0, 0);
}

// Lines of 2 × 50 and 1 × 30 on one invoice arrive as one call with amount 130 and line count 2;
// the order number stays empty.
void HistoryRows::forEachInvoice(const QDate &day, const std::function<void(const Invoice &)> &invoice)
{
    const PgResult rows = m_db.exec(
        QStringLiteral(
            "SELECT 發票種類, 發票號碼, sum(數量 * 價格), to_char(交易日期, 'YYYY/MM/DD'), 攤位代號, count(*) "
            "FROM 歷史銷售 WHERE 沖銷欄 = 'N' AND 交易日期 = $1 GROUP BY 交易日期, 攤位代號, 發票種類, 發票號碼 "
            "ORDER BY 交易日期, 攤位代號, 發票種類, 發票號碼"),
        {day.toString(Qt::ISODate)});
    for (int r = 0; r < rows.rows(); ++r)
        invoice({rows.text(r, 0), rows.text(r, 1), QString(), rows.number(r, 2), rows.text(r, 3), rows.text(r, 4),
                 rows.integer(r, 5)});
}

// An invoice whose lines carry two order numbers comes twice, each time with that order's share of
// the amount and lines.
void HistoryRows::forEachOrderInvoice(const QDate &day, const std::function<void(const Invoice &)> &invoice)
{
    const PgResult rows = m_db.exec(
        QStringLiteral(
            "SELECT 發票種類, 發票號碼, 訂單號碼, sum(數量 * 價格), to_char(交易日期, 'YYYY/MM/DD'), 攤位代號, count(*) "
            "FROM 歷史銷售 WHERE 沖銷欄 = 'N' AND 交易日期 = $1 "
            "GROUP BY 交易日期, 攤位代號, 發票種類, 發票號碼, 訂單號碼 "
            "ORDER BY 交易日期, 攤位代號, 發票種類, 發票號碼, 訂單號碼"),
        {day.toString(Qt::ISODate)});
    for (int r = 0; r < rows.rows(); ++r)
        invoice({rows.text(r, 0), rows.text(r, 1), rows.text(r, 2), rows.number(r, 3), rows.text(r, 4), rows.text(r, 5),
                 rows.integer(r, 6)});
}

QList<consolidation::ConversionRows::Item> HistoryRows::items(const QString &number, const QDate &day)
{
    // Calls grouped by day cost one query per day; alternating between two days would query each
    // time.
    if (day != m_itemsDay) {
        m_items.clear();
        m_itemsDay = day;
        const PgResult rows = m_db.exec(
            QStringLiteral("SELECT s.發票號碼, s.料號, s.價格, s.數量 FROM 歷史銷售 s JOIN 載入批次 b USING (批次) "
                           "WHERE s.交易日期 = $1 AND s.沖銷欄 <> 'Y' ORDER BY s.發票號碼, b.檔名, s.行號"),
            {day.toString(Qt::ISODate)});
        for (int r = 0; r < rows.rows(); ++r)
            m_items[rows.text(r, 0)] << Item{rows.text(r, 1), rows.number(r, 2), rows.number(r, 3)};
    }
    return m_items.value(number);
}

} // namespace nalo::history
