#include "DailyTotals.h"

#include "Numbers.h"

namespace nalo::counter {

namespace {

// Every day query compares 交易日期 for equality, so it reads only the day's rows through its index.
const QString kDay = QStringLiteral(" AND 交易日期 = ?");

double daySum(Connection &connection, const QString &sql, const QString &dateText)
{
    // A sum over no rows is null: nothing taken is 0.
    return connection.value(sql + kDay, {dateText}).toDouble();
}

// The number of groups, as the rows a GROUP BY returns (an empty key is a group of its own).
double dayGroups(Connection &connection, const QString &select, const QString &groupBy, const QString &dateText)
{
    return connection.value(QStringLiteral("SELECT count(*) FROM (") + select + kDay + QStringLiteral(" GROUP BY ")
                                + groupBy + QStringLiteral(")"),
                            {dateText})
        .toDouble();
}

} // namespace

void refreshDailyTotals(Connection &connection, const QString &dateText, double pettyCash,
                        const std::function<void(int label, const QString &text)> &show)
{
    const double d = daySum(connection,
                            QStringLiteral("SELECT sum(價格*數量) FROM 銷售主檔 WHERE 訂金 = 'Y' AND 沖銷欄 <> 'Y'"),
                            dateText);
    const double o = daySum(
        connection,
        QStringLiteral("SELECT sum(訂單總價) FROM 銷售主檔 WHERE 訂金 = 'Y' AND 沖銷欄 <> 'Y' AND 沖應收 <> 'Y'"),
        dateText);
    const double s = daySum(
        connection, QStringLiteral("SELECT sum(價格*數量) FROM 銷售主檔 WHERE 沖銷欄 <> 'Y' AND 沖應收 <> 'Y'"),
        dateText);
    const double c = daySum(
        connection, QStringLiteral("SELECT sum(價格*數量) FROM 銷售主檔 WHERE 交易類別 = 'M' AND 沖銷欄 <> 'Y'"),
        dateText);
    const double k1 = daySum(connection,
                             QStringLiteral("SELECT sum(價格*數量) FROM 銷售主檔 WHERE 交易類別 = 'C' AND 訂金 <> 'Y' "
                                            "AND 沖銷欄 <> 'Y' AND 沖應收 <> 'Y'"),
                             dateText);
    const double k2 = daySum(
        connection,
        QStringLiteral("SELECT sum(價格*數量) FROM 銷售主檔 WHERE 交易類別 = 'C' AND 沖銷欄 <> 'Y' AND 沖應收 <> 'Y'"),
        dateText);
    const double m1 = daySum(connection,
                             QStringLiteral("SELECT sum(價格*數量) FROM 銷售主檔 WHERE 交易類別 = 'M' AND 訂金 <> 'Y' "
                                            "AND 沖銷欄 <> 'Y' AND 沖應收 <> 'Y'"),
                             dateText);

    show(OrdersValue, plainNumber(o));
    show(TotalSales, plainNumber(s + o - d));
    show(CashInDrawer, plainNumber(c + pettyCash));
    show(CardTakings, plainNumber(k2));
    show(OrdinarySales, plainNumber(m1 + k1));

    show(ValidInvoices,
         plainNumber(dayGroups(connection, QStringLiteral("SELECT 發票號碼 FROM 銷售主檔 WHERE 沖銷欄 = 'N'"),
                               QStringLiteral("發票號碼"), dateText)));
    show(CardSlips, plainNumber(dayGroups(
                        connection, QStringLiteral("SELECT 發票號碼 FROM 銷售主檔 WHERE 信用卡號 <> '' AND 沖銷欄 <> 'Y'"),
                        QStringLiteral("發票號碼"), dateText)));
    show(OrderCount, plainNumber(dayGroups(
                         connection, QStringLiteral("SELECT 訂單號碼 FROM 銷售主檔 WHERE 訂單號碼 <> '' AND 沖銷欄 <> 'Y'"),
                         QStringLiteral("訂單號碼"), dateText)));
    show(VoidInvoices, plainNumber(connection.value(QStringLiteral("SELECT count(*) FROM 做廢發票")).toDouble()));
}

} // namespace nalo::counter
