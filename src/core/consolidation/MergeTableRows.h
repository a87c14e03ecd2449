/*
 * Implements ConversionRows on a borrowed connection, which must outlive the object. It keeps no
 * other state, so each call runs its query afresh and sees the table as it is at that moment.
 */
#pragma once

#include "consolidation/ConversionRows.h"
#include "data/Connection.h"

namespace nalo::consolidation {

// The conversion's rows from 總合銷售檔, on a connection to nalomerge.mdb.
class MergeTableRows : public ConversionRows {
public:
    explicit MergeTableRows(Connection &merge) : m_merge(merge) {}

    qint64 rowsOfDay(const QDate &day) override;
    void forEachInvoice(const QDate &day, const std::function<void(const Invoice &)> &invoice) override;
    void forEachOrderInvoice(const QDate &day, const std::function<void(const Invoice &)> &invoice) override;
    QList<Item> items(const QString &number, const QDate &day) override;

private:
    Connection &m_merge;
};

} // namespace nalo::consolidation
