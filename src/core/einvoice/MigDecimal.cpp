/*
 * Converts between decimal texts and whole counts of 10^-7, so amounts can be added and compared
 * as integers. A value survives the round trip but its spelling may not: "1.50" is read as
 * 15000000 and comes back as "1.5".
 */
#include "einvoice/MigDecimal.h"

#include <cmath>
#include <limits>

namespace nalo::einvoice::decimal {

std::optional<qint64> parse(QStringView text, int maxFraction)
{
    bool negative = false;
    if (text.startsWith(u'-')) {
        negative = true;
        text = text.sliced(1);
    }
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.first(point);
    const QStringView fraction = point < 0 ? QStringView() : text.sliced(point + 1);
    // Digits are required on both sides of a point: ".5", "5." and a lone "-" are refused.
    if (whole.isEmpty() || (point >= 0 && (fraction.isEmpty() || fraction.size() > maxFraction)))
        return std::nullopt;
    qint64 value = 0;
    const qint64 limit = std::numeric_limits<qint64>::max() / 10;
    for (const QChar ch : whole) {
        if (ch.unicode() < '0' || ch.unicode() > '9' || value > limit / kScale)
            return std::nullopt;
        value = value * 10 + (ch.unicode() - '0');
    }
    value *= kScale;
    qint64 unit = kScale;
    for (const QChar ch : fraction) {
        if (ch.unicode() < '0' || ch.unicode() > '9')
            return std::nullopt;
        // For "12.5" the whole part gives 120000000, the first fraction digit is worth 1000000,
        // and 5 of them make 125000000.
        unit /= 10;
        value += (ch.unicode() - '0') * unit;
    }
    return negative ? -value : value;
}

QString text(qint64 scaled)
{
    const bool negative = scaled < 0;
    // The lowest qint64 has no positive counterpart, so one is added before negating and given
    // back as unsigned.
    const quint64 magnitude = negative ? quint64(-(scaled + 1)) + 1 : quint64(scaled);
    QString result = QString::number(magnitude / kScale);
    if (const quint64 fraction = magnitude % kScale) {
        // 0.05 leaves 500000, padded to "0500000" before the trailing zeros go; without the
        // padding it would read as 0.5.
        QString digits = QString::number(fraction).rightJustified(kMaxFraction, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        result += u'.' + digits;
    }
    return negative && scaled != 0 ? u'-' + result : result;
}

QString fromDouble(double value)
{
    const double scaled = std::round(value * double(kScale));
    // "NaN" is no decimal text, so parse refuses it and checkMessage reports the field.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e18)
        return QStringLiteral("NaN");
    return text(qint64(scaled));
}

std::optional<qint64> times(qint64 scaled, qint64 count)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(scaled, count, &product))
        return std::nullopt;
    return product;
}

} // namespace nalo::einvoice::decimal
