/*
 * Rebuilds an issued invoice from three tables and answers small questions about those issued.
 * readIssuedInvoice takes the stored row first, adds a deposit deduction if there is one, and then
 * the lines from 銷售主檔, whose marks tell whether the invoice still stands. billedItems works on
 * that filled record.
 */
#include "einvoice/IssuedInvoice.h"

#include "data/Schema.h"
#include "einvoice/EinvoiceRules.h"
#include "shared/Amounts.h"

#include <QSqlQuery>

namespace nalo::einvoice {

std::optional<IssuedInvoice> readIssuedInvoice(Connection &connection, const QString &number)
{
    std::optional<IssuedInvoice> found;
    connection.forEach(
        QStringLiteral(
            "SELECT 發票號碼, 期別, 隨機碼, 開立日期, 開立時間, 賣方統一編號, 賣方名稱, 買方統一編號, 載具類別, "
            "載具號碼, 愛心碼, 列印註記, 銷售額, 稅額, 總計, 補印次數 FROM 電子發票 WHERE 發票號碼 = ?"),
        {number}, [&](const Connection::Row &q) {
            IssuedInvoice invoice;
            invoice.number = q.value(0).toString();
            invoice.period = q.value(1).toString();
            invoice.randomCode = q.value(2).toString();
            // The formats here and on the next line must match what was stored; a text that does
            // not match gives an invalid QDate or QTime, not an error.
            invoice.date = QDate::fromString(q.value(3).toString(), QStringLiteral("yyyy/MM/dd"));
            invoice.time = QTime::fromString(q.value(4).toString(), QStringLiteral("HH:mm:ss"));
            invoice.sellerBan = q.value(5).toString();
            invoice.sellerName = q.value(6).toString();
            invoice.buyerBan = q.value(7).toString();
            invoice.carrierType = q.value(8).toString();
            invoice.carrierId = q.value(9).toString();
            invoice.donationCode = q.value(10).toString();
            invoice.printed = q.value(11).toString() == QLatin1String("Y");
            invoice.salesAmount = q.value(12).toLongLong();
            invoice.taxAmount = q.value(13).toLongLong();
            invoice.totalAmount = q.value(14).toLongLong();
            invoice.copies = q.value(15).toInt();
            found = invoice;
        });
    if (!found)
        return std::nullopt;
    // This is the value for an invoice without a deduction; a row in 電子發票訂金扣抵 overwrites it.
    found->goodsAmount = found->totalAmount;
    if (schema::hasTable(connection, QStringLiteral("電子發票訂金扣抵")))
        connection.forEach(
            QStringLiteral("SELECT 訂單號碼, 商品金額, 扣抵金額 FROM 電子發票訂金扣抵 WHERE 發票號碼 = ?"), {number},
            [&](const QSqlQuery &q) {
                found->orderNumber = q.value(0).toString();
                found->goodsAmount = q.value(1).toLongLong();
                found->depositDeducted = q.value(2).toLongLong();
            });
    // Rows marked Y stay in items but are not live, so a voided invoice still shows what it sold.
    // With three lines, two of them Y, live is 1 and the invoice stands; all three Y make it
    // voided. No lines at all leave voided false.
    int live = 0;
    connection.forEach(QStringLiteral("SELECT 料號, 商品名稱, 價格, 數量, 沖銷欄 FROM 銷售主檔 WHERE 發票號碼 = ? AND "
                                      "發票種類 = ? AND 沖銷欄 <> 'C' ORDER BY rowid"),
                       {number, kKindCode}, [&](const Connection::Row &q) {
                           found->items << InvoiceItem{q.value(0).toString(), q.value(1).toString(),
                                                       storedNumber(q.value(2)), q.value(3).toInt()};
                           if (q.value(4).toString() != QLatin1String("Y"))
                               ++live;
                       });
    found->voided = !found->items.isEmpty() && live == 0;
    return found;
}

QList<InvoiceItem> IssuedInvoice::billedItems() const
{
    if (depositDeducted <= 0)
        return items;
    // The goods lines stand for goodsAmount, not for what this invoice bills. Goods of 1000 less
    // 300 become one line of 700, so the billed lines agree with totalAmount.
    return {InvoiceItem{QStringLiteral("N"),
                        QStringLiteral("訂單 %1 取貨尾款（商品 %2 元扣除訂金 %3 元）")
                            .arg(orderNumber)
                            .arg(goodsAmount)
                            .arg(depositDeducted),
                        double(totalAmount), 1}};
}

// The days are compared as text, which follows the calendar only for zero-padded yyyy/MM/dd; both
// ends are included.
QStringList issuedNumbers(Connection &connection, const QString &fromDay, const QString &toDay)
{
    QStringList numbers;
    connection.forEach(QStringLiteral("SELECT 發票號碼 FROM 電子發票 WHERE 開立日期 BETWEEN ? AND ? ORDER BY 發票號碼"),
                       {fromDay, toDay}, [&](const Connection::Row &q) { numbers << q.value(0).toString(); });
    return numbers;
}

std::optional<QString> lastIssuedNumber(Connection &connection)
{
    if (!schema::hasEinvoiceTables(connection))
        return std::nullopt;
    // rowid follows the order of storing; the highest number need not be the latest, since a later
    // track or range can sort lower.
    const QVariant last = connection.value(QStringLiteral("SELECT 發票號碼 FROM 電子發票 ORDER BY rowid DESC LIMIT 1"));
    return last.isValid() ? std::optional<QString>(last.toString()) : std::nullopt;
}

// An invoice counts once if at least one of its lines is still N, so one voided whole drops out of
// the day's count.
int issuedOn(Connection &connection, const QString &day)
{
    if (!schema::hasEinvoiceTables(connection))
        return 0;
    return connection
        .value(QStringLiteral(
                   "SELECT count(*) FROM 電子發票 AS e WHERE e.開立日期 = ? AND EXISTS (SELECT 1 FROM 銷售主檔 AS s "
                   "WHERE s.發票號碼 = e.發票號碼 AND s.發票種類 = ? AND s.沖銷欄 = 'N')"),
               {day, kKindCode})
        .toInt();
}

} // namespace nalo::einvoice
