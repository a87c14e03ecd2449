#include "shared/Numbers.h"

#include "shared/NaloError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace nalo {

namespace {

double gatheredNumericValue(QStringView text)
{
    // The characters of the number, gathered as ASCII (a master refresh reads four numbers a line).
    std::string number;
    number.reserve(32);
    bool seenDigit = false;
    bool seenPoint = false;
    for (const QChar ch : text) {
        if (ch == u' ' || ch == u'\t')
            continue;
        if ((ch == u'+' || ch == u'-') && number.empty()) {
            number += char(ch.unicode());
        } else if (ch >= u'0' && ch <= u'9') {
            number += char(ch.unicode());
            seenDigit = true;
        } else if (ch == u'.' && !seenPoint) {
            number += '.';
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!seenDigit)
        return 0;
    const char *first = number.data();
    if (*first == '+')
        ++first; // from_chars takes no plus sign
    double value = 0;
    std::from_chars(first, number.data() + number.size(), value);
    return value;
}

} // namespace

double numericValue(QStringView text)
{
    // A whole number of up to 15 digits, which a double holds exactly, is added up as it is read (a master
    // refresh reads four numbers a line); a point or a longer number goes the general way.
    qint64 whole = 0;
    int digits = 0;
    bool negative = false;
    bool started = false;
    for (const QChar ch : text) {
        if (ch == u' ' || ch == u'\t')
            continue;
        if ((ch == u'+' || ch == u'-') && !started) {
            negative = ch == u'-';
        } else if (ch >= u'0' && ch <= u'9') {
            if (++digits > 15)
                return gatheredNumericValue(text);
            whole = whole * 10 + (ch.unicode() - u'0');
        } else if (ch == u'.') {
            return gatheredNumericValue(text);
        } else {
            break;
        }
        started = true;
    }
    if (digits == 0)
        return 0;
    return negative ? -double(whole) : double(whole);
}

QString plainNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e18)
        return QString::number(static_cast<qint64>(value));
    // Shortest text that reads back as the same double, without exponent for ordinary amounts.
    QString text = QString::number(value, 'f', 15);
    for (int precision = 1; precision <= 15; ++precision) {
        const QString candidate = QString::number(value, 'f', precision);
        if (candidate.toDouble() == value) {
            text = candidate;
            break;
        }
    }
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    // A tiny negative value rounds away to nothing: zero has no sign.
    if (text == QLatin1String("-0"))
        return QStringLiteral("0");
    return text;
}

double roundHalfEven(double value)
{
    return std::nearbyint(value); // the default rounding mode rounds halves to even
}

template <typename T> static T checkedWhole(double value, const char *what)
{
    const double rounded = roundHalfEven(value);
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<T>::min() || rounded > std::numeric_limits<T>::max())
        throw NaloError(err::Overflow, QStringLiteral("%1 不能存入%2位元整數").arg(plainNumber(value), what));
    return static_cast<T>(rounded);
}

qint16 toInt16(double value)
{
    return checkedWhole<qint16>(value, "16");
}

qint32 toInt32(double value)
{
    return checkedWhole<qint32>(value, "32");
}

} // namespace nalo
