/*
 * Cuts the fixed-width lines of the product master into fields. A raw line is checked for control
 * characters, decoded, tested for a product and only then cut, so a heading may be short but a
 * product line may not. Cutting yields views into the decoded text; cutMasterLine turns them into
 * owned strings.
 */
#include "products/MasterFile.h"

#include "shared/InputFiles.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"

namespace nalo::products {

namespace {

// Characters first to first + width - 1 of the line, counted from 1.
QStringView from(QStringView line, int first, int width)
{
    // mid counts from 0 and stops at the end of the text, so a short line gives a short or empty
    // field.
    return line.mid(first - 1, width);
}

// The field that starts k characters before the last one (position L - k).
QStringView fromEnd(QStringView line, int k, int width)
{
    // In a line of 200 characters, k = 95 starts at index 104, and a width of 8 takes indexes 104
    // to 111.
    return line.mid(line.size() - 1 - k, width);
}

} // namespace

bool isProductLine(QStringView line)
{
    const QStringView partNumber = from(line, 22, 15).trimmed();
    return (partNumber.size() == 5 || partNumber.size() == 13) && numericValue(partNumber) > 0;
}

std::optional<MasterFields> readMasterLine(QByteArrayView bytes, big5::Decoder &decoder)
{
    // This runs before the product test, so a damaged heading is refused too.
    if (const std::optional<QString> problem = input::controlCharacterProblem(bytes))
        throw NaloError(err::InvalidArgument, *problem);
    const QStringView line = decoder.decodeView(bytes);
    if (!isProductLine(line))
        return std::nullopt;
    return cutMasterFields(line);
}

MasterFields cutMasterFields(QStringView line)
{
    // The field furthest from the end starts 95 characters before the last one, at index 0 in a
    // line of 96. Anything shorter would put its start before the line.
    if (line.size() < kMinimumLineLength)
        throw NaloError(err::InvalidArgument, QStringLiteral("這一行只有 %1 個字，料號主檔的一行至少要 %2 個字")
                                                  .arg(line.size())
                                                  .arg(kMinimumLineLength));
    MasterFields fields;
    fields.產品編號 = from(line, 1, 20);
    fields.料號 = from(line, 22, 15);
    fields.商品類別 = from(line, 42, 8);
    fields.商品名稱 = from(line, 51, 15);
    fields.商品成本 = numericValue(fromEnd(line, 95, 8));
    fields.建議售價 = numericValue(fromEnd(line, 77, 9));
    fields.安全量 = numericValue(fromEnd(line, 58, 6));
    fields.Top500 = fromEnd(line, 51, 1);
    fields.主供應商編號 = fromEnd(line, 36, 6);
    fields.庫存量 = numericValue(fromEnd(line, 20, 6));
    return fields;
}

MasterRow cutMasterLine(const QString &line)
{
    const MasterFields f = cutMasterFields(line);
    // The values go in by position, in the order MasterProduct declares them. Four neighbours are
    // doubles, so a swap there would compile unnoticed.
    return {f.料號.toString(),
            f.商品名稱.toString(),
            f.主供應商編號.toString(),
            f.Top500.toString(),
            f.庫存量,
            f.安全量,
            f.商品成本,
            f.建議售價,
            f.商品類別.toString(),
            f.產品編號.toString()};
}

} // namespace nalo::products
