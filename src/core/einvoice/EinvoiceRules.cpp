/*
 * Checks and builds the short texts an electronic invoice is made of, with plain functions that
 * share no changing state and touch no database. Exact checks accept a finished value, while the
 * two prefix checks accept what could still grow into one. Periods travel as five-digit texts and
 * numbers as ten-character texts, so the functions that take them apart by position rely on
 * validPeriod or validInvoiceNumber having held.
 */
#include "einvoice/EinvoiceRules.h"

#include "shared/Today.h"

namespace nalo::einvoice {

namespace {

// Only ASCII 0 to 9 pass, so full-width digits fail. An empty text passes, which is why callers
// that need digits test the length too.
bool allDigits(const QString &text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool capitals(const QString &text)
{
    for (QChar c : text)
        if (c < u'A' || c > u'Z')
            return false;
    return true;
}

bool mobileCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u'+' || c == u'-' || c == u'.';
}

} // namespace

bool validBan(const QString &ban)
{
    if (ban.size() != 8 || !allDigits(ban))
        return false;
    static const int weights[8] = {1, 2, 1, 2, 1, 2, 4, 1};
    // The largest product is 9 * 4 = 36, so tens plus units is the whole digit sum. 12345675 gives
    // 1+4+3+8+5+3+10+5 = 39, which does not divide by 5, but its seventh digit is 7 and 40 does
    // divide, so it is valid.
    int sum = 0;
    for (int i = 0; i < 8; ++i) {
        const int product = (ban[i].unicode() - u'0') * weights[i];
        sum += product / 10 + product % 10;
    }
    if (sum % 5 == 0)
        return true;
    // A seventh digit 7 gives 28, whose digits make 10 (counted above, the same as 0 modulo 5) or,
    // summed once more, 1: that reading is the sum plus one modulo 5.
    return ban[6] == u'7' && (sum + 1) % 5 == 0;
}

QStringList sellerProblems(const StoreInfo &store)
{
    QStringList problems;
    // A blank text counts as missing and matters only for a required field; a filled one must fit
    // whether required or not.
    const auto within = [&](const QString &value, const QString &what, int most, bool required) {
        if (value.trimmed().isEmpty()) {
            if (required)
                problems << QStringLiteral("沒有%1").arg(what);
        } else if (value.size() > most) {
            problems << QStringLiteral("%1有 %2 個字，電子發票最多 %3 個字").arg(what).arg(value.size()).arg(most);
        }
    };
    if (store.統一編號.isEmpty())
        problems << QStringLiteral("沒有統一編號");
    else if (!validBan(store.統一編號))
        problems << QStringLiteral("統一編號「%1」檢查碼不符").arg(store.統一編號);
    within(store.店別, QStringLiteral("門市名稱"), kSellerNameMost, true);
    within(store.門市地址, QStringLiteral("地址"), kSellerAddressMost, true);
    within(store.門市電話, QStringLiteral("電話"), kSellerPhoneMost, false);
    within(store.門市傳真, QStringLiteral("傳真"), kSellerPhoneMost, false);
    return problems;
}

std::optional<QString> sellerProblem(const StoreInfo &store)
{
    const QStringList problems = sellerProblems(store);
    if (problems.isEmpty())
        return std::nullopt;
    return QStringLiteral(
               "門市資料%1：開立電子發票要先以「門市資料」或 naloctl profile（--tax-number、--name、--address、"
               "--phone、--fax）補正。")
        .arg(problems.join(QStringLiteral("、")));
}

bool validMobileBarcode(const QString &text)
{
    if (text.size() != 8 || text[0] != u'/')
        return false;
    for (int i = 1; i < 8; ++i)
        if (!mobileCharacter(text[i]))
            return false;
    return true;
}

bool validCitizenCertificate(const QString &text)
{
    return text.size() == 16 && capitals(text.left(2)) && allDigits(text.mid(2));
}

QString carrierType(const QString &text)
{
    if (validMobileBarcode(text))
        return kMobileCarrier;
    if (validCitizenCertificate(text))
        return kCitizenCarrier;
    return QString();
}

bool validDonationCode(const QString &text)
{
    return text.size() >= 3 && text.size() <= 7 && allDigits(text);
}

// The first character decides which kind is being typed. "A" passes because the part not yet typed
// is empty and counts as good; "AB1" passes too, while "A1" fails at its second character.
bool carrierPrefix(const QString &text)
{
    if (text.isEmpty())
        return true;
    if (text[0] == u'/') {
        if (text.size() > 8)
            return false;
        for (int i = 1; i < text.size(); ++i)
            if (!mobileCharacter(text[i]))
                return false;
        return true;
    }
    return text.size() <= 16 && capitals(text.left(2)) && allDigits(text.mid(2));
}

bool donationPrefix(const QString &text)
{
    return text.size() <= 7 && allDigits(text);
}

QString periodOf(const QDate &day)
{
    // An odd month moves up to the even one: March gives 3 + 1 = 04, while April adds 0 and stays
    // 04.
    const int evenMonth = day.month() + day.month() % 2;
    return QStringLiteral("%1%2")
        .arg(today::rocYear(day), 3, 10, QLatin1Char('0'))
        .arg(evenMonth, 2, 10, QLatin1Char('0'));
}

bool validPeriod(const QString &period)
{
    if (period.size() != 5 || !allDigits(period))
        return false;
    const int month = period.mid(3).toInt();
    return month >= 2 && month <= 12 && month % 2 == 0 && period.left(3).toInt() > 0;
}

QString periodName(const QString &period)
{
    const int month = period.mid(3).toInt();
    return QStringLiteral("%1年%2-%3月")
        .arg(period.left(3).toInt())
        .arg(month - 1, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'));
}

QDate periodEnd(const QString &period)
{
    // The end is exclusive: "11512" is 1 December 2026, plus a month 1 January 2027, with
    // addMonths carrying the year.
    return QDate(period.left(3).toInt() + 1911, period.mid(3).toInt(), 1).addMonths(1);
}

bool validTrack(const QString &track)
{
    return track.size() == 2 && capitals(track);
}

QString invoiceNumber(const QString &track, qint64 number)
{
    // Eight is a minimum width: 42 becomes 00000042, but a number of 10^8 or more would make the
    // text longer than validInvoiceNumber takes.
    return track + QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
}

QString hyphenated(const QString &number)
{
    return number.left(2) + u'-' + number.mid(2);
}

bool validInvoiceNumber(const QString &number)
{
    return number.size() == 10 && validTrack(number.left(2)) && allDigits(number.mid(2));
}

} // namespace nalo::einvoice
