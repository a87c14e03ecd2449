/*
 * Joins a sales return to its e-invoice record: the callback handed to takeBackInvoice records the
 * void or allowance beside the row changes, and notes kind and number in the result. The message
 * file is written from that record afterwards.
 */
#include "transactions/EinvoiceReturn.h"

#include "data/Schema.h"
#include "einvoice/IssuedInvoice.h"
#include "shared/Today.h"

namespace nalo::transactions {

MessageReturn takeBackWithMessage(Connection &store, const QString &invoice, const QList<qint64> &listed,
                                  const StoreInfo &profile, SaleRow &saleRow, const einvoice::StallMessages &where,
                                  const QTime &now)
{
    MessageReturn result;
    const QTime time(now.hour(), now.minute(), now.second());
    result.taken = takeBackInvoice(
        store, invoice, listed, profile, saleRow, [&](ReturnOutcome outcome, const QList<qint64> &takenRowids) {
            // Leaving here keeps result.kind empty, so a plain invoice is returned without any
            // message.
            if (!schema::hasEinvoiceTables(store) || !einvoice::readIssuedInvoice(store, invoice))
                return;
            if (outcome == ReturnOutcome::Voided) {
                einvoice::recordVoid(store, invoice, today::date(), time);
                result.kind = einvoice::MigKind::F0501;
                result.number = invoice;
            } else {
                // An allowance gets a number of its own, while a void goes under the invoice's
                // number.
                result.number = einvoice::recordAllowance(store, profile, invoice, takenRowids, today::date(), time);
                result.kind = einvoice::MigKind::G0401;
            }
        });
    // Comes after takeBackInvoice has returned, so a file that cannot be written is reported in
    // problems and does not undo the return.
    if (result.kind)
        result.problems = einvoice::writeRecordedMessage(store, profile, *result.kind, result.number, where);
    return result;
}

} // namespace nalo::transactions
