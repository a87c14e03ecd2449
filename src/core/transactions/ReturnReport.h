#pragma once

#include "shared/Dialogs.h"
#include "transactions/EinvoiceReturn.h"

namespace nalo::transactions {

// What the cashier is told once a return has been taken back: the invoice voided whole, or the lines
// given back as counter-rows; for an e-invoice, its message written (or why not, told before) and the
// allowance slip printed or how to print it again. Nothing when nothing was taken back (its own box).
std::optional<Message> returnDoneMessage(const QString &invoice, const MessageReturn &result, bool slipPrinted);

} // namespace nalo::transactions
