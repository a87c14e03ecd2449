#include "shared/Amounts.h"

#include "shared/Numbers.h"

#include <cmath>

namespace nalo {

qint32 netAmount(double amount)
{
    return toInt32(std::floor(amount * 100 / 105 + 0.5));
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
