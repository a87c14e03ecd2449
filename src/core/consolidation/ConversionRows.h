#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace nalo::consolidation {

// Where the conversion of a day reads its rows: 總合銷售檔 of nalomerge.mdb (the day's load), or the
// head office's sales history. Both give the same rows in the same order, so the files are the same.
class ConversionRows {
public:
    // The live rows (沖銷欄 N) of one invoice of the day, summed. The texts as stored, padding and all.
    struct Invoice {
        QString kind;     // 發票種類
        QString number;   // 發票號碼
        QString order;    // 訂單號碼 (only when grouped by it)
        double price = 0; // sum(數量*價格)
        QString date;     // 交易日期, yyyy/MM/dd
        QString stall;    // 攤位代號
        qint64 rows = 0;
    };
    // A row of an invoice that is not written off (沖銷欄 <> 'Y').
    struct Item {
        QString part; // 料號 as stored
        double price = 0;
        double quantity = 0;
    };

    virtual ~ConversionRows() = default;

    // The live rows of the day, as the progress counts them for one pass.
    virtual qint64 rowsOfDay(const QDate &day) = 0;
    // The day's invoices grouped by date, stall, kind and number, in that order (texts by their bytes).
    virtual void forEachInvoice(const QDate &day, const std::function<void(const Invoice &)> &invoice) = 0;
    // The same, grouped by the order number as well.
    virtual void forEachOrderInvoice(const QDate &day, const std::function<void(const Invoice &)> &invoice) = 0;
    // The rows of one invoice of the day, in the order the store files held them.
    virtual QList<Item> items(const QString &number, const QDate &day) = 0;
};

} // namespace nalo::consolidation
