#pragma once

#include "consolidation/ConversionRows.h"
#include "history/PgConnection.h"

#include <QHash>

namespace nalo::history {

// The conversion's rows of a day from the sales history: the same rows, grouped and ordered as
// 總合銷售檔 gives them (texts by their bytes; an invoice's rows in store-file order: file name,
// then line). The rows of every invoice of a day are read at once, on the first invoice asked for.
class HistoryRows : public consolidation::ConversionRows {
public:
    explicit HistoryRows(PgConnection &db) : m_db(db) {}

    qint64 rowsOfDay(const QDate &day) override;
    void forEachInvoice(const QDate &day, const std::function<void(const Invoice &)> &invoice) override;
    void forEachOrderInvoice(const QDate &day, const std::function<void(const Invoice &)> &invoice) override;
    QList<Item> items(const QString &number, const QDate &day) override;

private:
    PgConnection &m_db;
    QDate m_itemsDay;
    QHash<QString, QList<Item>> m_items;
};

} // namespace nalo::history
