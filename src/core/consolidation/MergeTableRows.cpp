/*
 * Answers the conversion with queries on 總合銷售檔: a row count for the progress, sums per invoice,
 * and the lines of one invoice. Each query compares 交易日期 with today::shortText, so the stored
 * dates must have that form. The grouped queries also return each group's row count, and these add
 * up to rowsOfDay because the conditions are the same.
 */
#include "consolidation/MergeTableRows.h"

#include "consolidation/InvoiceConversion.h"
#include "shared/Today.h"

#include <QSqlQuery>

namespace nalo::consolidation {

qint64 MergeTableRows::rowsOfDay(const QDate &day)
{
    return m_merge
        .value(QStringLiteral("select count(*) from 總合銷售檔 where 沖銷欄 ='N' and 交易日期 = ?"),
               {today::shortText(day)})
        .toLongLong();
}

// Sorting by stall and then kind keeps together what the list subtotals. The order number is
// passed empty, as this grouping does not read it.
void MergeTableRows::forEachInvoice(const QDate &day, const std::function<void(const Invoice &)> &invoice)
{
    m_merge.forEach(
        QStringLiteral("select 發票種類,發票號碼,sum(數量*價格) as 發票價格,交易日期,攤位代號,count(*) from 總合銷售檔 "
                       "where 沖銷欄 ='N' and 交易日期 = ?  group by 交易日期,攤位代號,發票種類,發票號碼 "
                       "order by 交易日期,攤位代號,發票種類,發票號碼"),
        {today::shortText(day)}, [&](const Connection::Row &row) {
            invoice({row.value(0).toString(), row.value(1).toString(), QString(), row.value(2).toDouble(),
                     row.value(3).toString(), row.value(4).toString(), row.value(5).toLongLong()});
        });
}

void MergeTableRows::forEachOrderInvoice(const QDate &day, const std::function<void(const Invoice &)> &invoice)
{
    m_merge.forEach(
        QStringLiteral(
            "select 發票種類,發票號碼,訂單號碼,sum(數量*價格) as 發票價格,交易日期,攤位代號,count(*) from 總合銷售檔 "
            "where 沖銷欄 ='N' and 交易日期 = ?  group by 交易日期,攤位代號,發票種類,發票號碼,訂單號碼 "
            "order by 交易日期,攤位代號,發票種類,發票號碼,訂單號碼"),
        {today::shortText(day)}, [&](const Connection::Row &row) {
            invoice({row.value(0).toString(), row.value(1).toString(), row.value(2).toString(), row.value(3).toDouble(),
                     row.value(4).toString(), row.value(5).toString(), row.value(6).toLongLong()});
        });
}

// Reads a select * by position, so the table's column order matters here.
QList<ConversionRows::Item> MergeTableRows::items(const QString &number, const QDate &day)
{
    QList<Item> items;
    m_merge.forEach(voucherItemsStatement(), {number, today::shortText(day)}, [&](const Connection::Row &item) {
        items << Item{item.value(0).toString(), item.value(2).toDouble(), item.value(3).toDouble()};
    });
    return items;
}

} // namespace nalo::consolidation
