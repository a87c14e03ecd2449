#pragma once

#include <QVariant>
#include <QtGlobal>

// Amounts as the invoices, the messages and the head office's files count them.
namespace nalo {

// An amount to the millionth. Prices with fractions carry noise in floating point (33.3 × 3 is
// 99.89999999999999), and a sum taken by SQLite differs in its last bits from the same sum taken exactly
// by PostgreSQL: every amount a file shows goes through this, so every route writes the same digits.
double exactAmount(double amount);
// price × quantity, exact to the millionth.
double lineAmount(double price, double quantity);

// net(x) and tax(x) of a tax-inclusive amount (5 %): net is x / 1.05 rounded half up, reckoned in
// millionths, so a half is a half (x to the millionth).
qint32 netAmount(double amount);
qint32 taxAmount(double amount);
// x − net(x) with x's fraction kept, exact to the millionth (the tax of 99.9 is 4.9).
double exactTax(double amount);

// A number column as stored. Files made before the columns were typed may hold a text there (a grid
// edit such as "3元"): it counts as the number it begins with.
double storedNumber(const QVariant &value);

} // namespace nalo
