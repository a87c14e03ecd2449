#pragma once

#include "data/Connection.h"
#include "shared/Dialogs.h"

#include <QString>

#include <optional>

// The register of voided invoice numbers (做廢發票): one row per number, counted by the totals panel.
namespace nalo::transactions {

// The warning shown when the number field is left: the format rules of a typed invoice number, on the
// text upper-cased. nullopt when the field is empty or the number passes.
std::optional<Message> checkVoidNumber(const QString &text);

enum class VoidOutcome {
    Empty,      // nothing typed: nothing done
    Registered, // the number is in the register, dated today
    Refused,    // refusal tells why; nothing written
};

struct VoidRegistration {
    VoidOutcome outcome = VoidOutcome::Empty;
    QString number; // the typed text upper-cased
    std::optional<Message> refusal;
};

// Register a voided number: upper-cased, checked by the format rules (the same message as on leaving
// the field) and refused when the register holds it already, since a number registered twice would
// count twice; the check and the row are one transaction. Throws NaloError on a database failure.
VoidRegistration registerVoidInvoice(Connection &connection, const QString &typed);

} // namespace nalo::transactions
