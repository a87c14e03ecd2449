#pragma once

#include "data/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace nalo::einvoice {

// One line of an electronic invoice: a row of 銷售主檔 that carries its number (a later day's
// counter-row of a return is not one of them).
struct InvoiceItem {
    QString 料號;
    QString 商品名稱;
    double 價格 = 0; // tax-inclusive unit price
    int 數量 = 0;
    double amount() const { return 價格 * 數量; }
};

// An electronic invoice as it was issued: its row of 電子發票 and its lines of 銷售主檔.
struct IssuedInvoice {
    QString number;         // "AB12345678"
    QString period;         // "11512"
    QString randomCode;     // four digits
    QDate date;             // 開立日期 (the sale's 交易日期)
    QTime time;             // 開立時間, to the second
    QString sellerBan;      // the store's 統一編號 when it was issued
    QString sellerName;     // the store's name (店別) when it was issued
    QString buyerBan;       // empty for a consumer
    QString carrierType;    // empty, kMobileCarrier or kCitizenCarrier
    QString carrierId;      // the carrier barcode as scanned, empty without a carrier
    QString donationCode;   // 愛心碼, empty when not donated
    bool printed = true;    // PrintMark: a proof was printed (false: on a carrier or donated)
    qint64 salesAmount = 0; // untaxed
    qint64 taxAmount = 0;
    qint64 totalAmount = 0; // tax-inclusive, the sum of the lines
    // A settlement of an order whose deposits were invoiced before: the order, the goods (the sum of
    // the lines) and the deposits deducted, so totalAmount is goodsAmount - depositDeducted.
    QString orderNumber;
    qint64 goodsAmount = 0;
    qint64 depositDeducted = 0;
    int copies = 0;           // copies marked 補印 printed since
    bool voided = false;      // every line voided by a same-day return (沖銷欄 "Y")
    QList<InvoiceItem> items; // in the order they were sold

    // The lines the invoice bills, as its proof's QR codes and its F0401 list them. Amounts may not be
    // negative there, so a settlement that deducts deposits bills one line for what is still owed,
    // named after the order, its goods and the deposits deducted; otherwise the lines sold.
    QList<InvoiceItem> billedItems() const;
    bool businessBuyer() const { return !buyerBan.isEmpty(); }
    bool donated() const { return !donationCode.isEmpty(); }
};

// The invoice with this number, or nullopt when none was issued. Throws NaloError(err::Database).
std::optional<IssuedInvoice> readIssuedInvoice(Connection &connection, const QString &number);

// The numbers issued from one day to another (yyyy/MM/dd texts, both included), in number order.
QStringList issuedNumbers(Connection &connection, const QString &fromDay, const QString &toDay);

// The number of the invoice issued last (the reprint's), or nullopt when none was.
std::optional<QString> lastIssuedNumber(Connection &connection);

// E-invoices issued on a day (yyyy/MM/dd) and not voided whole.
int issuedOn(Connection &connection, const QString &day);

} // namespace nalo::einvoice
