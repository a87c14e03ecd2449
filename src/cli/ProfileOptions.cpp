/*
 * Ties the fields of the store profile to command-line options, for the commands that create and
 * change a profile. One table, indexed by field number, supplies the option name and help text,
 * and the other functions go through it to build options, read values and word problems. A new
 * field therefore needs its table row at the matching position.
 */
#include "ProfileOptions.h"

namespace nalo::cli {

using namespace nalo::setup;

namespace {

// The name is plain Latin-1 because it is typed as an option; the description is UTF-16 because it
// holds Chinese text. Both point to string literals, so nothing has to be freed.
struct ProfileOption {
    const char *name;
    const char16_t *description;
};

// In the order of ProfileField.
constexpr ProfileOption kOptions[kProfileFieldCount] = {
    {"name", u"門市名稱（印在發票上）"},
    {"phone", u"門市電話"},
    {"fax", u"門市傳真"},
    {"address", u"門市地址"},
    {"manager", u"店長"},
    {"store-code", u"門市代號，最多 4 個字元，不能有空白或斜線（匯出檔名的一部分，例如 A01）"},
    {"float", u"零用金餘額，元"},
    {"stall", u"攤位代號，2 到 9 的一位數字"},
    {"tax-number", u"門市的統一編號，8 位數字"},
};

} // namespace

// The index is not checked: field must be from 0 to kProfileFieldCount - 1.
QString profileOptionName(int field)
{
    return QString::fromLatin1(kOptions[field].name);
}

// The column name serves as the placeholder for the value in the help. The defaults are only
// described here; runInit sets the values 0 and 2 itself, so the two places must be changed
// together.
QList<QCommandLineOption> profileOptions(bool initDefaults)
{
    QList<QCommandLineOption> options;
    for (int field = 0; field < kProfileFieldCount; ++field) {
        QString description = QString::fromUtf16(kOptions[field].description);
        if (initDefaults && field == PettyCash)
            description += QStringLiteral("（預設 0）");
        if (initDefaults && field == StallCode)
            description += QStringLiteral("（預設 2）");
        options.append(QCommandLineOption(profileOptionName(field), description, fieldColumn(field)));
    }
    return options;
}

// Goes by isSet and not by the value, so an option given with an empty text empties its field,
// while one left out keeps what base holds.
ProfileTexts profileFromOptions(const QCommandLineParser &parser, ProfileTexts base)
{
    for (int field = 0; field < kProfileFieldCount; ++field)
        if (parser.isSet(profileOptionName(field)))
            base[field] = parser.value(profileOptionName(field));
    return base;
}

bool anyProfileOption(const QCommandLineParser &parser)
{
    for (int field = 0; field < kProfileFieldCount; ++field)
        if (parser.isSet(profileOptionName(field)))
            return true;
    return false;
}

namespace {

// A refused value as the terminal shows it: a control character is written out ("\x1B"), never sent.
QString visible(const QString &text)
{
    // Two hex digits, padded with a zero: a bell character (7) is shown as \x07 and a delete as
    // \x7F. Other characters pass unchanged.
    QString shown;
    for (const QChar ch : text)
        shown += ch.unicode() < 0x20 || ch.unicode() == 0x7f
                     ? QStringLiteral("\\x") + QString::number(ch.unicode(), 16).toUpper().rightJustified(2, u'0')
                     : QString(ch);
    return shown;
}

} // namespace

// The field number in the problem picks both the option name and the refused text, so texts must
// be the same set that was checked.
QString problemText(const ProfileProblem &problem, const ProfileTexts &texts)
{
    return QStringLiteral("--%1 的「%2」不對：%3")
        .arg(profileOptionName(problem.field), visible(texts[problem.field]), problem.reason);
}

std::optional<QString> profileProblem(const ProfileTexts &texts)
{
    if (const std::optional<ProfileProblem> problem = checkProfile(texts, AmountText::Exact))
        return problemText(*problem, texts);
    return std::nullopt;
}

} // namespace nalo::cli
