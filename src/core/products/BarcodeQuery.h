#pragma once

#include "data/Connection.h"
#include "shared/Dialogs.h"

#include <QString>
#include <optional>

// The barcode query: the old barcode that a new one on the box replaces, from 新產品編號.
namespace nalo::products {

// Whether a typed barcode, counted with its blanks, has a length the query takes: 13 or 8.
bool hasBarcodeLength(const QString &barcode);

struct OldBarcode {
    bool found = false;
    std::optional<QString> old; // 舊條碼 of the first match; nullopt when that row has none
};

// 舊條碼 of the first row whose 產品條碼 is the barcode as typed (trailing blanks aside, as everywhere
// part numbers and barcodes are compared). Database failures throw.
OldBarcode oldBarcode(Connection &connection, const QString &barcode);

inline const QString kBarcodeNotFound = QStringLiteral("查無此條碼!");
Message wrongBarcodeMessage(); // "輸入的條碼編號錯誤!", a TAB, then the lengths a barcode has
// A match whose 舊條碼 is empty: nothing to show, and the cashier should know why.
Message noOldBarcodeMessage(const QString &barcode);

} // namespace nalo::products
