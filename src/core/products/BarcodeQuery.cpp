/*
 * Checks the length of a typed barcode, looks up the old barcode stored for it and builds the
 * boxes for a wrong length and for a match without an old barcode. The lookup keeps "no row" apart
 * from "a row with nothing in it".
 */
#include "products/BarcodeQuery.h"

#include <QSqlQuery>

namespace nalo::products {

bool hasBarcodeLength(const QString &barcode)
{
    // Blanks count here: 13 digits and a trailing blank make 14 and are refused.
    return barcode.size() == 13 || barcode.size() == 8;
}

OldBarcode oldBarcode(Connection &connection, const QString &barcode)
{
    OldBarcode result;
    // 產品條碼 compares without trailing blanks (COLLATE RTRIM).
    connection.forEach(QStringLiteral("SELECT 舊條碼 FROM 新產品編號 WHERE 產品條碼 = ? LIMIT 1"), {barcode},
                       [&](const Connection::Row &row) {
                           result.found = true;
                           const QVariant old = row.value(0);
                           // NULL, empty and blank all leave old unset; any other text is kept
                           // untrimmed.
                           if (!old.isNull() && !old.toString().trimmed().isEmpty())
                               result.old = old.toString();
                       });
    return result;
}

Message wrongBarcodeMessage()
{
    return {QStringLiteral("輸入的條碼編號錯誤!\t\n條碼應該是 13 碼或 8 碼"), QStringLiteral("條碼查詢"), BoxIcon::Stop,
            BoxButtons::Ok};
}

Message noOldBarcodeMessage(const QString &barcode)
{
    return {QStringLiteral("  條碼 %1 沒有登記舊條碼  ").arg(barcode), QStringLiteral("條碼查詢"), BoxIcon::Exclamation,
            BoxButtons::Ok};
}

} // namespace nalo::products
