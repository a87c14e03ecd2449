#pragma once

#include "Connection.h"
#include "Dialogs.h"

#include <QString>

// The lines of the sale in progress, in 臨時銷售檔.
namespace nalo::counter {

struct SaleLine {
    QString 料號;     // trimmed
    QString 商品名稱; // trimmed
    double 數量 = 0;
    double 價格 = 0;
    double 小計 = 0;  // the number the quantity text begins with times that of the price text
};

// The line that "增加 一筆" adds from the entry row's texts (part number, the name label, quantity, price).
SaleLine makeLine(const QString &partText, const QString &nameText, const QString &quantityText, const QString &priceText);

// The refusal when part number, quantity or price is empty ("現銷時黃色欄位必須全部輸入"); nullopt when
// the line may be added.
std::optional<Message> checkLineComplete(const QString &partText, const QString &quantityText, const QString &priceText);

// Add a line on the window's connection; returns its rowid.
qint64 addLine(Connection &connection, const SaleLine &line);
// Delete the line with this rowid; throws NaloError(err::NoCurrentRow) when there is none.
void removeLine(Connection &connection, qint64 rowid);
// "清除所有表單資料" answered Yes: empties 臨時銷售檔 on its own connection.
void clearSale();
// The question asked before clearing.
Message clearSaleQuestion();

// Running total of the lines, sum of 數量 × 價格 as stored; null (shown as an empty total) when there
// are no lines.
QVariant runningTotal(Connection &connection);

} // namespace nalo::counter
