#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Decimal texts of the messages, exactly: a value is a whole count of 10^-7, the finest fraction the
// guide allows, so sums and products compare without binary rounding.
namespace nalo::einvoice::decimal {

inline constexpr int kMaxFraction = 7;
inline constexpr qint64 kScale = 10'000'000;

// "-12.5" -> -125000000. nullopt for anything but an optional "-", digits and at most one "." with
// 1 to maxFraction digits after it, or a value too large to hold.
std::optional<qint64> parse(QStringView text, int maxFraction = kMaxFraction);
// The plain text of a scaled value: no exponent, no trailing zeros of the fraction ("1250", "0.05").
QString text(qint64 scaled);
// A stored number as the guide's decimal text, rounded to seven decimals.
QString fromDouble(double value);
// value * count, for a price times a quantity; nullopt on overflow.
std::optional<qint64> times(qint64 scaled, qint64 count);

} // namespace nalo::einvoice::decimal
