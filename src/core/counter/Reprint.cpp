/*
 * Supports reprinting an invoice under another number: the checks of the screen, the questions to
 * the cashier, the test for an empty 重印檔 and the change of number in 銷售主檔. Problems come back as
 * messages for the caller to show; renumberInvoice is the one function here that writes.
 */
#include "counter/Reprint.h"

#include "counter/InvoiceNumber.h"
#include "data/Connection.h"
#include "shared/NaloError.h"

#include <QSqlQuery>

namespace nalo::counter {

namespace {

Message question(const QString &prompt)
{
    return Message{prompt, QStringLiteral("繼續?"), BoxIcon::Question, BoxButtons::YesNo};
}

} // namespace

// The first failed check decides the refusal. Order number and amount are required in deposit mode
// only; a settlement passes without them.
std::optional<Refusal> checkReprint(const CounterScreen &screen)
{
    const bool deposit = screen.mode == OrderMode::Deposit;
    if (std::optional<Refusal> number = checkInvoiceNumberGiven(screen))
        return number;
    if (deposit && screen.orderNumber.isEmpty())
        return refusal(QStringLiteral("  請輸入訂單號碼 "), QStringLiteral("錯誤"), OrderNumber);
    if (screen.payment == Payment::Card && screen.cardNumber.isEmpty())
        return refusal(QStringLiteral("  請輸入信用卡號碼 "), QStringLiteral("錯誤"), CardNumber);
    if (deposit && screen.priceText.isEmpty())
        return refusal(QStringLiteral("          請輸入訂金金額      "), QStringLiteral("資料錯誤"), NoField);
    return std::nullopt;
}

Message reprintWarningQuestion()
{
    return question(QStringLiteral("     重印發票不可更改原發票之任何資料       "));
}

Message reprintGoOnQuestion()
{
    return question(QStringLiteral("     要繼續執行請按確定           "));
}

bool reprintCopyEmpty(Connection &connection)
{
    // An invalid value means that the query returned no row, so one existing line is enough to
    // answer and nothing is counted.
    return !connection.value(QStringLiteral("SELECT 1 FROM 重印檔 LIMIT 1")).isValid();
}

Message nothingToPrintMessage()
{
    return Message{QStringLiteral("  並無資料可供列印 "), QStringLiteral("錯誤"), BoxIcon::Stop, BoxButtons::Ok};
}

Message unknownNumberMessage(const QString &number)
{
    return Message{QStringLiteral("  沒有一筆銷售資料的發票號碼是 %1,發票沒有重印 ").arg(number),
                   QStringLiteral("查無此發票"), BoxIcon::Stop, BoxButtons::Ok};
}

std::optional<Message> renumberInvoice(Connection &connection, const QString &oldNumber, const QString &newNumber)
{
    std::optional<Message> refusal;
    connection.inTransaction([&] {
        // The duplicate test runs in the same transaction as the update. An unchanged number skips
        // it, since the sale's own rows would otherwise count as the duplicate.
        if (newNumber != oldNumber && invoiceNumberUsed(connection, newNumber)) {
            refusal = Message{QStringLiteral("  目前的發票號碼已有一筆銷售資料,重印時請輸入這個號碼 "),
                              QStringLiteral("發票號碼重複"), BoxIcon::Stop, BoxButtons::Ok};
            // Leaves only the lambda, before the update; the refusal set above is returned after
            // the transaction ends.
            return;
        }
        // A number that no sale carries (one typed after a renumbering, say) changes nothing; the
        // cashier is told, as nothing will come out of the printer either.
        if (connection.execute(QStringLiteral("UPDATE 銷售主檔 SET 發票號碼 = ? WHERE 發票號碼 = ?"),
                               {newNumber, oldNumber})
            <= 0)
            refusal = unknownNumberMessage(oldNumber);
    });
    return refusal;
}

} // namespace nalo::counter
