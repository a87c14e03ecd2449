/*
 * Checks a typed invoice number and records it in the 做廢發票 table with today's date. Registering
 * runs the field's check again, so a badly formed number is refused before the database is asked
 * anything.
 */
#include "transactions/VoidRegister.h"

#include "counter/InvoiceNumber.h"
#include "shared/Today.h"

namespace nalo::transactions {

std::optional<Message> checkVoidNumber(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return counter::checkInvoiceFormat(text.toUpper(), counter::kTypedNumberLengthMessage);
}

VoidRegistration registerVoidInvoice(Connection &connection, const QString &typed)
{
    VoidRegistration result{VoidOutcome::Empty, typed.toUpper(), std::nullopt};
    if (result.number.isEmpty())
        return result;
    if ((result.refusal = checkVoidNumber(result.number))) {
        result.outcome = VoidOutcome::Refused;
        return result;
    }
    // The bare return inside leaves only the lambda: a duplicate ends the transaction without a
    // write. result is captured by reference, so the outcome set in there is what the caller gets.
    connection.inTransaction([&] {
        if (connection.value(QStringLiteral("SELECT 1 FROM 做廢發票 WHERE 發票號碼 = ? LIMIT 1"), {result.number})
                .isValid()) {
            result.outcome = VoidOutcome::Refused;
            result.refusal = Message{QStringLiteral("  這個發票號碼已經登錄為作廢發票,不必再登錄 "),
                                     QStringLiteral("發票號碼重複"), BoxIcon::Stop, BoxButtons::Ok};
            return;
        }
        connection.execute(QStringLiteral("INSERT INTO 做廢發票 (發票號碼, 日期) VALUES (?, ?)"),
                           {result.number, today::shortText()});
        result.outcome = VoidOutcome::Registered;
    });
    return result;
}

} // namespace nalo::transactions
