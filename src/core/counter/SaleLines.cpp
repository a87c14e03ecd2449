#include "SaleLines.h"

#include "NaloError.h"
#include "Numbers.h"

namespace nalo::counter {

SaleLine makeLine(const QString &partText, const QString &nameText, const QString &quantityText,
                  const QString &priceText)
{
    SaleLine line;
    line.料號 = partText.trimmed();
    line.商品名稱 = nameText.trimmed();
    line.數量 = numericValue(quantityText);
    line.價格 = numericValue(priceText);
    line.小計 = line.數量 * line.價格;
    return line;
}

std::optional<Message> checkLineComplete(const QString &partText, const QString &quantityText, const QString &priceText)
{
    if (priceText.isEmpty() || quantityText.isEmpty() || partText.isEmpty())
        return Message{QStringLiteral("現銷時黃色欄位必須全部輸入"), QStringLiteral("資料不完整"), BoxIcon::Stop,
                       BoxButtons::Ok};
    return std::nullopt;
}

qint64 addLine(Connection &connection, const SaleLine &line)
{
    QSqlQuery query = connection.exec(
        QStringLiteral("INSERT INTO 臨時銷售檔 (料號, 商品名稱, 數量, 價格, 小計) VALUES (?, ?, ?, ?, ?)"),
        {line.料號, line.商品名稱, line.數量, line.價格, line.小計});
    return query.lastInsertId().toLongLong();
}

void removeLine(Connection &connection, qint64 rowid)
{
    // By rowid: identical lines (the same part twice) must be removed one at a time.
    QSqlQuery query = connection.exec(QStringLiteral("DELETE FROM 臨時銷售檔 WHERE rowid = ?"), {rowid});
    if (query.numRowsAffected() < 1)
        throw NaloError(err::NoCurrentRow, QStringLiteral("臨時銷售檔沒有第 %1 列").arg(rowid));
}

void clearSale()
{
    Connection connection;
    connection.exec(QStringLiteral("DELETE FROM 臨時銷售檔"));
}

Message clearSaleQuestion()
{
    return Message{QStringLiteral("   確定要刪除全部資料？           "), QStringLiteral("刪除全部資料?"),
                   BoxIcon::Question, BoxButtons::YesNo};
}

QVariant runningTotal(Connection &connection)
{
    // The sum is over 數量 × 價格 as they stand, so a line edited in the grid counts with its new values.
    return connection.value(QStringLiteral("select sum (數量*價格) as 總售價  From 臨時銷售檔"));
}

} // namespace nalo::counter
