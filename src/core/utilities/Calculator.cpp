#include "utilities/Calculator.h"

#include "shared/Numbers.h"

#include <algorithm>
#include <cmath>

namespace nalo::utilities {

namespace {

// Digits of the number a text begins with (read as numericValue reads it), without the zeros that
// only place it: those before the first digit of the whole part and those ending the fraction.
int significantDigits(const QString &text)
{
    QString whole;
    QString fraction;
    bool seenPoint = false;
    bool started = false;
    for (const QChar ch : text) {
        if (ch == u' ' || ch == u'\t')
            continue;
        if ((ch == u'+' || ch == u'-') && !started) {
            started = true;
        } else if (ch >= u'0' && ch <= u'9') {
            (seenPoint ? fraction : whole) += ch;
            started = true;
        } else if (ch == u'.' && !seenPoint) {
            seenPoint = true;
            started = true;
        } else {
            break;
        }
    }
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    return int(whole.size() + fraction.size());
}

// A double holds fifteen significant decimal digits exactly; an amount of more is not one a cashier
// counts out, and its difference would be noise (or, read from hundreds of digits, nothing at all).
constexpr int kMostDigits = 15;

} // namespace

std::optional<QString> amountDueCopy(bool depositTicked, const QString &priceText, const QString &totalText)
{
    const QString &due = depositTicked ? priceText : totalText;
    if (numericValue(due) > 0)
        return due;
    return std::nullopt;
}

QString changeText(const QString &receivedText, const QString &dueText)
{
    if (significantDigits(receivedText) > kMostDigits || significantDigits(dueText) > kMostDigits)
        return QString();
    const double received = numericValue(receivedText);
    const double due = numericValue(dueText);
    double change = received - due;
    // Binary fractions leave a tail (100.1 - 100 is 0.0999999999999943): keep the digits that the two
    // amounts can carry, fifteen significant ones of the larger.
    const double scale = std::max(std::fabs(received), std::fabs(due));
    if (scale > 0 && std::isfinite(change)) {
        const int decimals = 15 - (static_cast<int>(std::floor(std::log10(scale))) + 1);
        if (decimals > 0) {
            const double factor = std::pow(10.0, decimals);
            change = std::round(change * factor) / factor;
        }
    }
    return plainNumber(change);
}

} // namespace nalo::utilities
