#include "MasterFile.h"

#include "NaloError.h"
#include "Numbers.h"

namespace nalo::products {

namespace {

// Characters first to first + width - 1 of the line, counted from 1.
QString from(const QString &line, int first, int width)
{
    return line.mid(first - 1, width);
}

// The field that starts k characters before the last one (position L - k).
QString fromEnd(const QString &line, int k, int width)
{
    return line.mid(line.size() - 1 - k, width);
}

} // namespace

bool isProductLine(const QString &line)
{
    const QString partNumber = from(line, 22, 15).trimmed();
    return (partNumber.size() == 5 || partNumber.size() == 13) && numericValue(partNumber) > 0;
}

MasterRow cutMasterLine(const QString &line)
{
    if (line.size() < kMinimumLineLength)
        throw NaloError(err::InvalidArgument, QStringLiteral("這一行只有 %1 個字，料號主檔的一行至少要 %2 個字")
                                                  .arg(line.size())
                                                  .arg(kMinimumLineLength));
    MasterRow row;
    row.產品編號 = from(line, 1, 20);
    row.料號 = from(line, 22, 15);
    row.商品類別 = from(line, 42, 8);
    row.商品名稱 = from(line, 51, 15);
    row.商品成本 = numericValue(fromEnd(line, 95, 8));
    row.建議售價 = numericValue(fromEnd(line, 77, 9));
    row.安全量 = numericValue(fromEnd(line, 58, 6));
    row.Top500 = fromEnd(line, 51, 1);
    row.主供應商編號 = fromEnd(line, 36, 6);
    row.庫存量 = numericValue(fromEnd(line, 20, 6));
    return row;
}

} // namespace nalo::products
