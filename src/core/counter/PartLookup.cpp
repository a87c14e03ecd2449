#include "PartLookup.h"

#include "Connection.h"

namespace nalo::counter {

std::optional<Part> Findpn(const QString &partNumber)
{
    Connection connection;
    // 料號 compares without trailing blanks (COLLATE RTRIM), so the padded master rows are found.
    QSqlQuery query =
        connection.exec(QStringLiteral("SELECT 商品名稱, 商品成本 FROM 料號主檔 WHERE 料號 = ?"), {partNumber});
    if (!query.next())
        return std::nullopt;
    return Part{query.value(0).toString(), query.value(1).toDouble()};
}

Message partMissingMessage()
{
    return Message{QStringLiteral("並無此料號存在,請查驗並更正料號"), QStringLiteral("料號錯誤"), BoxIcon::None,
                   BoxButtons::Ok};
}

} // namespace nalo::counter
