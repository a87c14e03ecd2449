#pragma once

#include "counter/CounterTypes.h"
#include "data/Connection.h"
#include "shared/Dialogs.h"

#include <QList>
#include <QString>
#include <QVariant>

// The lines of the sale in progress, in 臨時銷售檔.
namespace nalo::counter {

struct SaleLine {
    QString 料號;     // trimmed
    QString 商品名稱; // trimmed
    double 數量 = 0;
    double 價格 = 0;
    double 小計 = 0; // the number the quantity text begins with times that of the price text
};

// The line that "增加 一筆" adds from the entry row's texts (part number, the name label, quantity, price).
SaleLine makeLine(const QString &partText, const QString &nameText, const QString &quantityText,
                  const QString &priceText);

// The refusal when part number, quantity or price is empty ("現銷時黃色欄位必須全部輸入"); nullopt when
// the line may be added.
std::optional<Message> checkLineComplete(const QString &partText, const QString &quantityText,
                                         const QString &priceText);
// The field that refusal sends the focus to: the first empty one of part number, quantity and price.
Field firstEmptyLineField(const QString &partText, const QString &quantityText, const QString &priceText);

// Add a line; returns its rowid.
qint64 addLine(Connection &connection, const SaleLine &line);
// Delete the line with this rowid; throws NaloError(err::NoCurrentRow) when there is none.
void removeLine(Connection &connection, qint64 rowid);
// "清除所有表單資料" answered Yes: empties 臨時銷售檔.
void clearSale(Connection &connection);
// The question asked before clearing.
Message clearSaleQuestion();

// The lines of 臨時銷售檔 (or of 重印檔, which has the same columns) in the order they were keyed, read
// the one way that the running total, checkout and the printout share: 數量 as a whole number (halves to
// even, as it is stored in a sale), the other numbers by storedNumber.
QList<SaleLine> storedLines(Connection &connection, const QString &table = QStringLiteral("臨時銷售檔"));

// Running total of the lines: the sum of 數量 × 價格 of storedLines; null (shown as an empty total)
// when there are no lines.
QVariant runningTotal(Connection &connection);

// What a line may hold, whether keyed in the entry row or corrected in the grid: what the entry row
// takes (digits only, and for the cash-register invoice a price of at most five digits) and what fits
// the line's field in the daily export (數量 4 bytes, 價格 8 bytes). The reason a value is refused, or
// nullopt.
std::optional<QString> quantityProblem(double quantity);
std::optional<QString> priceProblem(double price, InvoiceKind kind);

// The first stored line that checkout must refuse, with a message naming it; nullopt when every line
// may be sold with this kind of invoice.
std::optional<Message> checkLines(const QList<SaleLine> &lines, InvoiceKind kind);

// A value typed into a cell of the sale grid in list-edit mode, as the column stores it, or the
// refusal to show (the cell then keeps its old value). 數量 and 價格: what quantityProblem and
// priceProblem let through for the selected kind; 小計 is not typed (it is 數量 × 價格, see
// recomputeSubtotals); 料號 and 商品名稱: text with a Big5 form for every character. Blanks around the
// text are dropped and full-width digits read as digits.
struct GridCell {
    QVariant value;
    std::optional<Message> refusal;
};
GridCell gridCellValue(const QString &column, const QString &text, InvoiceKind kind);

// After a correction in the grid: every line's 小計 is its 數量 × 價格 again, so the printout (which adds
// up 小計), the stored rows and the running total show the same amount.
void recomputeSubtotals(Connection &connection);

} // namespace nalo::counter
