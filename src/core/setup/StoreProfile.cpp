/*
 * Reads, checks and writes the single profile row, handling its nine fields as an array of texts
 * indexed by ProfileField. A save passes the texts through checkProfile and checkSellerNumber,
 * turns them into a StoreInfo and writes them in one transaction; the first problem found ends the
 * save before that transaction starts. The stall code also stands in the sales rows, so a change
 * to it can be carried there together with the profile. The label table, the SELECT and the UPDATE
 * all depend on the enum's order, so a new or moved field must change in each of them.
 */
#include "setup/StoreProfile.h"

#include "counter/SaleLines.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/Issue.h"
#include "einvoice/NumberRanges.h"
#include "shared/Amounts.h"
#include "shared/Big5.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace nalo::setup {

namespace {

struct FieldName {
    const char16_t *label;
    const char16_t *column;
};

// Indexed by ProfileField, so the order must stay that of the enum. Label and column can differ:
// the label 門市代號 belongs to the column 地區等級.
constexpr FieldName kFields[kProfileFieldCount] = {
    {u"公司名稱", u"店別"},         {u"電話", u"門市電話"},     {u"傳真", u"門市傳真"},
    {u"公司地址", u"門市地址"},     {u"門市經理", u"店長"},     {u"門市代號", u"地區等級"},
    {u"零找金餘額", u"零用金餘額"}, {u"攤位代號", u"攤位代號"}, {u"統一編號", u"統一編號"},
};

// The one profile row: the first, as start-up reads it.
const QString kFirstRow = QStringLiteral("rowid = (SELECT rowid FROM 門市資料表 ORDER BY rowid LIMIT 1)");

ProfileProblem problem(int field, const QString &prompt, const QString &reason)
{
    return ProfileProblem{field, Message{prompt, QStringLiteral("錯誤"), BoxIcon::Stop, BoxButtons::Ok}, reason};
}

// "Whole" means the entire text, not an integer: "2000", "12." and ".5" match, while "", "12a",
// "1e3" and "1,000" do not. A minus sign matches too; checkProfile refuses the negative value
// itself.
bool wholeNumberText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    return number.match(text.trimmed()).hasMatch();
}

// Update the profile row; throws NaloError(err::NoCurrentRow) when the table has none.
void updateProfileRow(Connection &connection, const QString &assignments, const QVariantList &values)
{
    // On an empty table the subquery gives NULL, which equals no rowid, so the update touches no
    // row. Throwing here keeps that from passing as a successful save.
    if (connection.execute(QStringLiteral("UPDATE 門市資料表 SET %1 WHERE %2").arg(assignments, kFirstRow), values)
        <= 0)
        throw NaloError(err::NoCurrentRow, QStringLiteral("門市資料表沒有資料"));
}

// Every row of every day, returned and voided rows alike.
void rewriteSalesStall(Connection &connection, const QString &stall)
{
    connection.execute(QStringLiteral("UPDATE 銷售主檔 SET 攤位代號 = ?"), {stall});
}

} // namespace

QString fieldLabel(int field)
{
    // The field indexes the table directly, so it must be 0 to 8.
    return QString::fromUtf16(kFields[field].label);
}

QString fieldColumn(int field)
{
    return QString::fromUtf16(kFields[field].column);
}

std::optional<ProfileProblem> checkStallCode(const QString &stall)
{
    // The length is tested first, so an empty text never reaches stall[0]. "2" and "9" pass; "1",
    // "10" and a full-width "２" are refused.
    if (stall.size() == 1 && stall[0] >= u'2' && stall[0] <= u'9')
        return std::nullopt;
    return problem(StallCode, QStringLiteral("  攤位代號設定錯誤,攤位代號範圍為 2 ~ 9  "),
                   QStringLiteral("攤位代號是 2 到 9 的一位數字"));
}

