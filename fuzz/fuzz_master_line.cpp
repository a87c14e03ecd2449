// One line of pnmaster.txt as the master refresh reads it (readMasterLine).
//
// The input is the line's bytes without its end. A line is refused exactly when it holds a control
// character, is not Big5, or carries a product (a part number of 5 or 13 characters above 0) in fewer
// than 96 characters; a product is cut by characters, the fields before the name from the start and
// those after it from the end, so what is loaded is the text of those places of the decoded line.

#include "FuzzCheck.h"
#include "products/MasterFile.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"

#include <cmath>

using fuzz::show;
using namespace nalo;

namespace {

std::optional<QString> decoded(const QByteArray &bytes)
{
    try {
        return big5::decode(bytes);
    } catch (const NaloError &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::requireBig5();
    static big5::Decoder decoder;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    bool control = false;
    for (const char byte : bytes)
        control = control || static_cast<unsigned char>(byte) < 0x20;
    const std::optional<QString> line = control ? std::nullopt : decoded(bytes);
    const bool product = line && products::isProductLine(*line);
    const bool wellFormed = line && (!product || line->size() >= products::kMinimumLineLength);

    std::optional<products::MasterFields> row;
    try {
        row = products::readMasterLine(bytes, decoder);
    } catch (const NaloError &error) {
        FUZZ_CHECK(error.number() == err::InvalidArgument, show(bytes));
        FUZZ_CHECK(!wellFormed, QStringLiteral("a well-formed line refused (%1): %2").arg(error.detail(), show(bytes)));
        return 0;
    }
    FUZZ_CHECK(wellFormed, QStringLiteral("a malformed line taken: ") + show(bytes));
    FUZZ_CHECK(row.has_value() == product, show(bytes));
    if (!row)
        return 0;

    const QString &text = *line;
    const qsizetype last = text.size() - 1;
    const auto at = [&](qsizetype first, int width) { return text.mid(first, width); };
    FUZZ_CHECK(row->產品編號 == at(0, 20), show(text));
    FUZZ_CHECK(row->料號 == at(21, 15), show(text));
    FUZZ_CHECK(row->商品類別 == at(41, 8), show(text));
    FUZZ_CHECK(row->商品名稱 == at(50, 15), show(text));
    FUZZ_CHECK(row->Top500 == at(last - 51, 1), show(text));
    FUZZ_CHECK(row->主供應商編號 == at(last - 36, 6), show(text));
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    FUZZ_CHECK(same(row->商品成本, numericValue(at(last - 95, 8))), show(text));
    FUZZ_CHECK(same(row->建議售價, numericValue(at(last - 77, 9))), show(text));
    FUZZ_CHECK(same(row->安全量, numericValue(at(last - 58, 6))), show(text));
    FUZZ_CHECK(same(row->庫存量, numericValue(at(last - 20, 6))), show(text));
    // The cut texts are pieces of the line: what is stored is what the file says, nothing added.
    for (const QStringView field : {row->產品編號, row->料號, row->商品類別, row->商品名稱})
        FUZZ_CHECK(text.contains(field), show(text));
    return 0;
}
