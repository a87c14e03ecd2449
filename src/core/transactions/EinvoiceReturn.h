#pragma once

#include "data/Connection.h"
#include "einvoice/MigMessages.h"
#include "einvoice/MigStall.h"
#include "shared/SaleRow.h"
#include "shared/StoreInfo.h"
#include "transactions/SalesReturn.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// The sales return of an e-invoice: the return of the counter, with the message the tax platform
// must receive for it.
namespace nalo::transactions {

struct MessageReturn {
    ReturnResult taken;
    std::optional<einvoice::MigKind> kind; // F0501 or G0401 when an e-invoice gave something back
    QString number;                        // the message's number: the invoice's, or the allowance's
    QStringList problems;                  // why its file was not written (the return is stored all the same)
};

// The sales return of the returns window with the e-invoice's message: takeBackInvoice, and inside its
// transaction the void (a same-day invoice) or the allowance (lines of an earlier day's) when the
// invoice is electronic; after the commit its file is written.
MessageReturn takeBackWithMessage(Connection &store, const QString &invoice, const QList<qint64> &listed,
                                  const StoreInfo &profile, SaleRow &saleRow, const einvoice::StallMessages &where,
                                  const QTime &now = QTime::currentTime());

} // namespace nalo::transactions
