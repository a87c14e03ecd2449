#pragma once

#include "data/Connection.h"
#include "shared/StoreInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The cash-register invoice printout on the LPT1 channel.
namespace nalo::counter {

// What the printout reads off the sales screen and the shared records.
struct PrintInput {
    StoreInfo store;
    QString taxNumber;       // the buyer's (Text1(2))
    QString cardNumber;      // Text1(3), as typed; printed masked; not empty means a card payment
    QString orderNumber;     // Text1(1)
    QString depositText;     // Text1(6), the deposit amount of a deposit invoice
    bool deposit = false;    // "訂金" ticked
    bool settlement = false; // "沖應收" ticked
    qint32 orderDeposit = 0; // OrderDeposit
    QString dateText;        // today's short date
};

// One line of 重印檔 as the printout reads it.
struct PrintLine {
    QString 料號;
    double 數量 = 0;
    double 價格 = 0;
    double 小計 = 0;
};

// The invoice as bytes (Big5, CR LF, form feeds, the closing ESC "p" FF): lines in the order of
// 重印檔, total T the sum of their 小計. formsPrinted receives the number of page headings (forms).
QByteArray invoiceBytes(const PrintInput &input, const QList<PrintLine> &lines, int &formsPrinted);

// The lines of 重印檔 in table order, read as the running total and checkout read the sale's lines.
QList<PrintLine> reprintCopy(Connection &connection);

// printInvoice: read 重印檔 (unless a deposit invoice) and print the invoice on the device path that LPT1
// maps to. Returns FormsPrinted. Throws NaloError when the device or the database fails; the channel
// is closed either way.
int printInvoice(Connection &connection, const PrintInput &input, const QString &lpt1Path);

} // namespace nalo::counter
