#pragma once

#include "data/Connection.h"
#include "shared/Dialogs.h"

#include <QString>
#include <optional>

namespace nalo::counter {

struct Part {
    QString name;    // 商品名稱
    double cost = 0; // 商品成本
};

// findPart: the 料號主檔 row of a part number as typed (the stored number may carry trailing blanks).
// nullopt when no row matches. Database failures throw.
std::optional<Part> findPart(Connection &connection, const QString &partNumber);

// "並無此料號存在,請查驗並更正料號", shown when findPart finds nothing.
Message partMissingMessage();

// "         料號錯誤,請先修正料號         " and the lengths a part number has, for a number of another
// length (the sales screen's part field, the label window).
Message wrongPartNumberMessage();

} // namespace nalo::counter
