/*
 * Turns the sales screen's invoice kind and payment into stored code letters; a kind without a
 * code of its own, such as CashRegister, falls through to "E".
 */
#include "counter/CounterTypes.h"

#include "einvoice/EinvoiceRules.h"

namespace nalo::counter {

QString invoiceKindCode(InvoiceKind kind)
{
    switch (kind) {
    case InvoiceKind::TwoPart: return QStringLiteral("H");
    case InvoiceKind::ThreePart: return QStringLiteral("T");
    case InvoiceKind::Electronic: return einvoice::kKindCode;
    case InvoiceKind::CashRegister: break;
    }
    return QStringLiteral("E");
}

QString paymentCode(Payment payment)
{
    return payment == Payment::Card ? QStringLiteral("C") : QStringLiteral("M");
}

} // namespace nalo::counter
