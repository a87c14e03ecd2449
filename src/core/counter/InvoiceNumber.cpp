#include "counter/InvoiceNumber.h"

#include "data/Connection.h"
#include "shared/Numbers.h"

namespace nalo::counter {

namespace {

bool isDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

Message invoiceRefusal(const QString &prompt)
{
    return Message{prompt, QStringLiteral("發票號碼錯誤"), BoxIcon::Stop, BoxButtons::Ok};
}

constexpr double kLargestSerial = 99999999;

} // namespace

std::optional<Message> checkInvoiceFormat(const QString &entry, const QString &lengthMessage)
{
    if (entry.length() != 10)
        return invoiceRefusal(lengthMessage);
    // Only digits are refused in the prefix; any other character passes.
    if (isDigit(entry[0]) || isDigit(entry[1]))
        return invoiceRefusal(QStringLiteral("  發票號碼錯誤,發票頭兩碼應該是英文"));
    for (qsizetype i = 2; i < 10; ++i)
        if (!isDigit(entry[i]))
            return invoiceRefusal(QStringLiteral("  發票號碼錯誤,發票後八碼應該數字 "));
    return std::nullopt;
}

std::optional<Message> checkNewInvoiceNumber(Connection &connection, const QString &entry)
{
    if (auto refusal = checkInvoiceFormat(entry, kSetNumberLengthMessage))
        return refusal;
    if (invoiceNumberUsed(connection, entry))
        return invoiceRefusal(QStringLiteral("  發票號碼重複,請確認是否輸入錯誤 "));
    return std::nullopt;
}

bool invoiceNumberUsed(Connection &connection, const QString &number)
{
    // Every row counts, whatever its 沖銷欄: a voided number was still printed on a form.
    return connection.value(QStringLiteral("SELECT 1 FROM 銷售主檔 WHERE 發票號碼 = ? LIMIT 1"), {number}).isValid();
}

QString padInvoiceNumber(const QString &counter)
{
    const qsizetype length = counter.trimmed().length();
    if (length < 1 || length > 7)
        return counter;
    return QString(8 - length, u'0') + counter;
}

SerialAdvance advanceSerial(const QString &serialText, int formsPrinted)
{
    const double next = numericValue(serialText) + formsPrinted;
    // A ninth digit does not fit the serial field: stop rather than carry on with a wrong number.
    if (next > kLargestSerial)
        return SerialAdvance{QString(), true};
    QString serial = plainNumber(next);
    if (serial.length() < 8)
        serial = padInvoiceNumber(serial);
    return SerialAdvance{serial, false};
}

Message invoiceRollUsedUpMessage()
{
    return invoiceRefusal(QStringLiteral("  發票號碼已經用完,請按「發票號碼設定」輸入新的發票號碼 "));
}

} // namespace nalo::counter
