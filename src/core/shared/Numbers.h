#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace nalo {

// The numeric value of a text: blanks anywhere are ignored, then an optional sign, digits and at
// most one "." are read from the start until a character cannot continue the number. A text that
// does not begin with a number is 0. ("250.5" -> 250.5, "1,000" -> 1, "1 2" -> 12, "abc" -> 0)
double numericValue(QStringView text);
inline double numericValue(const QString &text)
{
    return numericValue(QStringView(text));
}

// A number as plain text: digits, "-" when negative, a fraction only when not whole, no grouping.
QString plainNumber(double value);

// Whole number nearest to value, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);

// Conversions to the 16- and 32-bit whole numbers that the stored rows and printouts use; round half
// to even and throw NaloError(err::Overflow) when the value does not fit.
qint16 toInt16(double value);
qint32 toInt32(double value);

} // namespace nalo
