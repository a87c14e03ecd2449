/*
 * Lists an invoice's rows for the returns window and takes them back. The listing supplies rowids,
 * and takeBackInvoice decides inside one transaction what they still allow: an invoice dated today
 * is voided whole, one of another day gets a negative counter-row for each line returned. In 沖銷欄 a
 * live row carries N, a voided one Y and a counter-row C. A returned line keeps its N, so what is
 * left to return is found by counting live rows against counter-rows.
 */
#include "transactions/SalesReturn.h"

#include "counter/Checkout.h"
#include "counter/SaleLines.h"
#include "shared/Amounts.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"
#include "shared/Today.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace nalo::transactions {

namespace {

// One row of the invoice as the return reads it.
struct InvoiceRow {
    qint64 rowid = 0;
    QString 料號;
    QString 商品名稱;
    double 價格 = 0;
    double 數量 = 0;
    QString 訂單號碼;
    QString 發票種類;
    QString 交易類別;
    QString 信用卡號;
    QString 統一編號;
    QString 沖銷欄;
};

// A line and its counter-row share this key: the counter-row copies the line with its price negated.
QString lineKey(const InvoiceRow &row)
{
    // A line sold at 250 has a counter-row at -250; turning the sign back gives both the key price
    // 250. The quantity is positive in both and needs no change.
    const double price = row.沖銷欄 == QStringLiteral("C") ? -row.價格 : row.價格;
    // The separator keeps neighbouring fields apart: "A1" with "2" must not give the same key as
    // "A" with "12".
    return QStringList{row.料號, row.商品名稱, plainNumber(price), plainNumber(row.數量), row.訂單號碼, row.交易類別}
        .join(QChar(0x1f));
}

QList<InvoiceRow> liveAndCounterRows(Connection &connection, const QString &invoice)
{
    QList<InvoiceRow> rows;
    connection.forEach(
        QStringLiteral("SELECT rowid, 料號, 商品名稱, 價格, 數量, 訂單號碼, 發票種類, 交易類別, 信用卡號, "
                       "統一編號, 沖銷欄 FROM 銷售主檔 WHERE 發票號碼 = ? AND 沖銷欄 IN ('N', 'C') "
                       "ORDER BY rowid"),
        {invoice}, [&](const Connection::Row &q) {
            rows << InvoiceRow{q.value(0).toLongLong(),  q.value(1).toString(),    q.value(2).toString(),
                               storedNumber(q.value(3)), storedNumber(q.value(4)), q.value(5).toString(),
                               q.value(6).toString(),    q.value(7).toString(),    q.value(8).toString(),
                               q.value(9).toString(),    q.value(10).toString()};
        });
    return rows;
}

// The live rows among listed that are still to be taken back: per kind of line, as many as the invoice
// has of it less the counter-rows it already has.
QList<InvoiceRow> linesToTakeBack(const QList<InvoiceRow> &rows, const QList<qint64> &listed)
{
    // Three equal live lines with one counter-row leave 2 open. If all three are listed, the first
    // two are taken and the third is passed over.
    QHash<QString, int> open;
    QHash<qint64, const InvoiceRow *> live;
    for (const InvoiceRow &row : rows) {
        if (row.沖銷欄 == QStringLiteral("N")) {
            ++open[lineKey(row)];
            // The pointers lead into rows, which must stay unchanged while live is in use.
            live.insert(row.rowid, &row);
        } else {
            --open[lineKey(row)];
        }
    }
    QList<InvoiceRow> taken;
    for (const qint64 rowid : listed) {
        const InvoiceRow *row = live.take(rowid); // take: a rowid listed twice counts once
        if (!row)
            continue; // a counter-row, or a row no longer live
        // A reference, so the decrement below counts against the next listed line of the same
        // kind.
        int &left = open[lineKey(*row)];
        if (left <= 0)
            continue;
        --left;
        taken << *row;
    }
    return taken;
}

} // namespace

ReturnListing::ReturnListing(QObject *parent, const QSqlDatabase &db) : QSqlQueryModel(parent), m_db(db) {}

// columns becomes part of the SQL text, as a placeholder can stand only for a value; the invoice
// number is bound. rowid is selected last, after the visible columns, because * does not include
// it. Counter-rows are listed too, since only Y is left out.
void ReturnListing::list(const QString &columns, const QString &invoice)
{
    QSqlQuery query(m_db);
    const QString sql =
        QStringLiteral("SELECT %1, rowid FROM 銷售主檔 WHERE 發票號碼 = ? AND 沖銷欄 <> 'Y' ORDER BY rowid")
            .arg(columns);
    if (!query.prepare(sql))
        throw NaloError(err::Database, sql + QStringLiteral(": ") + query.lastError().text());
    query.addBindValue(invoice);
    if (!query.exec())
        throw NaloError(err::Database, sql + QStringLiteral(": ") + query.lastError().text());
    setQuery(std::move(query));
    // Every row now, so no read stays open on the window's connection.
    while (canFetchMore())
        fetchMore();
    // Fetching more rows can fail after exec() has succeeded, so the error is checked again once
    // all are in.
    if (lastError().isValid())
        throw NaloError(err::Database, sql + QStringLiteral(": ") + lastError().text());
}

