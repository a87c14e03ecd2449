/*
 * Composes the closing box of a return from the outcome, the message kind and whether the slip was
 * printed. The text grows line by line: first what happened to the rows, then the fate of the
 * e-invoice message, then the slip.
 */
#include "transactions/ReturnReport.h"

namespace nalo::transactions {

std::optional<Message> returnDoneMessage(const QString &invoice, const MessageReturn &result, bool slipPrinted)
{
    QStringList lines;
    switch (result.taken.outcome) {
    case ReturnOutcome::NothingToTakeBack: return std::nullopt;
    case ReturnOutcome::Voided:
        lines << QStringLiteral("發票 %1 已整張作廢（%2 筆），不再計入今天的營業額。")
                     .arg(invoice)
                     .arg(result.taken.rows);
        break;
    case ReturnOutcome::Countered:
        lines << QStringLiteral("發票 %1 退回 %2 筆：每筆加一筆負數的沖銷資料，日期是今天。")
                     .arg(invoice)
                     .arg(result.taken.rows);
        break;
    }
    // kind is optional, and an empty one equals neither constant: a plain invoice gets the first
    // line alone.
    if (result.kind == einvoice::MigKind::F0501)
        lines << (result.problems.isEmpty()
                      ? QStringLiteral("電子發票的作廢訊息 F0501 已寫出。")
                      : QStringLiteral("電子發票的作廢訊息 F0501 沒有寫出（原因見前一個訊息）。"));
    if (result.kind == einvoice::MigKind::G0401) {
        lines << (result.problems.isEmpty()
                      ? QStringLiteral("折讓單 %1 的訊息 G0401 已寫出。").arg(result.number)
                      : QStringLiteral("折讓單 %1 的訊息 G0401 沒有寫出（原因見前一個訊息）。").arg(result.number));
        // Only an allowance has a slip, so slipPrinted changes nothing for a void; the allowance
        // number is given for printing it again.
        lines << (slipPrinted
                      ? QStringLiteral("折讓證明單已印出，請顧客簽名後由門市留存。")
                      : QStringLiteral("折讓證明單沒有印出，以 naloctl einvoice slip %1 再印。").arg(result.number));
    }
    return Message{lines.join(u'\n'), QStringLiteral("銷貨退回完成"), BoxIcon::Information, BoxButtons::Ok};
}

} // namespace nalo::transactions
