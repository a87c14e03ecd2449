#include "shared/Amounts.h"

#include "shared/Numbers.h"

#include <cmath>

namespace nalo {

namespace {

constexpr double kMicros = 1e6;
// Beyond this the millionths would not fit in 64 bits (and no amount fits in 32).
constexpr double kLargest = 1e12;

qint64 micros(double amount)
{
    return std::llround(amount * kMicros);
}

} // namespace

double exactAmount(double amount)
{
    if (!std::isfinite(amount) || std::fabs(amount) >= kLargest)
        return amount;
    return double(micros(amount)) / kMicros;
}

double lineAmount(double price, double quantity)
{
    return exactAmount(price * quantity);
}

qint32 netAmount(double amount)
{
    if (!std::isfinite(amount) || std::fabs(amount) >= kLargest)
        return toInt32(std::floor(amount * 100 / 105 + 0.5)); // refused as too large
    // floor((x × 100 + 52.5) / 105) in millionths, rounded towards minus infinity.
    const qint64 numerator = micros(amount) * 100 + 52'500'000;
    constexpr qint64 denominator = 105'000'000;
    qint64 net = numerator / denominator;
    if (numerator % denominator < 0)
        --net;
    return toInt32(double(net));
}

double exactTax(double amount)
{
    return exactAmount(amount - netAmount(amount));
}

qint32 taxAmount(double amount)
{
    return toInt32(amount - netAmount(amount));
}

double storedNumber(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return numericValue(value.toString());
    return value.toDouble();
}

} // namespace nalo
