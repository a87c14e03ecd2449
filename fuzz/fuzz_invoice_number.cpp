// The invoice number rules: the format check, padInvoiceNumber and the advance of the serial.
//
// Input: "entry|forms" (UTF-8): a typed invoice number and the forms a printout used. The serial
// that is advanced is the entry's last eight characters when the entry passes the format check,
// or the entry itself when it is all digits (the serial field only ever holds digits).

#include "FuzzCheck.h"
#include "counter/InvoiceNumber.h"
#include "shared/Numbers.h"

#include <algorithm>
#include <climits>

using fuzz::asciiDigit;
using fuzz::show;
using namespace nalo::counter;

namespace {

bool allDigits(const QString &text)
{
    return std::all_of(text.begin(), text.end(), asciiDigit);
}

void checkFormat(const QString &entry, const QString &lengthMessage)
{
    const std::optional<nalo::Message> refusal = checkInvoiceFormat(entry, lengthMessage);
    const auto detail = [&] {
        return show(entry) + QStringLiteral(" -> ") + (refusal ? refusal->prompt : QStringLiteral("accepted"));
    };
    // The rules in their order; the first that fails gives the message.
    QString expected;
    if (entry.size() != 10)
        expected = lengthMessage;
    else if (asciiDigit(entry[0]) || asciiDigit(entry[1]))
        expected = QStringLiteral("  發票號碼錯誤,發票頭兩碼應該是英文");
    else if (!allDigits(entry.mid(2)))
        expected = QStringLiteral("  發票號碼錯誤,發票後八碼應該數字 ");
    FUZZ_CHECK(refusal.has_value() == !expected.isEmpty(), detail());
    if (refusal) {
        FUZZ_CHECK(refusal->prompt == expected, detail());
        FUZZ_CHECK(refusal->title == QStringLiteral("發票號碼錯誤") && refusal->icon == nalo::BoxIcon::Stop
                       && refusal->buttons == nalo::BoxButtons::Ok,
                   detail());
    }
}

void checkPadding(const QString &counter)
{
    const QString padded = padInvoiceNumber(counter);
    const auto detail = [&] { return show(counter) + QStringLiteral(" -> ") + show(padded); };
    // Only zeros are put in front, and only before a text of one to seven characters (blanks around
    // it not counted), up to eight.
    FUZZ_CHECK(padded.endsWith(counter), detail());
    const QString added = padded.left(padded.size() - counter.size());
    FUZZ_CHECK(added.count(u'0') == added.size(), detail());
    const qsizetype length = counter.trimmed().size();
    FUZZ_CHECK(added.size() == (length >= 1 && length <= 7 ? 8 - length : 0), detail());
    if (allDigits(counter) && !counter.isEmpty())
        FUZZ_CHECK(nalo::numericValue(padded) == nalo::numericValue(counter), detail());
}

void checkAdvance(const QString &serial, int forms)
{
    const SerialAdvance advance = advanceSerial(serial, forms);
    const auto detail = [&] {
        return show(serial) + QStringLiteral(" + %1 -> ").arg(forms)
               + (advance.exhausted ? QStringLiteral("exhausted") : show(advance.serial));
    };
    const double next = nalo::numericValue(serial) + forms;
    // Eight digits that count on by the forms used, or the roll is used up: never a ninth digit.
    FUZZ_CHECK(advance.exhausted == (next > 99999999), detail());
    if (advance.exhausted) {
        FUZZ_CHECK(advance.serial.isEmpty(), detail());
        return;
    }
    FUZZ_CHECK(advance.serial.size() == 8 && allDigits(advance.serial), detail());
    FUZZ_CHECK(nalo::numericValue(advance.serial) == next, detail());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QString> parts = fuzz::fields(data, size, 2);
    const QString &entry = parts[0];
    const long long forms = fuzz::parse<long long>(parts[1]).value_or(1);
    // A printout uses at least no form and never more forms than an int counts.
    const int used = int(std::clamp<long long>(forms, 0, INT_MAX));

    checkFormat(entry, kSetNumberLengthMessage);
    checkFormat(entry, kTypedNumberLengthMessage);
    checkPadding(entry);
    checkPadding(entry.mid(2));
    if (!checkInvoiceFormat(entry, kSetNumberLengthMessage))
        checkAdvance(entry.mid(2), used);
    if (allDigits(entry))
        checkAdvance(entry, used);
    return 0;
}
