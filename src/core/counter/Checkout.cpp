#include "counter/Checkout.h"

#include "counter/FieldRules.h"
#include "counter/InvoiceNumber.h"
#include "counter/SaleLines.h"
#include "data/Connection.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/Issue.h"
#include "einvoice/MigStall.h"
#include "einvoice/NumberRanges.h"
#include "platform/DeviceMap.h"
#include "shared/Amounts.h"
#include "shared/Big5.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"
#include "shared/Today.h"
#include "utilities/Calculator.h"

#include <QSqlQuery>

#include <cmath>

namespace nalo::counter {

void insertSale(Connection &connection, const SaleRow &row, const QString &writeOff, double orderTotal,
                const QString &settles, const QString &stall)
{
    // A text left unset is stored as an empty text, never as NULL: the export, the day's queries and the
    // merge compare these columns with texts.
    const auto text = [](const QString &value) { return value.isNull() ? QStringLiteral("") : value; };
    connection.execute(
        QStringLiteral("INSERT INTO 銷售主檔 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {text(row.料號), text(row.商品名稱), row.價格, row.數量, text(row.訂單號碼), text(row.發票號碼),
         text(row.發票種類), text(row.交易類別), text(row.訂金), text(row.信用卡號), text(row.統一編號),
         text(row.交易日期), QStringLiteral("N"), text(writeOff), orderTotal, text(settles), text(stall)});
}

Refusal refusal(const QString &prompt, const QString &title, int focus)
{
    return Refusal{Message{prompt, title, BoxIcon::Stop, BoxButtons::Ok}, focus};
}

std::optional<Refusal> checkInvoiceNumberGiven(const CounterScreen &screen)
{
    if (screen.prefix.isEmpty() || screen.serial.isEmpty())
        return refusal(QStringLiteral("     發票號碼沒輸入   "), QStringLiteral("資料不齊全"), InvoicePrefix);
    if (screen.prefix.size() != 2 || screen.serial.size() != 8)
        return refusal(QStringLiteral("  發票號碼錯誤,號碼長度應該是兩碼英文加八碼數字 "),
                       QStringLiteral("發票號碼錯誤"), InvoiceSerial);
    return std::nullopt;
}

std::optional<Refusal> checkCheckout(const CounterScreen &screen)
{
    const bool orderMode = screen.mode != OrderMode::None;
    // What is stored must hold no control character, however it reached the field.
    for (const auto &[field, text] :
         {std::pair{OrderNumber, &screen.orderNumber}, std::pair{TaxNumber, &screen.taxNumber},
          std::pair{CardNumber, &screen.cardNumber}, std::pair{Price, &screen.priceText},
          std::pair{Carrier, &screen.carrier}, std::pair{Donation, &screen.donation}})
        if (big5::hasControlCharacter(*text)) {
            const Message box = controlCharacterRefusal();
            return refusal(box.prompt, box.title, field);
        }
    if (screen.kind == InvoiceKind::Electronic) {
        if (const std::optional<einvoice::BuyerProblem> buyer =
                einvoice::buyerProblem({screen.taxNumber, screen.carrier, screen.donation})) {
            const int focus = buyer->field == einvoice::BuyerField::Ban       ? TaxNumber
                              : buyer->field == einvoice::BuyerField::Carrier ? Carrier
                                                                              : Donation;
            return refusal(buyer->text, QStringLiteral("資料錯誤"), focus);
        }
    } else if (std::optional<Refusal> number = checkInvoiceNumberGiven(screen)) {
        return number;
    }
    if (orderMode && screen.orderNumber.isEmpty())
        return refusal(QStringLiteral("  請輸入訂購單號碼 "), QStringLiteral("錯誤"), OrderNumber);
    if (screen.payment == Payment::Card && screen.cardNumber.isEmpty())
        return refusal(QStringLiteral("  請輸入信用卡號碼 "), QStringLiteral("錯誤"), CardNumber);
    if (screen.kind == InvoiceKind::ThreePart && screen.taxNumber.isEmpty())
        return refusal(QStringLiteral("     請輸入統一編號     "), QStringLiteral("錯誤"), TaxNumber);
    if (screen.mode == OrderMode::Deposit && (screen.priceText.isEmpty() || screen.totalText.isEmpty()))
        return refusal(QStringLiteral("  請輸入訂金或訂購單總售價 "), QStringLiteral("資料錯誤"), NoField);
    if (screen.mode == OrderMode::Settlement && screen.totalText.isEmpty())
        return refusal(QStringLiteral("          請輸入客人取貨產品之編號才能銷帳          "),
                       QStringLiteral("資料錯誤"), NoField);
    if (orderMode && numericValue(screen.priceText) > numericValue(screen.totalText))
        return refusal(QStringLiteral("          金額錯誤,訂單總金額不可低於訂金         "), QStringLiteral("資料錯誤"),
                       NoField);
    return std::nullopt;
}

Message checkoutQuestion()
{
    return Message{QStringLiteral("   要繼續執行,請按確定           "), QStringLiteral("繼續?"), BoxIcon::Question,
                   BoxButtons::YesNo};
}

Message noNumberLeftMessage(const QString &period)
{
    return Message{einvoice::noNumberLeftText(period), QStringLiteral("電子發票號碼用完"), BoxIcon::Stop,
                   BoxButtons::Ok};
}

Message zeroAmountMessage()
{
    return Message{QStringLiteral("  這筆銷售的金額是 0:電子發票不能開立金額為 0 的發票,請更正售價或數量 "),
                   QStringLiteral("資料錯誤"), BoxIcon::Stop, BoxButtons::Ok};
}

std::optional<Message> einvoiceAmountProblem(const QList<SaleLine> &lines, double owed, qint64 deducted)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].數量 == 0)
            return Message{
                QStringLiteral("  第 %1 筆(料號 %2)的數量是 0:電子發票的每一筆數量都要大於 0。請按「表單修改」"
                               "更正這一筆,或移除它 ")
                    .arg(i + 1)
                    .arg(lines[i].料號),
                QStringLiteral("資料錯誤"), BoxIcon::Stop, BoxButtons::Ok};
    if (owed > 0)
        return std::nullopt;
    if (deducted > 0)
        return Message{QStringLiteral("  這張訂單的訂金已開立發票 %1 元,取貨的商品沒有超過它:沒有金額可以開立電子發票 ")
                           .arg(deducted),
                       QStringLiteral("資料錯誤"), BoxIcon::Stop, BoxButtons::Ok};
    return zeroAmountMessage();
}

