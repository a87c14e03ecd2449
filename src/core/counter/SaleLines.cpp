/*
 * Keeps the lines of the current sale in 臨時銷售檔 and checks them. makeLine turns the entry texts
 * into a line, addLine stores it, and storedLines reads the table back for the running total and
 * other callers. quantityProblem and priceProblem hold the number rules for both the grid editor
 * (gridCellValue) and the check of a whole sale (checkLines). After an edit of quantity or price,
 * recomputeSubtotals brings the stored 小計 back in line.
 */
#include "counter/SaleLines.h"

#include "shared/Amounts.h"
#include "shared/Big5.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"

#include <QRegularExpression>

#include <cmath>

namespace nalo::counter {

namespace {

Message cellRefusal(const QString &prompt)
{
    return Message{prompt, QStringLiteral("資料錯誤"), BoxIcon::Stop, BoxButtons::Ok};
}

const QString kQuantityRule = QStringLiteral("數量是 0 到 9999 的整數");
const QString kPriceRule = QStringLiteral("價格是最多 8 位數字的整數");

// The digit pattern in gridCellValue takes ASCII digits only, so text from a Chinese input method
// is converted first: １２ becomes 12.
QString withAsciiDigits(QString text)
{
    for (QChar &ch : text)
        if (ch >= u'０' && ch <= u'９')
            ch = QChar(u'0' + (ch.unicode() - u'０'));
    return text;
}

} // namespace

// Only converts and multiplies, for example quantity 2 at price 150 gives a 小計 of 300; the ranges
// are left to checkLines.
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

// Tests the same three fields as checkLineComplete, in entry order, so the focus can go to the
// first gap.
Field firstEmptyLineField(const QString &partText, const QString &quantityText, const QString &priceText)
{
    if (partText.isEmpty())
        return PartNumber;
    if (quantityText.isEmpty())
        return Quantity;
    if (priceText.isEmpty())
        return Price;
    return NoField;
}

qint64 addLine(Connection &connection, const SaleLine &line)
{
    return connection.insert(
        QStringLiteral("INSERT INTO 臨時銷售檔 (料號, 商品名稱, 數量, 價格, 小計) VALUES (?, ?, ?, ?, ?)"),
        {line.料號, line.商品名稱, line.數量, line.價格, line.小計});
}

// A rowid that is no longer in the table throws instead of passing silently.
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

QList<SaleLine> storedLines(Connection &connection, const QString &table)
{
    // The table is one of the two line tables, never a typed value.
    Q_ASSERT(table == QStringLiteral("臨時銷售檔") || table == QStringLiteral("重印檔"));
    QList<SaleLine> lines;
    // A table name cannot be a bound parameter, hence the arg() and the assertion above. Ordering
    // by rowid returns the lines in a fixed order, which the line numbers in messages and the
    // printout follow.
    connection.forEach(QStringLiteral("SELECT 料號, 商品名稱, 數量, 價格, 小計 FROM %1 ORDER BY rowid").arg(table), {},
                       [&](const Connection::Row &row) {
                           // Only the quantity is rounded, halves to the even number (2.5 becomes
                           // 2); price and 小計 go on as storedNumber gives them.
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
    // A null result tells an empty sale from one whose total is 0, such as a single line with
    // quantity 0.
    if (lines.isEmpty())
        return QVariant();
    double total = 0;
    for (const SaleLine &line : lines)
        total += line.數量 * line.價格;
    return total;
}

std::optional<QString> quantityProblem(double quantity)
{
    // Zero is allowed. NaN fails the comparisons and is refused as well.
    if (quantity >= 0 && quantity <= 9999 && quantity == std::trunc(quantity))
        return std::nullopt;
    return kQuantityRule;
}

// The general rule comes before the limit of the invoice kind: 100000 is refused for CashRegister
// but accepted for the other kinds.
std::optional<QString> priceProblem(double price, InvoiceKind kind)
{
    if (price < 0 || price != std::trunc(price) || price > 99999999)
        return kPriceRule;
    // The printed register invoice has room for five digits of amount.
    if (kind == InvoiceKind::CashRegister && price > 99999)
        return QStringLiteral("收銀機發票的金額上限為99999元,請改用手開發票");
    return std::nullopt;
}

// Stops at the first bad line and reports its position counted from 1. The kind can change after a
// price was entered, so prices are checked again here: 150000 accepted for ThreePart is refused
// once CashRegister is selected.
std::optional<Message> checkLines(const QList<SaleLine> &lines, InvoiceKind kind)
{
    for (int i = 0; i < lines.size(); ++i) {
        const SaleLine &line = lines[i];
        // Tested before the numbers, so the message below can quote the part number as it is; this
        // refusal strips the control characters from it first.
        if (big5::hasControlCharacter(line.料號) || big5::hasControlCharacter(line.商品名稱))
            return cellRefusal(
                QStringLiteral(
                    "  第 %1 筆(料號 %2)有控制字元(Tab、換行、ESC 等看不見的字)。請按「表單修改」更正這一筆,或移除它 ")
                    .arg(i + 1)
                    .arg(QString(line.料號).remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")))));
        const std::optional<QString> quantity = quantityProblem(line.數量);
        const std::optional<QString> price = priceProblem(line.價格, kind);
        if (!quantity && !price)
            continue;
        // When both values are wrong, the quantity is reported.
        const QString what = quantity ? QStringLiteral("數量 %1").arg(plainNumber(line.數量))
                                      : QStringLiteral("價格 %1").arg(plainNumber(line.價格));
        // The last three texts are filled in by one arg() call, so a "%3" inside a part number is
        // not taken for a placeholder.
        return cellRefusal(QStringLiteral("  第 %1 筆(料號 %2)的%3不對:%4。請按「表單修改」更正這一筆,或移除它 ")
                               .arg(i + 1)
                               .arg(line.料號, what, quantity ? *quantity : *price));
    }
    return std::nullopt;
}

void recomputeSubtotals(Connection &connection)
{
    // IS NOT also compares nulls: a row whose 小計 is null is updated, where <> would skip it. Rows
    // that already agree are not written.
    connection.execute(QStringLiteral("UPDATE 臨時銷售檔 SET 小計 = 數量 * 價格 WHERE 小計 IS NOT 數量 * 價格"));
}

// Returns either the value to store or a refusal. Quantity and price come back as integers, the
// text columns as typed.
GridCell gridCellValue(const QString &column, const QString &text, InvoiceKind kind)
{
    const QString typed = withAsciiDigits(text.trimmed());
    // Signs, decimal points and inner blanks do not match, and nine digits at most always fit the
    // int that toInt returns.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const bool number = digits.match(typed).hasMatch();
    if (column == QStringLiteral("數量")) {
        // Text that is not a plain number gets the same rule message as a number out of range, so
        // both "abc" and 10000 are answered with kQuantityRule.
        const std::optional<QString> problem = number ? quantityProblem(typed.toDouble()) : kQuantityRule;
        if (!problem)
            return GridCell{typed.toInt(), std::nullopt};
        return GridCell{{}, cellRefusal(QStringLiteral("  %1,請更正 ").arg(*problem))};
    }
    if (column == QStringLiteral("價格")) {
        const std::optional<QString> problem = number ? priceProblem(typed.toDouble(), kind) : kPriceRule;
        if (!problem)
            return GridCell{typed.toInt(), std::nullopt};
        return GridCell{{}, cellRefusal(QStringLiteral("  %1,請更正 ").arg(*problem))};
    }
    if (column == QStringLiteral("小計"))
        return GridCell{{}, cellRefusal(QStringLiteral("  小計是數量乘價格,請改數量或價格 "))};
    // 料號 and 商品名稱 print on the invoice and go into the export in Big5.
    if (big5::hasControlCharacter(text))
        return GridCell{{}, cellRefusal(QStringLiteral("  此欄有控制字元(Tab、換行、ESC 等看不見的字),請更正 "))};
    if (!big5::encodable(text))
        return GridCell{{}, cellRefusal(QStringLiteral("  此欄有發票上無法印出的字,請更正 "))};
    return GridCell{text, std::nullopt};
}

} // namespace nalo::counter
