#pragma once

#include "data/Connection.h"
#include "einvoice/IssuedInvoice.h"

#include <QDate>
#include <QString>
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
    QDate date;        // the sale's day; its period gives the number
    QTime time;        // to the second
    double total = 0;  // tax-inclusive, the sum of the sale's lines
};

// Take the next number of the day's period and a random code, and write the invoice's row of 電子發票.
// Must run inside the transaction that stores the sale's rows of 銷售主檔 with that number, so that the
// number is used exactly when the sale is stored. nullopt (nothing written) when the period has no
// number left. Throws NaloError on a database failure.
std::optional<IssuedInvoice> issueInvoice(Connection &connection, const IssueInput &input);

// Write the row of 電子發票 for a number already taken (takeNumber) in the same transaction.
IssuedInvoice recordIssue(Connection &connection, const QString &number, const IssueInput &input);

// Count one more copy marked 補印.
void countCopy(Connection &connection, const QString &number);

// The untaxed part of a tax-inclusive total (5 %, rounded half up) and its tax.
qint64 untaxedAmount(double total);
qint64 taxOf(double total);

} // namespace nalo::einvoice
