#pragma once

#include "data/Connection.h"
#include "shared/Dialogs.h"
#include "shared/SaleRow.h"
#include "shared/StoreInfo.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QString>

#include <functional>
#include <optional>

// The sales return: an invoice of today is voided in place, one of an earlier day is reversed by
// counter-rows dated today.
namespace nalo::transactions {

// The lines of the invoice being taken back, as the return window lists them. Every listing leaves out
// the voided rows ("Y"); the rowid of each listed row is the last column (hidden by the grid), so the
// return knows which rows the cashier took. Each listing reads every row at once and throws
// NaloError(err::Database) when it cannot.
class ReturnListing : public QSqlQueryModel {
    Q_OBJECT
public:
    ReturnListing(QObject *parent, const QSqlDatabase &db);

    // Every column of the invoice's rows (the listing at load, of the still empty field).
    void listAll(const QString &invoice);
    // 料號, 商品名稱, 價格, 數量, 小計, 訂單號碼, 交易類別, 交易日期: the lookup.
    void listForReturn(const QString &invoice);
    // 料號, 商品名稱, 價格, 數量, 小計, 交易日期: what is left after a confirmation.
    void listAfterReturn(const QString &invoice);

    int rowidColumn() const { return columnCount() - 1; }
    // The rowids of the listed rows from row to the last (all of them from row 0).
    QList<qint64> rowidsFrom(int row) const;

private:
    void list(const QString &columns, const QString &invoice);

    QSqlDatabase m_db;
};

// Whether the invoice was issued before today, judged by its first live row (沖銷欄 "N"); a counter-row
// is dated the day of its return and never decides it. nullopt when the invoice has no live row.
std::optional<bool> issuedBeforeToday(Connection &connection, const QString &invoice);

// "     確定要退貨並作廢發票？        "
Message returnQuestion();

enum class ReturnOutcome {
    Voided,           // a same-day invoice: every live row now has 沖銷欄 "Y"
    Countered,        // an earlier day's invoice: one counter-row added per line taken back
    NothingToTakeBack // no live row, or every chosen line already has its counter-row: nothing written
};

struct ReturnResult {
    ReturnOutcome outcome = ReturnOutcome::NothingToTakeBack;
    int rows = 0; // rows voided or counter-rows added
};

// Take the invoice back, in one transaction: all its rows change, or none. The invoice's own live rows
// decide the day. Of an earlier day, the lines taken back are the listed ones (listed: their rowids,
// from the line the grid stands on to the last) that are live rows of the invoice and have no
// counter-row yet; each gets a counter-row dated today with the price negated and the line's own kind,
// payment, card and tax number, written through saleRow, with the store's stall code. Counter-rows are
// never countered themselves. Throws NaloError on a database failure (nothing is then written).
// withinTransaction, when given, runs last inside the return's transaction when something was taken
// back, with the outcome and the rowids of the lines taken back (of an earlier day; empty for a void):
// what belongs to the return (the e-invoice's void or allowance) commits with it or not at all.
using TakenBack = std::function<void(ReturnOutcome outcome, const QList<qint64> &takenRowids)>;
ReturnResult takeBackInvoice(Connection &connection, const QString &invoice, const QList<qint64> &listed,
                             const StoreInfo &store, SaleRow &saleRow, const TakenBack &withinTransaction = {});

// Told when a confirmation finds nothing to take back.
Message nothingToTakeBackMessage();

} // namespace nalo::transactions
