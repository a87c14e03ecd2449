#pragma once

#include "counter/Checkout.h"
#include "counter/InvoicePrint.h"
#include "einvoice/MigStall.h"
#include "shared/NaloError.h"

#include <QStringList>

#include <functional>
#include <optional>

// The checkout after its checks and its question, as one sequence: the sale stored, its e-invoice
// message written, its invoice or proof printed. The sales screen calls it once per checkout.
namespace nalo::counter {

// What the printout reads: the sale on the screen, the store and the deposit of the order settled.
PrintInput printInput(const CounterScreen &screen, const StoreInfo &store, qint32 orderDeposit);

// Where a stored sale goes out. Each is asked only when the sale needs it and may throw NaloError; an
// empty one is passed over. The proof is drawn outside core.
struct SaleOutputs {
    std::function<einvoice::StallMessages()> messageFolders;
    std::function<QString()> invoicePrinter; // the target of LPT1
    std::function<void(const QString &einvoiceNumber)> printProof;

    // The folders and printer of the working folder's nalosale.ini, read when asked.
    static SaleOutputs configured(std::function<void(const QString &einvoiceNumber)> printProof);
};

struct CheckoutRun {
    CheckoutResult sale;                   // the rest is done only when sale.outcome is Stored
    QStringList messageProblems;           // the e-invoice's F0401 was not written: why (the outbox writes it later)
    std::optional<NaloError> printFailure; // the printout failed; the sale and its number stay
    int formsPrinted = 0;                  // the invoice forms the printout used
    qint32 orderDeposit = 0;               // the order's deposit: the one settled now, else the one given
};

// Store the sale (storeSale), write the F0401 recorded with an e-invoice, then print the cash-register
// invoice or the e-invoice's proof; a hand-written invoice is not printed. orderDeposit: the deposit of the
// order settled last, which a printout of another sale still reads. Throws NaloError only when the sale
// could not be stored (nothing is then written).
CheckoutRun runCheckout(Connection &connection, const CounterScreen &screen, const StoreInfo &store, SaleRow &saleRow,
                        qint32 orderDeposit, const SaleOutputs &outputs);

} // namespace nalo::counter
