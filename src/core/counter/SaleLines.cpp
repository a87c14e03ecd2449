#include "SaleLines.h"

#include "Big5.h"
#include "NaloError.h"
#include "Numbers.h"

#include <QRegularExpression>

namespace nalo::counter {

namespace {

Message cellRefusal(const QString &prompt)
{
    return Message{prompt, QStringLiteral("資料錯誤"), BoxIcon::Stop, BoxButtons::Ok};
}

QString withAsciiDigits(QString text)
{
    for (QChar &ch : text)
        if (ch >= u'０' && ch <= u'９')
            ch = QChar(u'0' + (ch.unicode() - u'０'));
    return text;
}

} // namespace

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
    return connection.insert(
        QStringLiteral("INSERT INTO 臨時銷售檔 (料號, 商品名稱, 數量, 價格, 小計) VALUES (?, ?, ?, ?, ?)"),
        {line.料號, line.商品名稱, line.數量, line.價格, line.小計});
}

void removeLine(Connection &connection, qint64 rowid)
{
    // By rowid: identical lines (the same part twice) must be removed one at a time.
    if (connection.execute(QStringLiteral("DELETE FROM 臨時銷售檔 WHERE rowid = ?"), {rowid}) < 1)
        throw NaloError(err::NoCurrentRow, QStringLiteral("臨時銷售檔沒有第 %1 列").arg(rowid));
}

void clearSale(Connection &connection)
{
    connection.execute(QStringLiteral("DELETE FROM 臨時銷售檔"));
}

Message clearSaleQuestion()
{
    return Message{QStringLiteral("   確定要刪除全部資料？           "), QStringLiteral("刪除全部資料?"),
                   BoxIcon::Question, BoxButtons::YesNo};
}

double storedNumber(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return numericValue(value.toString());
    return value.toDouble();
}

QList<SaleLine> storedLines(Connection &connection, const QString &table)
{
    // The table is one of the two line tables, never a typed value.
    Q_ASSERT(table == QStringLiteral("臨時銷售檔") || table == QStringLiteral("重印檔"));
    QList<SaleLine> lines;
    connection.forEach(QStringLiteral("SELECT 料號, 商品名稱, 數量, 價格, 小計 FROM %1 ORDER BY rowid").arg(table), {},
                       [&](const QSqlQuery &row) {
                           lines << SaleLine{row.value(0).toString(), row.value(1).toString(),
                                             roundHalfEven(storedNumber(row.value(2))), storedNumber(row.value(3)),
                                             storedNumber(row.value(4))};
                       });
    return lines;
}

QVariant runningTotal(Connection &connection)
{
    // Over 數量 × 價格 as they stand, so a line edited in the grid counts with its new values.
    const QList<SaleLine> lines = storedLines(connection);
    if (lines.isEmpty())
        return QVariant();
    double total = 0;
    for (const SaleLine &line : lines)
        total += line.數量 * line.價格;
    return total;
}

GridCell gridCellValue(const QString &column, const QString &text)
{
    const QString typed = withAsciiDigits(text.trimmed());
    if (column == QStringLiteral("數量")) {
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        if (whole.match(typed).hasMatch()) {
            bool ok = false;
            const int quantity = typed.toInt(&ok);
            if (ok && quantity >= -32768 && quantity <= 32767)
                return GridCell{quantity, std::nullopt};
        }
        return GridCell{{}, cellRefusal(QStringLiteral("  數量必須是 -32768 到 32767 之間的整數,請更正 "))};
    }
    if (column == QStringLiteral("價格") || column == QStringLiteral("小計")) {
        static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
        if (decimal.match(typed).hasMatch())
            return GridCell{numericValue(typed), std::nullopt};
        return GridCell{{}, cellRefusal(QStringLiteral("  金額必須是數字,例如 150 或 12.5,請更正 "))};
    }
    // 料號 and 商品名稱 print on the invoice and go into the export in Big5.
    if (!big5::encodable(text))
        return GridCell{{}, cellRefusal(QStringLiteral("  此欄有發票上無法印出的字,請更正 "))};
    return GridCell{text, std::nullopt};
}

} // namespace nalo::counter
