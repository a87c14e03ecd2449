#include "counter/FieldRules.h"

#include "counter/PartLookup.h"
#include "shared/Big5.h"
#include "shared/Numbers.h"

namespace nalo::counter {

namespace {

bool isDigit(QChar key)
{
    // Only ASCII digits: QChar::isDigit would also let full-width and other scripts' digits through.
    return key >= u'0' && key <= u'9';
}

constexpr char16_t kBackspace = 8;

Message refusal(const char16_t *prompt, const char16_t *title, BoxIcon icon)
{
    return Message{QString::fromUtf16(prompt), QString::fromUtf16(title), icon, BoxButtons::Ok};
}

} // namespace

bool keyAccepted(int field, QChar key)
{
    switch (field) {
    case InvoiceSerial:
    case PartNumber:
    case Quantity:
    case Price: return isDigit(key) || key == QChar(kBackspace);
    case InvoicePrefix: return !isDigit(key);
    default: return true;
    }
}

std::optional<QString> acceptedFieldText(int field, const QString &text)
{
    // A tab, line end or ESC pasted or scanned in would be stored and exported as it is.
    if (big5::hasControlCharacter(text))
        return std::nullopt;
    if (field == OrderNumber || field == TaxNumber || field == CardNumber)
        return text;
    QString accepted = text;
    for (QChar &ch : accepted) {
        if (ch >= u'０' && ch <= u'９')
            ch = QChar(u'0' + (ch.unicode() - u'０'));
        if (!keyAccepted(field, ch) || ch == QChar(kBackspace))
            return std::nullopt;
    }
    return accepted;
}

std::optional<Message> checkOnLeave(int field, const QString &text, const QString &prefixText, bool cashRegisterInvoice)
{
    if (text.isEmpty())
        return std::nullopt;
    if (big5::hasControlCharacter(text))
        return controlCharacterRefusal();
    const qsizetype length = text.length();
    switch (field) {
    case InvoiceSerial:
        if (!prefixText.isEmpty() && length != 8)
            return refusal(u"  發票號碼錯誤,發票後八碼應該是數字 ", u"發票號碼錯誤", BoxIcon::Stop);
        break;
    case OrderNumber:
        if (length != 8)
            return refusal(u"  訂單號碼錯誤,編號長度不可超過八碼 ", u"訂單編號錯誤", BoxIcon::Stop);
        break;
    case TaxNumber:
        if (length != 8)
            return refusal(u"  統一編號錯誤,編號長度不可超過八碼 ", u"統一編號錯誤", BoxIcon::Stop);
        break;
    case CardNumber:
        if (length != 11 && length != 16)
            return refusal(u"  信用卡號錯誤,信用卡號長度應該是 11 及 16 碼 ", u"信用卡號錯誤", BoxIcon::Stop);
        break;
    case PartNumber:
        if (length != 13 && length != 5)
            return wrongPartNumberMessage();
        break;
    case Price:
        // The printed register invoice has room for five digits of amount.
        if (cashRegisterInvoice && length > 5)
            return refusal(u"  電子發票的金額上限為99999元,請改用手開發票 ", u"金額違反規定", BoxIcon::None);
        break;
    case InvoicePrefix:
        if (length != 2)
            return refusal(u"  發票號碼錯誤,號碼開頭應該是兩碼英文 ", u"發票號碼錯誤", BoxIcon::Stop);
        break;
    default: break;
    }
    // These fields take every key, and their text goes onto the invoice and into the export in Big5:
    // a character without a Big5 form would come out as "?".
    if ((field == OrderNumber || field == TaxNumber || field == CardNumber) && !big5::encodable(text))
        return refusal(u"  此欄有發票上無法印出的字,請更正 ", u"資料錯誤", BoxIcon::Stop);
    return std::nullopt;
}

Message controlCharacterRefusal()
{
    return refusal(u"  此欄有控制字元(Tab、換行、ESC 等看不見的字),請更正 ", u"資料錯誤", BoxIcon::Stop);
}

PriceColour priceColour(const QString &priceText, std::optional<double> itemCost)
{
    // A cost of 0 or less ends here too, which keeps the division p / c below defined.
    if (priceText.isEmpty() || !itemCost || *itemCost <= 0)
        return PriceColour::Unchanged;
    const double p = numericValue(priceText);
    const double c = *itemCost;
    // The order decides: against a cost of 100, a price of 90 gives Red and 400 gives Green, while
    // 250 is over twice the cost but not above 300 and so falls to Yellow. A price equal to the
    // cost stays Unchanged.
    if (c > p)
        return PriceColour::Red;
    if (p / c > 2 && p > 300)
        return PriceColour::Green;
    if (p > c)
        return PriceColour::Yellow;
    return PriceColour::Unchanged;
}

} // namespace nalo::counter
