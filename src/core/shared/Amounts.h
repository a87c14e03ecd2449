#pragma once

#include <QVariant>
#include <QtGlobal>

// Amounts as the invoices, the messages and the head office's files count them.
namespace nalo {

// net(x) and tax(x) of a tax-inclusive amount (5 %): net is x / 1.05 rounded half up.
qint32 netAmount(double amount);
qint32 taxAmount(double amount);

// A number column as stored. Files made before the columns were typed may hold a text there (a grid
// edit such as "3元"): it counts as the number it begins with.
double storedNumber(const QVariant &value);

} // namespace nalo
