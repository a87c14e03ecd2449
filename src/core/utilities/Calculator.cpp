#include "Calculator.h"

#include "Numbers.h"

#include <algorithm>
#include <cmath>

namespace nalo::utilities {

std::optional<QString> amountDueCopy(bool depositTicked, const QString &priceText, const QString &totalText)
{
    const QString &due = depositTicked ? priceText : totalText;
    if (numericValue(due) > 0)
        return due;
    return std::nullopt;
}

QString changeText(const QString &receivedText, const QString &dueText)
{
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