Message einvoiceNotReadyMessage(const QString &why)
{
    return Message{QStringLiteral("  現在不能開立電子發票:") + why + u' ', QStringLiteral("電子發票"), BoxIcon::Stop,
                   BoxButtons::Ok};
}

std::optional<Message> fewNumbersLeftMessage(Connection &store, const QDate &today)
{
    const qint64 left = einvoice::numbersLeft(store, einvoice::periodOf(today));
    if (left >= einvoice::fewLeftMark(store, today))
        return std::nullopt;
    return Message{QStringLiteral("  本期電子發票號碼只剩 %1 號,請向總公司申請新的號碼 ").arg(left),
                   QStringLiteral("電子發票號碼"), BoxIcon::Exclamation, BoxButtons::Ok};
}

Message einvoiceCopyQuestion(const QString &number)
{
    return Message{QStringLiteral("  補印電子發票 %1 的證明聯(印有「補印」)? ").arg(einvoice::hyphenated(number)),
                   QStringLiteral("補印"), BoxIcon::Question, BoxButtons::YesNo};
}

std::optional<Message> einvoiceReprintQuestion(einvoice::ProofPrint what, const QString &number)
{
    switch (what) {
    case einvoice::ProofPrint::Original:
        return Message{
            QStringLiteral("  電子發票 %1 的證明聯還沒有印出過:現在印出正本? ").arg(einvoice::hyphenated(number)),
            QStringLiteral("列印證明聯"), BoxIcon::Question, BoxButtons::YesNo};
    case einvoice::ProofPrint::Copy: return einvoiceCopyQuestion(number);
    case einvoice::ProofPrint::NoProof: break;
    }
    return std::nullopt;
}