std::optional<ProfileProblem> checkProfile(const ProfileTexts &texts, AmountText amount)
{
    // Tested ahead of the loop, so a wrong stall code is reported even when an earlier field is
    // wrong as well.
    if (std::optional<ProfileProblem> stall = checkStallCode(texts[StallCode]))
        return stall;
    for (int field = 0; field < kProfileFieldCount; ++field) {
        const QString &text = texts[field];
        // A form feed or ESC in a heading line reaches the invoice printer as a command: an extra form
        // comes out, and every later number is out of step with the pre-printed forms.
        if (big5::hasControlCharacter(text))
            return problem(
                field, QStringLiteral("  %1不可有控制字元(跳頁、ESC 等看不見的字),請重新輸入  ").arg(fieldLabel(field)),
                QStringLiteral("含有控制字元（跳頁、ESC 等看不見的字），會送到發票印表機"));
        // The float is exempt because it is stored as a number: characters typed after the digits
        // never reach the database.
        if (field != PettyCash && !big5::encodable(text))
            return problem(field,
                           QStringLiteral("  %1有發票印不出的字(Big5 沒有的字),請改用其他字  ").arg(fieldLabel(field)),
                           QStringLiteral("含有 Big5 沒有的字，無法列印或匯出"));
        // The e-invoice's message carries these four: a longer text would take a number and never be filed.
        const int most = field == ShopName                ? einvoice::kSellerNameMost
                         : field == Address               ? einvoice::kSellerAddressMost
                         : field == Phone || field == Fax ? einvoice::kSellerPhoneMost
                                                          : 0;
        // A limit of 0 means the field has none. The length counts UTF-16 units, not Big5 bytes as
        // the store code does below.
        if (most > 0 && text.size() > most)
            return problem(field,
                           QStringLiteral("  %1最多 %2 個字(電子發票的上限),請改短  ").arg(fieldLabel(field)).arg(most),
                           QStringLiteral("最多 %1 個字（電子發票的上限）").arg(most));
        switch (field) {
        case StoreCode:
            if (std::any_of(text.begin(), text.end(),
                            [](QChar ch) { return ch.isSpace() || ch == u'/' || ch == u'\\'; }))
                return problem(field, QStringLiteral("  門市代號不可有空白、/ 或 \\ ,它是匯出檔名的一部分  "),
                               QStringLiteral("門市代號不能有空白、/ 或 \\：它是匯出檔名的一部分"));
            // Counts Big5 bytes: "AB中" is 4 and passes, "中文A" is 5 and is refused. The encodable
            // test above has already run, so each character has a Big5 form here.
            if (big5::byteLength(text) > 4)
                return problem(field, QStringLiteral("  門市代號最多 4 個字元(中文字算 2 個)  "),
                               QStringLiteral("門市代號最多 4 個字元（中文字算 2 個）"));
            break;
        case PettyCash: {
            const double value = numericValue(text);
            // Typed lets "abc" through as 0, whereas Exact refuses it. The isfinite test is needed
            // beside the sign test because infinity and NaN are not below 0.
            if ((amount == AmountText::Exact && !wholeNumberText(text)) || value < 0 || !std::isfinite(value))
                return problem(field, QStringLiteral("  零找金餘額必須是不小於 0 的數字  "),
                               QStringLiteral("零用金餘額是不小於 0 的數字，例如 2000"));
            break;
        }
        case TaxNumber:
            // In this pattern "$" would also match before a final line break, but the control
            // character test above has already refused such a text.
            if (!text.isEmpty() && !QRegularExpression(QStringLiteral("^[0-9]{8}$")).match(text).hasMatch())
                return problem(field, QStringLiteral("  統一編號必須是 8 位數字,或者不填  "),
                               QStringLiteral("統一編號是 8 位數字"));
            break;
        default: break;
        }
    }
    return std::nullopt;
}

