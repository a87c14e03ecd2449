#pragma once

#include <QString>
#include <QtGlobal>

namespace nalo {

// The values of one 銷售主檔 row being written. Never cleared between writers: a field one writer
// leaves alone keeps what another put there.
struct SaleRow {
    QString 料號;
    QString 商品名稱;
    double 價格 = 0;
    qint16 數量 = 0;
    QString 訂單號碼;
    QString 發票號碼;
    QString 發票種類;
    QString 交易類別;
    QString 訂金;
    QString 信用卡號;
    QString 統一編號;
    QString 交易日期;
};

} // namespace nalo