Message noProofToCopyMessage(const QString &number, bool donated, bool withDetails)
{
    return Message{QStringLiteral("  電子發票 %1 %2,沒有證明聯可以補印%3 ")
                       .arg(einvoice::hyphenated(number),
                            donated ? QStringLiteral("已捐贈") : QStringLiteral("存入載具"),
                            withDetails ? QStringLiteral(",現在只印交易明細") : QString()),
                   QStringLiteral("補印"), BoxIcon::Information, BoxButtons::Ok};
}

Message proofNotPrintedMessage(const QString &cause)
{
    return Message{QStringLiteral("  這筆銷售已經存檔,但電子發票證明聯沒有在收據印表機印出。\n原因:%1\n處理好之後,請按"
                                  "「重印上一筆」印出證明聯 ")
                       .arg(cause),
                   QStringLiteral("證明聯未印出"), BoxIcon::Exclamation, BoxButtons::Ok};
}

Message noEinvoiceToCopyMessage()
{
    return Message{QStringLiteral("  還沒有開立過電子發票,沒有證明聯可以補印 "), QStringLiteral("補印"), BoxIcon::Stop,
                   BoxButtons::Ok};
}

std::optional<Message> paperPrinterMissing(InvoiceKind kind, bool hasPaperPrinter)
{
    if (kind != InvoiceKind::CashRegister || hasPaperPrinter)
        return std::nullopt;
    return Message{
        QStringLiteral("  %1:收銀機發票印不出來,請改開電子發票或手開發票 ").arg(DeviceMap::noPaperPrinterText()),
        QStringLiteral("沒有發票印表機"), BoxIcon::Exclamation, BoxButtons::Ok};
}

Message noSuchOrderMessage()
{
    return Message{QStringLiteral("        沒有這筆訂單,或訂單已沖銷        "), QStringLiteral("資料錯誤"),
                   BoxIcon::Stop, BoxButtons::Ok};
}

Message numberUsedMessage(InvoiceKind kind)
{
    const QString prompt =
        kind == InvoiceKind::CashRegister
            ? QStringLiteral("  這個發票號碼已有一筆銷售資料,上一張發票可能沒有印出,請按「重印上一筆」印出 ")
            : QStringLiteral("  這個發票號碼已有一筆銷售資料,請按「發票號碼設定」輸入這張手開發票的號碼 ");
    return Message{prompt, QStringLiteral("發票號碼重複"), BoxIcon::Stop, BoxButtons::Ok};
}

// The received amount and the change are added only when the amount is above zero and changeText()
// returns a text; otherwise the line ends after the sale's amount.
QString checkoutResultText(const QString &invoiceNumber, double amount, const QString &receivedText)
{
    QString text = QStringLiteral("發票 %1　金額 %2").arg(invoiceNumber, plainNumber(amount));
    if (numericValue(receivedText) > 0) {
        const QString change = utilities::changeText(receivedText, plainNumber(amount));
        if (!change.isEmpty())
            text += QStringLiteral("　收款 %1　找零 %2").arg(plainNumber(numericValue(receivedText)), change);
    }
    return text;
}

Message notPrintedMessage(const QString &cause)
{
    return Message{
        QStringLiteral("  這筆銷售已經存檔,但發票沒有印出。\n原因:%1\n處理好之後,請按「重印上一筆」印出這張發票 ")
            .arg(cause),
        QStringLiteral("發票未印出"), BoxIcon::Exclamation, BoxButtons::Ok};
}