// The manager's text is not carried over; saveProfile writes it straight from the texts.
StoreInfo storeInfoFrom(const ProfileTexts &texts)
{
    StoreInfo info;
    info.店別 = texts[ShopName];
    info.門市電話 = texts[Phone];
    info.門市傳真 = texts[Fax];
    info.門市地址 = texts[Address];
    info.地區等級 = texts[StoreCode];
    info.零用金餘額 = numericValue(texts[PettyCash]);
    info.攤位代號 = texts[StallCode];
    info.統一編號 = texts[TaxNumber];
    return info;
}

ProfileTexts loadProfile(Connection &connection)
{
    // Stays empty unless the query delivers a row, which tells an empty table from a profile whose
    // fields are all blank.
    std::optional<ProfileTexts> texts;
    connection.forEach(
        QStringLiteral("SELECT 店別, 門市電話, 門市傳真, 門市地址, 店長, 地區等級, 零用金餘額, 攤位代號, "
                       "統一編號 FROM 門市資料表 ORDER BY rowid LIMIT 1"),
        {}, [&](const Connection::Row &row) {
            texts.emplace();
            // The field number doubles as the column position, so the SELECT must list its columns
            // in enum order.
            for (int field = 0; field < kProfileFieldCount; ++field)
                (*texts)[field] =
                    field == PettyCash ? plainNumber(storedNumber(row.value(field))) : row.value(field).toString();
        });
    if (!texts)
        throw NaloError(err::NoCurrentRow, QStringLiteral("門市資料表沒有資料"));
    return *texts;
}

std::optional<ProfileProblem> checkSellerNumber(Connection &connection, const ProfileTexts &texts)
{
    // The tax number is examined only once a number range exists; until then the 8-digit test of
    // checkProfile is enough.
    if (!einvoice::anyRange(connection) || einvoice::validBan(texts[TaxNumber]))
        return std::nullopt;
    return problem(
        TaxNumber, QStringLiteral("  開立電子發票時,統一編號必須是檢查碼正確的 8 位數字  "),
        QStringLiteral("開立電子發票時，統一編號必須是檢查碼正確的 8 位數字（「%1」不符）").arg(texts[TaxNumber]));
}

ProfileSave saveProfile(Connection &connection, const ProfileTexts &texts, AmountText amount, bool rewriteSales)
{
    ProfileSave result;
    // The second check runs only if the first found nothing, so it cannot overwrite an earlier
    // problem. On refusal, saved keeps its default values and must not be used.
    if ((result.problem = checkProfile(texts, amount)) || (result.problem = checkSellerNumber(connection, texts)))
        return result;
    result.saved = storeInfoFrom(texts);
    connection.inTransaction([&] {
        QVariantList values;
        // The values are bound by position and must follow the column order of the statement
        // below. The float comes from result.saved, so the stored number and the one handed back
        // are the same.
        for (int field = 0; field < kProfileFieldCount; ++field)
            values << (field == PettyCash ? QVariant(result.saved.零用金餘額) : QVariant(texts[field]));
        updateProfileRow(connection,
                         QStringLiteral("店別 = ?, 門市電話 = ?, 門市傳真 = ?, 門市地址 = ?, 店長 = ?, 地區等級 = ?, "
                                        "零用金餘額 = ?, 攤位代號 = ?, 統一編號 = ?"),
                         values);
        if (rewriteSales)
            rewriteSalesStall(connection, texts[StallCode]);
    });
    return result;
}

// Looks at no other field, so the stall code can be set even while the rest of the profile would
// fail checkProfile.
std::optional<ProfileProblem> setStallCode(Connection &connection, const QString &stall)
{
    if (std::optional<ProfileProblem> refused = checkStallCode(stall))
        return refused;
    connection.inTransaction([&] {
        // With no profile row this throws before any sales row is touched.
        updateProfileRow(connection, QStringLiteral("攤位代號 = ?"), {stall});
        rewriteSalesStall(connection, stall);
    });
    return std::nullopt;
}

Message stallCodeSetMessage()
{
    return Message{QStringLiteral("            攤位代號設定完成           "), QStringLiteral("工作完成"), BoxIcon::None,
                   BoxButtons::Ok};
}

} // namespace nalo::setup
