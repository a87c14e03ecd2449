#pragma once

#include "counter/CounterTypes.h"
#include "counter/SaleLines.h"
#include "data/Connection.h"
#include "einvoice/Issue.h"
#include "shared/Dialogs.h"
#include "shared/SaleRow.h"
#include "shared/StoreInfo.h"

#include <QDateTime>

#include <optional>

// Checkout: the checks, the stored rows of 銷售主檔, the reprint copy and the emptied sale.
namespace nalo::counter {

struct Refusal {
    Message message;
    int focus = NoField; // the field that gets the focus, or NoField
};

// A refusal with the stop icon and an OK button.
Refusal refusal(const QString &prompt, const QString &title, int focus);

// The first two checks of checkout and of the reprint: an invoice number on the screen, two letters
// and eight digits long; nullopt when it is there.
std::optional<Refusal> checkInvoiceNumberGiven(const CounterScreen &screen);

// The eight checks of checkout, in order; nullopt when the sale may go on to the question. An e-invoice
// sale has no typed number to check; its buyer's fields are checked instead.
std::optional<Refusal> checkCheckout(const CounterScreen &screen);

// "   要繼續執行,請按確定           "
Message checkoutQuestion();

enum class CheckoutOutcome {
    Stored,             // rows written, 臨時銷售檔 emptied, 重印檔 replaced for a cash-register sale
    NoLines,            // an ordinary or settlement sale without lines: nothing written (ends silently)
    NoSuchOrder,        // settlement of an order with no live row: nothing written, noSuchOrderMessage()
    NumberUsed,         // a stored sale already carries the invoice number: nothing written, numberUsedMessage()
    LineRefused,        // a line the entry row or the daily export would refuse, or an e-invoice its message
                        // could not carry (issueFieldProblem): nothing written, refusal
    NoNumberLeft,       // an e-invoice sale whose period has no number left: nothing written, refusal
    NumberIssuedBefore, // the e-invoice's next number was issued before (ranges overlapping): nothing, refusal
};

struct CheckoutResult {
    CheckoutOutcome outcome = CheckoutOutcome::Stored;
    // The deposit of the order settled (價格 of its first live row); set only on a settlement.
    std::optional<qint32> orderDeposit;
    // Set on Stored: what the sale takes, the lines' quantity × price or the deposit.
    double amount = 0;
    // Set on LineRefused, NoNumberLeft and NumberIssuedBefore: the box that names the line, the period or
    // the number.
    std::optional<Message> refusal;
    // The number an e-invoice sale took (stored with its random code in 電子發票).
    QString einvoiceNumber;
};

// Insert one row of 銷售主檔 positionally: the twelve values of the shared record and the five the writer
// supplies (回傳資料 is always "N"): 沖銷欄, 訂單總價, 沖應收 and 攤位代號.
void insertSale(Connection &connection, const SaleRow &row, const QString &writeOff, double orderTotal,
                const QString &settles, const QString &stall);

// Store the sale on the screen as of now (at, when given; else one reading of today::now()): fills
// saleRow (the shared record) as it goes, and writes the rows of 銷售主檔, the reprint copy and the
// emptying of 臨時銷售檔 in one transaction. An e-invoice sale takes the next number of its day's period
// and its random code in the same transaction, once its amount is above 0 and no line has quantity 0;
// a settlement's e-invoice covers what is still owed: the lines less the deposits already invoiced for
// the order. The card number is stored masked. Throws NaloError on a database failure (nothing is then
// written).
CheckoutResult storeSale(Connection &connection, const CounterScreen &screen, const StoreInfo &store, SaleRow &saleRow,
                         const QDateTime &at = QDateTime());

// An e-invoice may not be for 0 (the barcode rules): the box of a deposit of 0, and why the lines cannot
// be issued (a quantity of 0, or nothing owed once deducted deposits are taken off); nullopt when they can.
Message zeroAmountMessage();
std::optional<Message> einvoiceAmountProblem(const QList<SaleLine> &lines, double owed, qint64 deducted);

// The stop box of an e-invoice sale whose period (today's) has no number left.
Message noNumberLeftMessage(const QString &period);

// What the sales screen shows after a checkout, until the next line is keyed: the invoice number, the
// amount and, when the calculator holds an amount received (receivedText), that amount and the change.
QString checkoutResultText(const QString &invoiceNumber, double amount, const QString &receivedText);

// The e-invoice kind at the counter: why it cannot be used now (its key), the warning when few numbers
// are left in the period (under two days at the stall's own rate), and the reprint's question and refusal.
Message einvoiceNotReadyMessage(const QString &why);
std::optional<Message> fewNumbersLeftMessage(Connection &store, const QDate &today);
Message einvoiceCopyQuestion(const QString &number);
Message noEinvoiceToCopyMessage();
// The reprint's question for what einvoice::proofToPrint says of the last invoice: the original that
// never printed, or a copy marked 補印; nullopt for an invoice without a proof, which gets
// noProofToCopyMessage (and its item list when one is asked for) instead.
std::optional<Message> einvoiceReprintQuestion(einvoice::ProofPrint what, const QString &number);
Message noProofToCopyMessage(const QString &number, bool donated, bool withDetails);
// The one box of a proof that did not print on the receipt printer: its cause (which names the printer
// and what to do) and that the reprint prints it; the sale is kept.
Message proofNotPrintedMessage(const QString &cause);

// The invoice kinds printed on the paper invoice printer (the cash-register invoice) cannot be used on a
// stall without one (LPT1= empty): the box that says so when such a kind is chosen or checked out;
// nullopt when the kind prints elsewhere or the printer is there.
std::optional<Message> paperPrinterMissing(InvoiceKind kind, bool hasPaperPrinter);

// "        沒有這筆訂單,或訂單已沖銷        "
Message noSuchOrderMessage();

// Why a number that a stored sale carries is refused: a cash-register number whose invoice did not
// print is printed with "重印上一筆"; a hand-written form needs its own number.
Message numberUsedMessage(InvoiceKind kind);

// Shown after the report of a failed printout: its cause (the error's detail), and that the sale is
// kept and can still be printed.
Message notPrintedMessage(const QString &cause);

// A card number as it is stored, printed and exported: all but the last four characters become "*".
QString maskCardNumber(const QString &cardNumber);

} // namespace nalo::counter