// Sixteen characters become twelve stars and the last four; four or fewer come back unchanged.
// Masking an already masked number gives the same text, so a repeat does no harm.
QString maskCardNumber(const QString &cardNumber)
{
    if (cardNumber.size() <= 4)
        return cardNumber;
    return QString(cardNumber.size() - 4, u'*') + cardNumber.right(4);
}

namespace {
// Thrown inside the checkout's transaction to roll it back when a refusal comes after a write.
struct GiveUp {};
} // namespace

CheckoutResult storeSale(Connection &connection, const CounterScreen &screen, const StoreInfo &store, SaleRow &saleRow,
                         const QDateTime &at)
{
    const bool deposit = screen.mode == OrderMode::Deposit;
    const bool settlement = screen.mode == OrderMode::Settlement;
    const QString yes = QStringLiteral("Y");
    const QString no = QStringLiteral("N");
    // One reading of the clock: the sale's date, its time and its e-invoice's period agree at midnight.
    const QDateTime now = at.isValid() ? at : today::now();
    const QDate day = now.date();
    const QTime time(now.time().hour(), now.time().minute(), now.time().second());

    saleRow.訂單號碼 = screen.orderNumber;
    saleRow.信用卡號 = maskCardNumber(screen.cardNumber);
    saleRow.統一編號 = screen.taxNumber;
    saleRow.發票號碼 = screen.invoiceNumber();
    saleRow.交易日期 = today::shortText(day);
    saleRow.交易類別 = paymentCode(screen.payment);
    saleRow.發票種類 = invoiceKindCode(screen.kind);
    saleRow.訂金 = deposit || settlement ? yes : no;

    const bool electronic = screen.kind == InvoiceKind::Electronic;
    double total = 0;
    qint64 deducted = 0; // the deposits a settlement's e-invoice deducts

    CheckoutResult result;
    const auto refuse = [&](CheckoutOutcome outcome, const Message &message) {
        result.outcome = outcome;
        result.refusal = message;
        return false;
    };
    // The e-invoice's number is taken after every check that ends the sale without storing it, and in the
    // transaction that stores it, so a sale that is not stored leaves its number unused.
    const auto takeNumber = [&](const QStringList &itemNames) {
        if (!electronic)
            return true;
        // What the F0401 could never carry is refused while no number is taken: a number taken is issued.
        if (const std::optional<QString> problem = einvoice::issueFieldProblem(store, itemNames))
            return refuse(CheckoutOutcome::LineRefused,
                          Message{*problem, QStringLiteral("電子發票"), BoxIcon::Stop, BoxButtons::Ok});
        const QString period = einvoice::periodOf(day);
        const std::optional<QString> number = einvoice::takeNumber(connection, period);
        if (!number)
            return refuse(CheckoutOutcome::NoNumberLeft, noNumberLeftMessage(period));
        // A range recorded before overlaps were refused may hold a number issued in another period.
        // It is not used: the transaction is given up, and the range stays as it was.
        if (einvoice::numberIssued(connection, *number)) {
            refuse(CheckoutOutcome::NumberIssuedBefore,
                   Message{einvoice::numberIssuedText(*number), QStringLiteral("電子發票號碼重複"), BoxIcon::Stop,
                           BoxButtons::Ok});
            throw GiveUp{};
        }
        saleRow.發票號碼 = *number;
        return true;
    };
    // The checks, the sale's rows, the reprint copy and the emptied sale are one event: all or nothing.
    const auto storeTheSale = [&] {
        if (!electronic && invoiceNumberUsed(connection, saleRow.發票號碼)) {
            // One number, one sale: after a printout that failed the number has not moved on.
            result.outcome = CheckoutOutcome::NumberUsed;
            return;
        }
        if (settlement) {
            // Rows in the order they were written: the first live row of an order is its deposit.
            const QVariant first = connection.value(
                QStringLiteral("SELECT 價格 FROM 銷售主檔 WHERE 訂單號碼 = ? AND 沖銷欄 <> 'Y' ORDER BY rowid LIMIT 1"),
                {screen.orderNumber});
            if (!first.isValid()) {
                result.outcome = CheckoutOutcome::NoSuchOrder;
                return;
            }
            result.orderDeposit = toInt32(storedNumber(first));
        }
        if (deposit) {
            if (electronic && numericValue(screen.priceText) <= 0) {
                refuse(CheckoutOutcome::LineRefused, zeroAmountMessage());
                return;
            }
            if (!takeNumber({QStringLiteral("訂單")}))
                return;
            saleRow.料號 = QStringLiteral("N");
            saleRow.商品名稱 = QStringLiteral("訂單");
            saleRow.價格 = numericValue(screen.priceText);
            saleRow.數量 = 1;
            insertSale(connection, saleRow, no, numericValue(screen.totalText), no, store.攤位代號);
            total = saleRow.價格;
        } else {
            const QList<SaleLine> lines = storedLines(connection);
            if (lines.isEmpty()) {
                // Nothing to store; the reprint copy keeps the last invoice.
                result.outcome = CheckoutOutcome::NoLines;
                return;
            }
            // What is printed, stored and exported is the same line only when it is one the entry
            // row would take (a correction in the grid included) and that fits the export's fields.
            if ((result.refusal = checkLines(lines, screen.kind))) {
                result.outcome = CheckoutOutcome::LineRefused;
                return;
            }
            if (electronic) {
                double goods = 0;
                for (const SaleLine &line : lines)
                    goods += line.價格 * line.數量;
                // An order's e-invoices add up to its total: the settlement's covers what is still owed.
                if (settlement)
                    deducted =
                        qMin<qint64>(einvoice::depositsToDeduct(connection, screen.orderNumber), std::llround(goods));
                if (std::optional<Message> zero = einvoiceAmountProblem(lines, goods - double(deducted), deducted)) {
                    refuse(CheckoutOutcome::LineRefused, *zero);
                    return;
                }
            }
            QStringList names;
            for (const SaleLine &line : lines)
                names << line.商品名稱;
            if (!takeNumber(names))
                return;
            if (screen.kind == InvoiceKind::CashRegister) {
                // The copy holds the values as the sale stores them, so the printout shows what was sold.
                connection.execute(QStringLiteral("DELETE FROM 重印檔"));
                for (const SaleLine &line : lines)
                    connection.execute(
                        QStringLiteral("INSERT INTO 重印檔 (料號, 商品名稱, 數量, 價格, 小計) VALUES (?, ?, ?, ?, ?)"),
                        {line.料號, line.商品名稱, line.數量, line.價格, line.小計});
            }
            for (const SaleLine &line : lines) {
                saleRow.料號 = line.料號;
                saleRow.商品名稱 = line.商品名稱;
                saleRow.價格 = line.價格;
                saleRow.數量 = toInt16(line.數量); // a quantity beyond 16 bits fails the whole sale
                insertSale(connection, saleRow, no, 0, settlement ? yes : no, store.攤位代號);
                total += saleRow.價格 * saleRow.數量;
            }
        }
        if (electronic) {
            einvoice::IssueInput issue{{screen.taxNumber, screen.carrier, screen.donation},
                                       store.統一編號,
                                       store.店別,
                                       day,
                                       time,
                                       total - double(deducted),
                                       screen.orderNumber,
                                       std::llround(total),
                                       deducted};
            result.einvoiceNumber = einvoice::recordIssue(connection, saleRow.發票號碼, issue).number;
            // Its message to the tax platform is recorded with it; the file is written from what is stored.
            einvoice::recordIssueMessage(connection, result.einvoiceNumber, day, time);
            // What the customer pays now: the deposits were paid with their own invoices.
            total -= double(deducted);
        }
        // Lines keyed before "訂金" was ticked go too: a deposit sells nothing.
        connection.execute(QStringLiteral("DELETE FROM 臨時銷售檔"));
        result.amount = total;
    };
    try {
        connection.inTransaction(storeTheSale);
    } catch (const GiveUp &) {
    }
    return result;
}

} // namespace nalo::counter
