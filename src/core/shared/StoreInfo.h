#pragma once

#include <QString>

namespace nalo {

// The store's profile: the one row of 門市資料表 (店長 is not part of it).
struct StoreInfo {
    QString 店別;          // store name
    QString 門市電話;      // telephone
    QString 門市傳真;      // fax
    QString 門市地址;      // address
    QString 地區等級;      // store code
    double 零用金餘額 = 0; // petty-cash float
    QString 攤位代號;      // stall code, one character
    QString 統一編號;      // the store's own tax number
};

} // namespace nalo
