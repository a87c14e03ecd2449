// The entry fields' rules: typed keys, whole texts, the checks on leaving, the price colour.
//
// Input: "field|register|text|prefix|cost" (UTF-8): the field index 0 to 7, 1 when the
// cash-register invoice is selected, the field's text, the letter field's text and the part's cost
// (empty: no cost known).

#include "FuzzCheck.h"
#include "counter/FieldRules.h"
#include "shared/Big5.h"
#include "shared/Numbers.h"

using fuzz::asciiDigit;
using fuzz::show;
using namespace nalo::counter;

namespace {

// Appended to the keys tried in checkKeys, and looked for inside whole texts of the letter field,
// where it is refused.
constexpr char16_t kBackspace = 8;

bool fullWidthDigit(QChar ch)
{
    return ch >= u'０' && ch <= u'９';
}

// These fields take only ASCII digits and Backspace as keys, yet a whole text may also hold
// full-width digits, which checkWholeText expects to be turned into ASCII.
bool digitField(int field)
{
    return field == InvoiceSerial || field == PartNumber || field == Quantity || field == Price;
}

// No key and no whole text is refused in these fields; the only rules that can refuse them are
// those in checkOnLeaving.
bool freeField(int field)
{
    return field == OrderNumber || field == TaxNumber || field == CardNumber;
}

// Compares keyAccepted with a rule worked out here for each character of the text. For
// InvoicePrefix only ASCII digits are refused as keys, so a full-width digit is expected to pass
// here although checkWholeText expects a text containing it to be refused.
void checkKeys(int field, const QString &text)
{
    // The added Backspace means that even an empty text tests one key; every field must accept it.
    for (const QChar key : text + QChar(kBackspace)) {
        bool expected = true;
        if (digitField(field))
            expected = asciiDigit(key) || key == QChar(kBackspace);
        else if (field == InvoicePrefix)
            expected = !asciiDigit(key);
        FUZZ_CHECK(keyAccepted(field, key) == expected,
                   QStringLiteral("field %1 key %2").arg(field).arg(key.unicode(), 4, 16, QChar(u'0')));
    }
}

void checkWholeText(int field, const QString &text)
{
    const std::optional<QString> accepted = acceptedFieldText(field, text);
    // FUZZ_CHECK evaluates its detail only when the condition fails, so the lambda costs nothing
    // on passing inputs.
    const auto detail = [&] {
        return QStringLiteral("field %1 ").arg(field) + show(text) + QStringLiteral(" -> ")
               + (accepted ? show(*accepted) : QStringLiteral("refused"));
    };
    if (freeField(field)) {
        // An empty optional never equals a text, so this also fails if the text was refused.
        FUZZ_CHECK(accepted == text, detail());
        return;
    }
    // With these starting values an empty text counts as all digits and as having none, so both
    // digit fields and the letter field must accept it.
    bool allDigits = true;
    bool anyDigit = false;
    for (const QChar ch : text) {
        const bool digit = asciiDigit(ch) || fullWidthDigit(ch);
        allDigits = allDigits && digit;
        anyDigit = anyDigit || digit;
    }
    if (digitField(field)) {
        // Digits only, in either width; they come out as the same ASCII digits.
        FUZZ_CHECK(accepted.has_value() == allDigits, detail());
        if (accepted) {
            // Must come before the loop, which indexes the accepted text by positions of the typed
            // one. For example, "１2" must come out as "12", two characters for two.
            FUZZ_CHECK(accepted->size() == text.size(), detail());
            for (qsizetype i = 0; i < text.size(); ++i)
                FUZZ_CHECK(asciiDigit(accepted->at(i)) && accepted->at(i).digitValue() == text[i].digitValue(),
                           detail());
        }
    } else {
        // The letter field: no digit of either width, and no Backspace character inside a text.
        FUZZ_CHECK(accepted.has_value() == (!anyDigit && !text.contains(QChar(kBackspace))), detail());
        if (accepted)
            FUZZ_CHECK(*accepted == text, detail());
    }
    if (accepted) {
        // What is taken whole could have been typed key by key, and is taken again unchanged.
        for (const QChar ch : *accepted)
            FUZZ_CHECK(keyAccepted(field, ch), detail());
        FUZZ_CHECK(acceptedFieldText(field, *accepted) == accepted, detail());
    }
}

// Rebuilds the expected decision from the field, its length and, for two fields, the prefix or the
// register setting, then compares both the decision and the look of the message.
void checkOnLeaving(int field, const QString &text, const QString &prefix, bool cashRegister)
{
    const std::optional<nalo::Message> refusal = checkOnLeave(field, text, prefix, cashRegister);
    const auto detail = [&] {
        return QStringLiteral("field %1 register %2 prefix ").arg(field).arg(cashRegister) + show(prefix)
               + QStringLiteral(" text ") + show(text)
               + (refusal ? QStringLiteral(" refused: ") + refusal->prompt : QString());
    };
    const qsizetype length = text.size();
    bool refused = false;
    switch (field) {
    // A serial of seven digits is refused beside the prefix "AB" but allowed while the prefix is
    // empty.
    case InvoiceSerial: refused = !prefix.isEmpty() && length != 8; break;
    case OrderNumber:
    case TaxNumber: refused = length != 8; break;
    case CardNumber: refused = length != 11 && length != 16; break;
    case PartNumber: refused = length != 13 && length != 5; break;
    // With the register invoice selected five characters pass and six are refused; without it no
    // length is refused.
    case Price: refused = cashRegister && length > 5; break;
    case InvoicePrefix: refused = length != 2; break;
    default: break;
    }
    // The fields that take any key also refuse what the invoice and the export cannot carry.
    if (freeField(field) && !refused)
        refused = nalo::big5::decode(nalo::big5::encode(text)) != text;
    // Has to follow the length rules, since an empty text fails most of them, yet leaving a field
    // empty is always allowed.
    if (text.isEmpty())
        refused = false;
    FUZZ_CHECK(refusal.has_value() == refused, detail());
    if (refusal) {
        const bool silentIcon = field == PartNumber || field == Price;
        FUZZ_CHECK(!refusal->prompt.trimmed().isEmpty() && !refusal->title.isEmpty(), detail());
        FUZZ_CHECK(refusal->buttons == nalo::BoxButtons::Ok, detail());
        FUZZ_CHECK(refusal->icon == (silentIcon ? nalo::BoxIcon::None : nalo::BoxIcon::Stop), detail());
    }
}

void checkPriceColour(const QString &text, std::optional<double> cost)
{
    const PriceColour colour = priceColour(text, cost);
    const auto detail = [&] {
        return show(text)
               + QStringLiteral(" cost %1 -> %2")
                     .arg(cost ? QString::number(*cost, 'g', 17) : QStringLiteral("none"))
                     .arg(int(colour));
    };
    // Besides skipping unknown costs, this keeps zero out of the division below. A cost parsed as
    // NaN gets past it, but then every comparison is false and Unchanged is still expected.
    if (text.isEmpty() || !cost || *cost <= 0) {
        FUZZ_CHECK(colour == PriceColour::Unchanged, detail());
        return;
    }
    const double p = nalo::numericValue(text);
    const double c = *cost;
    // The order of the tests matters. At cost 100, a price of 99 is red, 100 unchanged and 250
    // yellow, because it is over double but not above 300; 301 is green.
    PriceColour expected = PriceColour::Unchanged;
    if (c > p)
        expected = PriceColour::Red; // below cost
    else if (p / c > 2 && p > 300)
        expected = PriceColour::Green; // more than double the cost
    else if (p > c)
        expected = PriceColour::Yellow;
    FUZZ_CHECK(colour == expected, detail());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::requireBig5();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QString> parts = fuzz::fields(data, size, 5);
    const int field = int(fuzz::parse<unsigned>(parts[0]).value_or(0) % 8);
    // Anything but exactly "0" selects the register invoice, including a missing field, which
    // arrives empty.
    const bool cashRegister = parts[1] != QLatin1String("0");
    const QString &text = parts[2];
    const QString &prefix = parts[3];
    const std::optional<double> cost = fuzz::parse<double>(parts[4]);

    checkKeys(field, text);
    checkWholeText(field, text);
    checkOnLeaving(field, text, prefix, cashRegister);
    if (field == Price)
        checkPriceColour(text, cost);
    return 0;
}
