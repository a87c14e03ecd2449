#pragma once

#include <QString>

namespace nalo::counter {

// The entry fields of the sales screen by index (Text1(0) to Text1(7)).
enum Field {
    InvoiceSerial = 0, // number part of the invoice number (read-only)
    OrderNumber = 1,
    TaxNumber = 2, // the buyer's tax number
    CardNumber = 3,
    PartNumber = 4,
    Quantity = 5,
    Price = 6,         // the deposit amount in deposit mode
    InvoicePrefix = 7, // letter part of the invoice number (read-only)
    Carrier = 8,       // the e-invoice buyer's carrier barcode
    Donation = 9,      // the e-invoice buyer's donation code (愛心碼)
    NoField = -1,      // a refusal that leaves the focus where it is
};

enum class Payment { Cash, Card };
// Electronic: the e-invoice, numbered by the program from the stall's ranges.
enum class InvoiceKind { CashRegister, TwoPart, ThreePart, Electronic };
enum class OrderMode { None, Deposit, Settlement };

// What checkout, the printout and the reprint read off the sales screen.
struct CounterScreen {
    QString prefix;      // Text1(7)
    QString serial;      // Text1(0)
    QString orderNumber; // Text1(1)
    QString taxNumber;   // Text1(2)
    QString cardNumber;  // Text1(3), as typed
    QString priceText;   // Text1(6): the deposit in deposit mode
    QString totalText;   // Text2: the order total in deposit mode
    QString carrier;     // e-invoice: the buyer's carrier barcode
    QString donation;    // e-invoice: 愛心碼
    Payment payment = Payment::Cash;
    InvoiceKind kind = InvoiceKind::CashRegister;
    OrderMode mode = OrderMode::None;

    QString invoiceNumber() const { return prefix + serial; }
};

// Codes stored in 銷售主檔.
QString invoiceKindCode(InvoiceKind kind); // "E", "H", "T", "D"
QString paymentCode(Payment payment);      // "M", "C"

} // namespace nalo::counter
