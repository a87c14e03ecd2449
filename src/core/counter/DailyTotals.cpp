#include "counter/DailyTotals.h"

#include "shared/Numbers.h"

namespace nalo::counter {

namespace {

enum Sum { D, O, S, C, K1, K2, M1, SumCount };
enum Count { Invoices, Slips, Orders };

// Every day query selects the day by equality on 交易日期, so it reads only that day's rows through
// its index; the date is the one parameter of each.
QString dayWhere(const QString &conditions)
{
    return QStringLiteral(" FROM 銷售主檔 WHERE ") + conditions + QStringLiteral(" AND 交易日期 = ?");
}

QString sumStatement(const QString &what, const QString &conditions)
{
    return QStringLiteral("SELECT sum(") + what + QStringLiteral(")") + dayWhere(conditions);
}

// The number of rows a GROUP BY returns (an empty key is a group of its own).
QString groupStatement(const QString &key, const QString &conditions)
{
    return QStringLiteral("SELECT count(*) FROM (SELECT ") + key + dayWhere(conditions) + QStringLiteral(" GROUP BY ")
           + key + QStringLiteral(")");
}

const QStringList &sumStatements()
{
    static const QStringList statements = {
        sumStatement("價格*數量", "訂金 = 'Y' AND 沖銷欄 <> 'Y'"),
        sumStatement("訂單總價", "訂金 = 'Y' AND 沖銷欄 <> 'Y' AND 沖應收 <> 'Y'"),
        sumStatement("價格*數量", "沖銷欄 <> 'Y' AND 沖應收 <> 'Y'"),
        sumStatement("價格*數量", "交易類別 = 'M' AND 沖銷欄 <> 'Y'"),
        sumStatement("價格*數量", "交易類別 = 'C' AND 訂金 <> 'Y' AND 沖銷欄 <> 'Y' AND 沖應收 <> 'Y'"),
        sumStatement("價格*數量", "交易類別 = 'C' AND 沖銷欄 <> 'Y' AND 沖應收 <> 'Y'"),
        sumStatement("價格*數量", "交易類別 = 'M' AND 訂金 <> 'Y' AND 沖銷欄 <> 'Y' AND 沖應收 <> 'Y'"),
    };
    return statements;
}

const QStringList &countStatements()
{
    static const QStringList statements = {
        groupStatement("發票號碼", "沖銷欄 = 'N'"),
        groupStatement("發票號碼", "信用卡號 <> '' AND 沖銷欄 <> 'Y'"),
        groupStatement("訂單號碼", "訂單號碼 <> '' AND 沖銷欄 <> 'Y'"),
    };
    return statements;
}

} // namespace

QStringList dailyTotalsDayStatements()
{
    return sumStatements() + countStatements();
}

void refreshDailyTotals(Connection &connection, const QString &dateText, double pettyCash,
                        const std::function<void(int label, const QString &text)> &show)
{
    // A sum over no rows is null: nothing taken is 0.
    double sums[SumCount];
    for (int i = 0; i < SumCount; ++i)
        sums[i] = connection.value(sumStatements()[i], {dateText}).toDouble();

    show(OrdersValue, plainNumber(sums[O]));
    show(TotalSales, plainNumber(sums[S] + sums[O] - sums[D]));
    show(CashInDrawer, plainNumber(sums[C] + pettyCash));
    show(CardTakings, plainNumber(sums[K2]));
    show(OrdinarySales, plainNumber(sums[M1] + sums[K1]));

    const auto count = [&](Count which) {
        return plainNumber(connection.value(countStatements()[which], {dateText}).toDouble());
    };
    show(ValidInvoices, count(Invoices));
    show(CardSlips, count(Slips));
    show(OrderCount, count(Orders));
    // The register is counted whole, every date.
    show(VoidInvoices, plainNumber(connection.value(QStringLiteral("SELECT count(*) FROM 做廢發票")).toDouble()));
}

} // namespace nalo::counter