void ReturnListing::listAll(const QString &invoice)
{
    list(QStringLiteral("*"), invoice);
}

void ReturnListing::listForReturn(const QString &invoice)
{
    list(QStringLiteral("料號, 商品名稱, 價格, 數量, 價格*數量 AS 小計, 訂單號碼, 交易類別, 交易日期"), invoice);
}

void ReturnListing::listAfterReturn(const QString &invoice)
{
    list(QStringLiteral("料號, 商品名稱, 價格, 數量, 價格*數量 AS 小計, 交易日期"), invoice);
}

// The rowids from the given row to the last: a negative row starts at the first, and one past the
// end gives an empty list.
QList<qint64> ReturnListing::rowidsFrom(int row) const
{
    QList<qint64> rowids;
    for (int r = std::max(row, 0); r < rowCount(); ++r)
        rowids << data(index(r, rowidColumn())).toLongLong();
    return rowids;
}

// The oldest live row's date speaks for the whole invoice. Counter-rows are not asked, because
// they carry the day of the return and not of the sale. With no live row there is no answer, and
// takeBackInvoice then changes nothing.
std::optional<bool> issuedBeforeToday(Connection &connection, const QString &invoice)
{
    const QVariant day = connection.value(
        QStringLiteral("SELECT 交易日期 FROM 銷售主檔 WHERE 發票號碼 = ? AND 沖銷欄 = 'N' ORDER BY rowid LIMIT 1"),
        {invoice});
    if (!day.isValid())
        return std::nullopt;
    // Both sides are yyyy/MM/dd text, so the column must be written in exactly that form for a
    // same-day invoice to be recognised.
    return day.toString() != today::shortText();
}

Message returnQuestion()
{
    return Message{QStringLiteral("     確定要退貨並作廢發票？        "), QStringLiteral("退貨確認?"),
                   BoxIcon::Question, BoxButtons::YesNo};
}

Message nothingToTakeBackMessage()
{
    return Message{QStringLiteral("  這張發票沒有可以退回的品項:已經退回的品項不能再退一次,資料沒有更改 "),
                   QStringLiteral("沒有可退回的品項"), BoxIcon::Stop, BoxButtons::Ok};
}

// The day and the open lines are read in the same transaction that writes, so a listing that has
// gone stale cannot return a line twice. listed matters only for an invoice of another day; a
// same-day one is voided whole whatever was listed. When nothing can be taken back, result keeps
// its initial values and withinTransaction is not called.
ReturnResult takeBackInvoice(Connection &connection, const QString &invoice, const QList<qint64> &listed,
                             const StoreInfo &store, SaleRow &saleRow, const TakenBack &withinTransaction)
{
    ReturnResult result;
    connection.inTransaction([&] {
        const std::optional<bool> earlierDay = issuedBeforeToday(connection, invoice);
        if (!earlierDay)
            return;
        if (!*earlierDay) {
            // Counter-rows stay as they are: only the invoice's own live rows are voided.
            result.rows = connection.execute(
                QStringLiteral("UPDATE 銷售主檔 SET 沖銷欄 = 'Y' WHERE 發票號碼 = ? AND 沖銷欄 = 'N'"), {invoice});
            result.outcome = ReturnOutcome::Voided;
            // The callback is optional; it gets no rowids here because the void covers the entire
            // invoice.
            if (withinTransaction && result.rows > 0)
                withinTransaction(result.outcome, {});
            return;
        }
        const QList<InvoiceRow> taken = linesToTakeBack(liveAndCounterRows(connection, invoice), listed);
        if (taken.isEmpty())
            return;
        const QString day = today::shortText();
        for (const InvoiceRow &line : taken) {
            // saleRow is the caller's record and still holds the last returned line afterwards.
            // Each field set here must be set for every line, or a value from the line before
            // would be stored with it.
            saleRow.交易日期 = day;
            saleRow.料號 = line.料號;
            saleRow.商品名稱 = line.商品名稱;
            // Throws an Overflow error for a quantity beyond 16 bits, which ends the return from
            // inside the transaction.
            saleRow.數量 = toInt16(line.數量);
            saleRow.訂單號碼 = line.訂單號碼;
            saleRow.交易類別 = line.交易類別;
            // Only the price changes sign: 2 at 250 is countered by 2 at -250, so the two amounts
            // add up to 0. lineKey relies on this.
            saleRow.價格 = -line.價格;
            saleRow.發票號碼 = invoice;
            saleRow.訂金 = line.訂單號碼.isEmpty() ? QStringLiteral("N") : QStringLiteral("Y");
            // The returned line's own invoice kind, card and tax number, never another customer's.
            saleRow.發票種類 = line.發票種類;
            saleRow.信用卡號 = line.信用卡號;
            saleRow.統一編號 = line.統一編號;
            counter::insertSale(connection, saleRow, QStringLiteral("C"), 0, QStringLiteral("N"), store.攤位代號);
        }
        result.rows = int(taken.size());
        result.outcome = ReturnOutcome::Countered;
        if (withinTransaction) {
            // These are the rowids of the original lines, not of the counter-rows just inserted.
            QList<qint64> rowids;
            for (const InvoiceRow &line : taken)
                rowids << line.rowid;
            withinTransaction(result.outcome, rowids);
        }
    });
    return result;
}

} // namespace nalo::transactions
