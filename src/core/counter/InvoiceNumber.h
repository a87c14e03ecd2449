#pragma once

#include "data/Connection.h"
#include "shared/Dialogs.h"

#include <QString>
#include <optional>

// The invoice number: two non-digits and eight digits (AB00001234); its checks and its advance.
namespace nalo::counter {

// Length messages of the two dialogs that take a typed number.
inline const QString kSetNumberLengthMessage = QStringLiteral("  發票號碼錯誤,發票號碼必須是十碼 ");
inline const QString kTypedNumberLengthMessage = QStringLiteral("  發票號碼錯誤,發票號碼必須是十碼數字 ");

// Format rules of a typed number (already upper-cased), in order: ten characters (lengthMessage),
// no digit in positions 1 and 2, digits in 3 to 10. Title "發票號碼錯誤", stop icon.
std::optional<Message> checkInvoiceFormat(const QString &entry, const QString &lengthMessage);

// The format rules and then the duplicate check against every row of 銷售主檔.
std::optional<Message> checkNewInvoiceNumber(Connection &connection, const QString &entry);

// Whether any row of 銷售主檔 carries this 發票號碼, voided and counter-rows included.
bool invoiceNumberUsed(Connection &connection, const QString &number);

// padInvoiceNumber: left-pad the serial with zeros to eight digits, judged by its length without surrounding
// blanks; a text of 0 or of 8 or more characters is returned unchanged.
QString padInvoiceNumber(const QString &counter);

// The serial after a printout that used formsPrinted forms. exhausted is set, and serial is empty,
// when the sum would need nine digits: the invoice roll is used up.
struct SerialAdvance {
    QString serial;
    bool exhausted = false;
};
SerialAdvance advanceSerial(const QString &serialText, int formsPrinted);

// Told when the roll is used up; a new number must be set.
Message invoiceRollUsedUpMessage();

} // namespace nalo::counter
