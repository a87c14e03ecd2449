/*
 * Looks up a part's name and cost in 料號主檔 and supplies the two messages about a bad part number:
 * one for a number that is not found, one for a wrong length.
 */
#include "counter/PartLookup.h"

#include "data/Connection.h"

namespace nalo::counter {

std::optional<Part> findPart(Connection &connection, const QString &partNumber)
{
    // 料號 compares without trailing blanks (COLLATE RTRIM), so the padded master rows are found.
    std::optional<Part> part;
    connection.forEach(QStringLiteral("SELECT 商品名稱, 商品成本 FROM 料號主檔 WHERE 料號 = ? LIMIT 1"), {partNumber},
                       [&](const Connection::Row &row) {
                           // Runs once at most because of LIMIT 1; without a matching row, part
                           // stays empty and the caller gets nullopt.
                           part = Part{row.value(0).toString(), row.value(1).toDouble()};
                       });
    return part;
}

Message partMissingMessage()
{
    return Message{QStringLiteral("並無此料號存在,請查驗並更正料號"), QStringLiteral("料號錯誤"), BoxIcon::None,
                   BoxButtons::Ok};
}

Message wrongPartNumberMessage()
{
    return Message{QStringLiteral("         料號錯誤,請先修正料號         \n料號應該是 13 碼或 5 碼"),
                   QStringLiteral("錯誤"), BoxIcon::None, BoxButtons::Ok};
}

} // namespace nalo::counter
