#pragma once

#include "data/Connection.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/IssuedInvoice.h"
#include "shared/StoreInfo.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// Issuing an electronic invoice: the buyer's choice, the number and the random code, the stored record.
namespace nalo::einvoice {

// What the buyer asked for. A consumer gets a printed proof, or the invoice on a carrier, or donates
// it: at most one of carrier and donation. A business buyer gives its tax number and gets the proof.
struct Buyer {
    QString ban;      // 統一編號 of a business buyer
    QString carrier;  // a carrier barcode
    QString donation; // 愛心碼
};

// Which buyer field a problem concerns.
enum class BuyerField { Ban, Carrier, Donation };

struct BuyerProblem {
    QString text;
    BuyerField field;
};

// Why the buyer's fields cannot be issued, in Traditional Chinese; nullopt when they can.
std::optional<BuyerProblem> buyerProblem(const Buyer &buyer);

// Four digits from the system's secure random source.
QString randomCode();

// What the issue needs beside the buyer.
struct IssueInput {
    Buyer buyer;
    QString sellerBan;
    QString sellerName;
    QDate date;       // the sale's day; its period gives the number
    QTime time;       // to the second
    double total = 0; // tax-inclusive: the sum of the sale's lines, less deducted
    // A settlement of an order: its number, the goods (the sum of the lines) and the deposits already
    // invoiced for it that this invoice deducts (0: none).
    QString order;
    qint64 goods = 0;
    qint64 deducted = 0;
};

// Take the next number of the day's period and a random code, and write the invoice's row of 電子發票.
// Must run inside the transaction that stores the sale's rows of 銷售主檔 with that number, so that the
// number is used exactly when the sale is stored. nullopt (nothing written) when the period has no
// number left. Throws NaloError on a database failure.
std::optional<IssuedInvoice> issueInvoice(Connection &connection, const IssueInput &input);

// The longest item name the message guide takes (the seller's texts: EinvoiceRules).
inline constexpr int kItemNameMost = 500;

// Why an F0401 of this seller (the store's profile) and these item names could never be written: a
// field the message guide requires that is empty, or one longer than it allows (the store's name 60
// characters, its address 100, telephone and fax 26, an item's name 500). In words for the cashier,
// saying what to mend; nullopt when the message can be written. Asked before a number is taken, and by
// the profile for the store's own fields.
std::optional<QString> issueFieldProblem(const StoreInfo &seller, const QStringList &itemNames = {});

// Write the row of 電子發票 for a number already taken (takeNumber) in the same transaction, with the
// deposits it deducts and, when it has a proof, that its original is still to be printed.
IssuedInvoice recordIssue(Connection &connection, const QString &number, const IssueInput &input);

// Whether an invoice already carries the number (its range overlaps numbers issued before).
bool numberIssued(Connection &connection, const QString &number);
// The stop box of a sale whose next number was issued before: nothing is stored.
QString numberIssuedText(const QString &number);

// The deposits invoiced for an order (its deposit rows of any invoice kind, less what returns took
// back) that no standing e-invoice of its settlement has deducted yet; 0 when none.
qint64 depositsToDeduct(Connection &connection, const QString &order);

// The proof that goes to the receipt printer for an invoice: the original until one has printed (it
// opens the drawer), then copies marked 補印; none for an invoice on a carrier or donated.
enum class ProofPrint { Original, Copy, NoProof };
ProofPrint proofToPrint(Connection &connection, const IssuedInvoice &invoice);
// The original printed: every later print is a copy.
void originalPrinted(Connection &connection, const QString &number);

// Count one more copy marked 補印.
void countCopy(Connection &connection, const QString &number);

// The untaxed part of a tax-inclusive total (5 %, rounded half up) and its tax.
qint64 untaxedAmount(double total);
qint64 taxOf(double total);

} // namespace nalo::einvoice
