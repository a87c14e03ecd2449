/*
 * Judges the XML bytes of a tax message and returns a verdict with its kind, number, day and the
 * list of problems. checkMessage first tests the size bounds, then readDocument turns the bytes
 * into a tree of nodes, and the root's namespace picks the kind. ruleOf gives that kind's table of
 * elements, which checkChildren walks in order; identify and one check per kind then read values
 * across elements. A failure before the table stops the check with a single problem, while from
 * there on problems pile up in one list, so the later checks must cope with missing or malformed
 * elements.
 */
#include "einvoice/MigRules.h"

#include "einvoice/BoundedXml.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/MigDecimal.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QTime>
#include <QXmlStreamReader>

#include <functional>

namespace nalo::einvoice {

namespace {

// One element as read: its name, its text (for a leaf) and its children in order.
struct Node {
    QString name;
    QString text;
    QList<Node> children;
    QString path; // "Main/Seller/Identifier"

    // The first child of that name, or nullptr. The pointer goes into this node's list, so it
    // holds only while the tree is left unchanged.
    const Node *child(const QString &childName) const
    {
        for (const Node &c : children)
            if (c.name == childName)
                return &c;
        return nullptr;
    }
    // An absent element and an empty one both give an empty text; where the difference matters the
    // checks use has().
    QString value(const QString &childName) const
    {
        const Node *c = child(childName);
        return c ? c->text : QString();
    }
    bool has(const QString &childName) const { return child(childName) != nullptr; }
};

// Group is the one type with child elements; the others are leaves whose text leafProblem tests.
// Whole is a Decimal without a fraction, and BuyerId is a Ban or the consumer's ten zeros.
enum class Type { Group, Text, Digits, Decimal, Whole, Date, Time, Ban, BuyerId, InvoiceNumber, Choice, Pattern };

// One element of the guide: how often it may stand at its place, what its text must be.
struct Rule {
    // The helper functions below fill a Rule by position, so the order of these fields is part of
    // their contract.
    QString name;
    // With min 0 the element may be absent, but when present its text is still checked, so an
    // optional text element may not be empty.
    int min = 1;
    int max = 1;
    Type type = Type::Text;
    int maxLength = 0;    // Text, Digits: characters
    QString pattern;      // Choice: values joined by "|"; Pattern: a regular expression
    QList<Rule> children; // Group
};

Rule text(const QString &name, int maxLength, int min = 1)
{
    return {name, min, 1, Type::Text, maxLength, {}, {}};
}
Rule of(const QString &name, Type type, int min = 1)
{
    return {name, min, 1, type, 0, {}, {}};
}
Rule choice(const QString &name, const QString &values, int min = 1)
{
    return {name, min, 1, Type::Choice, 0, values, {}};
}
Rule pattern(const QString &name, const QString &expression, int min = 1)
{
    return {name, min, 1, Type::Pattern, 0, expression, {}};
}
Rule digits(const QString &name, int maxLength)
{
    return {name, 1, 1, Type::Digits, maxLength, {}, {}};
}
// Among the helpers only this one can set a max other than 1, which is how the item lists repeat
// up to 9999 times.
Rule group(const QString &name, QList<Rule> children, int min = 1, int max = 1)
{
    return {name, min, max, Type::Group, 0, {}, std::move(children)};
}

// The elements of a Seller or a Buyer. Only the F0401 seller needs an address; the identifier's
// type decides whether the consumer's ten zeros are accepted.
QList<Rule> party(Type identifier, bool addressRequired)
{
    return {of(QStringLiteral("Identifier"), identifier),
            text(QStringLiteral("Name"), 60),
            text(QStringLiteral("Address"), 100, addressRequired ? 1 : 0),
            text(QStringLiteral("PersonInCharge"), 30, 0),
            text(QStringLiteral("TelephoneNumber"), 26, 0),
            text(QStringLiteral("FacsimileNumber"), 26, 0),
            text(QStringLiteral("EmailAddress"), 400, 0),
            text(QStringLiteral("CustomerNumber"), 20, 0),
            text(QStringLiteral("RoleRemark"), 40, 0)};
}

// Each table is built on the first call and kept for the life of the program, so the returned
// reference stays valid. The order of the rules within a group is the order checkChildren demands,
// so a new element has to go in at its exact place.
const Rule &ruleOf(MigKind kind)
{
    static const Rule f0401 = group(
        QStringLiteral("Invoice"),
        {group(QStringLiteral("Main"), {of(QStringLiteral("InvoiceNumber"), Type::InvoiceNumber),
                                        of(QStringLiteral("InvoiceDate"), Type::Date),
                                        of(QStringLiteral("InvoiceTime"), Type::Time),
                                        group(QStringLiteral("Seller"), party(Type::Ban, true)),
                                        group(QStringLiteral("Buyer"), party(Type::BuyerId, false)),
                                        text(QStringLiteral("BuyerRemark"), 1, 0),
                                        text(QStringLiteral("MainRemark"), 200, 0),
                                        choice(QStringLiteral("CustomsClearanceMark"), "1|2", 0),
                                        text(QStringLiteral("Category"), 2, 0),
                                        text(QStringLiteral("RelateNumber"), 20, 0),
                                        choice(QStringLiteral("InvoiceType"), "07|08"),
                                        choice(QStringLiteral("GroupMark"), "*", 0),
                                        choice(QStringLiteral("DonateMark"), "0|1"),
                                        pattern(QStringLiteral("CarrierType"), QStringLiteral("[0-9A-Z]{1,6}"), 0),
                                        text(QStringLiteral("CarrierId1"), 400, 0),
                                        text(QStringLiteral("CarrierId2"), 400, 0),
                                        choice(QStringLiteral("PrintMark"), "Y|N"),
                                        pattern(QStringLiteral("NPOBAN"), QStringLiteral("[0-9]{3,7}"), 0),
                                        pattern(QStringLiteral("RandomNumber"), QStringLiteral("[0-9]{4}"), 0),
                                        choice(QStringLiteral("BondedAreaConfirm"), "1|2", 0),
                                        choice(QStringLiteral("ZeroTaxRateReason"), "71|72|73|74|75|76|77|78|79", 0),
                                        text(QStringLiteral("Reserved1"), 20, 0),
                                        text(QStringLiteral("Reserved2"), 100, 0)}),
         group(QStringLiteral("Details"),
               {group(QStringLiteral("ProductItem"),
                      {text(QStringLiteral("Description"), 500), of(QStringLiteral("Quantity"), Type::Decimal),
                       text(QStringLiteral("Unit"), 6, 0), of(QStringLiteral("UnitPrice"), Type::Decimal),
                       choice(QStringLiteral("TaxType"), "1|2|3"), of(QStringLiteral("Amount"), Type::Decimal),
                       digits(QStringLiteral("SequenceNumber"), 4), text(QStringLiteral("Remark"), 120, 0),
                       text(QStringLiteral("RelateNumber"), 50, 0)},
                      1, 9999)}),
         group(
             QStringLiteral("Amount"),
             {of(QStringLiteral("SalesAmount"), Type::Decimal), of(QStringLiteral("FreeTaxSalesAmount"), Type::Decimal),
              of(QStringLiteral("ZeroTaxSalesAmount"), Type::Decimal), choice(QStringLiteral("TaxType"), "1|2|3|4|9"),
              of(QStringLiteral("TaxRate"), Type::Decimal), of(QStringLiteral("TaxAmount"), Type::Whole),
              of(QStringLiteral("TotalAmount"), Type::Decimal), of(QStringLiteral("DiscountAmount"), Type::Decimal, 0),
              of(QStringLiteral("OriginalCurrencyAmount"), Type::Decimal, 0),
              of(QStringLiteral("ExchangeRate"), Type::Decimal, 0), text(QStringLiteral("Currency"), 3, 0)})});
    // This kind has no Main: its elements stand directly under the root, which is why checkCancel
    // and identify read them from there.
    static const Rule f0501 =
        group(QStringLiteral("CancelInvoice"),
              {of(QStringLiteral("CancelInvoiceNumber"), Type::InvoiceNumber),
               of(QStringLiteral("InvoiceDate"), Type::Date), of(QStringLiteral("BuyerId"), Type::BuyerId),
               of(QStringLiteral("SellerId"), Type::Ban), of(QStringLiteral("CancelDate"), Type::Date),
               of(QStringLiteral("CancelTime"), Type::Time), text(QStringLiteral("CancelReason"), 20),
               text(QStringLiteral("ReturnTaxDocumentNumber"), 60, 0), text(QStringLiteral("Remark"), 200, 0),
               text(QStringLiteral("Reserved1"), 20, 0), text(QStringLiteral("Reserved2"), 100, 0)});
    // OriginalSequenceNumber points into another invoice and is checked only as 1 to 4 digits;
    // AllowanceSequenceNumber counts the items here, and checkAllowance also wants it without
    // gaps.
    static const Rule g0401 = group(
        QStringLiteral("Allowance"),
        {group(QStringLiteral("Main"), {pattern(QStringLiteral("AllowanceNumber"), QStringLiteral("[0-9A-Za-z]{1,16}")),
                                        of(QStringLiteral("AllowanceDate"), Type::Date),
                                        group(QStringLiteral("Seller"), party(Type::Ban, false)),
                                        group(QStringLiteral("Buyer"), party(Type::BuyerId, false)),
                                        choice(QStringLiteral("AllowanceType"), "1|2"),
                                        of(QStringLiteral("OriginalInvoiceSellerId"), Type::Ban, 0),
                                        of(QStringLiteral("OriginalInvoiceBuyerId"), Type::BuyerId, 0)}),
         group(
             QStringLiteral("Details"),
             {group(QStringLiteral("ProductItem"),
                    {of(QStringLiteral("OriginalInvoiceDate"), Type::Date),
                     of(QStringLiteral("OriginalInvoiceNumber"), Type::InvoiceNumber),
                     digits(QStringLiteral("OriginalSequenceNumber"), 4),
                     text(QStringLiteral("OriginalDescription"), 500), of(QStringLiteral("Quantity"), Type::Decimal),
                     text(QStringLiteral("Unit"), 6, 0), of(QStringLiteral("UnitPrice"), Type::Decimal),
                     of(QStringLiteral("Amount"), Type::Decimal), of(QStringLiteral("Tax"), Type::Whole),
                     digits(QStringLiteral("AllowanceSequenceNumber"), 4), choice(QStringLiteral("TaxType"), "1|2|3")},
                    1, 9999)}),
         group(QStringLiteral("Amount"),
               {of(QStringLiteral("TaxAmount"), Type::Whole), of(QStringLiteral("TotalAmount"), Type::Decimal)})});
    // YearMonth ends in an even month: "11402" fits and "11401" does not.
    static const Rule e0402 = group(
        QStringLiteral("BranchTrackBlank"),
        {group(QStringLiteral("Main"),
               {of(QStringLiteral("HeadBan"), Type::Ban), of(QStringLiteral("BranchBan"), Type::Ban),
                choice(QStringLiteral("InvoiceType"), "07|08"),
                pattern(QStringLiteral("YearMonth"), QStringLiteral("[0-9]{3}(02|04|06|08|10|12)")),
                pattern(QStringLiteral("InvoiceTrack"), QStringLiteral("[A-Z]{2}"))}),
         group(QStringLiteral("Details"), {group(QStringLiteral("BranchTrackBlankItem"),
                                                 {pattern(QStringLiteral("InvoiceBeginNo"), QStringLiteral("[0-9]{8}")),
                                                  pattern(QStringLiteral("InvoiceEndNo"), QStringLiteral("[0-9]{8}"))},
                                                 1, 9999)})});
    switch (kind) {
    case MigKind::F0401: return f0401;
    case MigKind::F0501: return f0501;
    case MigKind::G0401: return g0401;
    case MigKind::E0402: break;
    }
    return e0402;
}

// The rules use a handful of patterns and a message checks each many times: each is compiled once
// (per thread, as the hand-over checks in a job of its own).
bool fullMatch(const QString &expression, const QString &value)
{
    thread_local QHash<QString, QRegularExpression> compiled;
    auto found = compiled.constFind(expression);
    // The pattern is anchored at both ends, so "[0-9]{4}" accepts "1234" but not "12345".
    if (found == compiled.constEnd())
        found = compiled.insert(expression, QRegularExpression(QRegularExpression::anchoredPattern(expression)));
    return found->match(value).hasMatch();
}

// Why a leaf's text is not what its rule allows; empty when it is.
QString leafProblem(const Rule &rule, const QString &value)
{
    switch (rule.type) {
    // A group has no text of its own to judge; checkChildren handles it before coming here.
    case Type::Group: break;
    case Type::Text:
        if (value.isEmpty())
            return QStringLiteral("是空的");
        if (value.size() > rule.maxLength)
            return QStringLiteral("有 %1 個字，最多 %2 個字").arg(value.size()).arg(rule.maxLength);
        break;
    case Type::Digits:
        // Leading zeros pass here; checkSequence is what refuses them in a sequence number.
        if (!fullMatch(QStringLiteral("[0-9]{1,%1}").arg(rule.maxLength), value))
            return QStringLiteral("「%1」不是 1 到 %2 位數字").arg(value).arg(rule.maxLength);
        break;
    case Type::Decimal:
        // parse accepts a minus, so the sign is refused separately.
        if (!decimal::parse(value) || value.startsWith(u'-'))
            return QStringLiteral("「%1」不是不帶正負號、最多 7 位小數的數字").arg(value);
        break;
    case Type::Whole:
        // With no fraction digits allowed, parse refuses "5.0" as well as "5.5".
        if (!decimal::parse(value, 0) || value.startsWith(u'-'))
            return QStringLiteral("「%1」不是不帶正負號的整數").arg(value);
        break;
    case Type::Date:
        // The pattern fixes the eight digits and the calendar does the rest: "20240230" has the
        // right form but is no date.
        if (!fullMatch(QStringLiteral("[0-9]{8}"), value)
            || !QDate::fromString(value, QStringLiteral("yyyyMMdd")).isValid())
            return QStringLiteral("「%1」不是日期 yyyyMMdd").arg(value);
        break;
    case Type::Time:
        if (!fullMatch(QStringLiteral("[0-9]{2}:[0-9]{2}:[0-9]{2}"), value)
            || !QTime::fromString(value, QStringLiteral("HH:mm:ss")).isValid())
            return QStringLiteral("「%1」不是時間 HH:mm:ss").arg(value);
        break;
    case Type::Ban:
        if (!validBan(value))
            return QStringLiteral("「%1」不是正確的統一編號").arg(value);
        break;
    case Type::BuyerId:
        if (value != kConsumerBuyer && !validBan(value))
            return QStringLiteral("「%1」不是正確的統一編號，也不是消費者的 0000000000").arg(value);
        break;
    case Type::InvoiceNumber:
        if (!validInvoiceNumber(value))
            return QStringLiteral("「%1」不是兩個大寫英文字母加八位數字的發票號碼").arg(value);
        break;
    case Type::Choice:
        if (rule.pattern != QStringLiteral("*") && !rule.pattern.split(u'|').contains(value))
            return QStringLiteral("「%1」不是 %2 之一").arg(value, rule.pattern.split(u'|').join(QStringLiteral("、")));
        break;
    case Type::Pattern:
        if (!fullMatch(rule.pattern, value))
            return QStringLiteral("「%1」格式不對").arg(value);
        break;
    }
    return {};
}

// The children of node against the rules in order: each rule takes the run of elements of its name
// that stands at its place.
void checkChildren(const Node &node, const QList<Rule> &rules, QStringList &problems)
{
    // This index only moves forward, so order is enforced by what each rule leaves behind. Take
    // rules A and B, both required, and children B, A: rule A finds B and counts 0, which is
    // reported as missing; rule B takes B; the A left over is then reported as misplaced. An
    // unknown element stops the walk in the same way, and each required rule after it is reported
    // missing.
    qsizetype at = 0;
    for (const Rule &rule : rules) {
        int count = 0;
        while (at < node.children.size() && node.children[at].name == rule.name) {
            const Node &child = node.children[at];
            // True for one element only, the first beyond the limit, so a long excess gives one
            // problem. The extra elements are still consumed and checked.
            if (count == rule.max)
                problems << QStringLiteral("%1 最多 %2 個").arg(child.path).arg(rule.max);
            ++count;
            ++at;
            if (rule.type == Type::Group) {
                // Line breaks and indentation between child elements arrive as the group's text,
                // so white space alone is allowed.
                if (!child.text.trimmed().isEmpty())
                    problems << QStringLiteral("%1 不應有文字").arg(child.path);
                checkChildren(child, rule.children, problems);
            } else if (!child.children.isEmpty()) {
                problems << QStringLiteral("%1 不應有子元素").arg(child.path);
            } else if (const QString why = leafProblem(rule, child.text); !why.isEmpty()) {
                problems << QStringLiteral("%1 %2").arg(child.path, why);
            }
        }
        // The root's path is empty, so an element missing right under it is named without a
        // leading slash.
        if (count < rule.min)
            problems
                << QStringLiteral("缺少必要的 %1").arg(node.path.isEmpty() ? rule.name : node.path + u'/' + rule.name);
    }
    // Whatever no rule took is left from here on. A name found in the rules is in the wrong place;
    // another does not belong here at all.
    for (; at < node.children.size(); ++at) {
        const Node &extra = node.children[at];
        bool known = false;
        for (const Rule &rule : rules)
            known = known || rule.name == extra.name;
        problems << (known ? QStringLiteral("%1 的位置不對（元素順序）").arg(extra.path)
                           : QStringLiteral("%1 不是這裡的元素").arg(extra.path));
    }
}

// nullopt when the node is null, the element is absent or its text is no decimal, since an empty
// text does not parse either.
std::optional<qint64> amountOf(const Node *node, const QString &name)
{
    return node ? decimal::parse(node->value(name)) : std::nullopt;
}

// Sequence numbers from 1 without gaps, in the order of the items.
void checkSequence(const Node *details, const QString &item, const QString &name, QStringList &problems)
{
    if (!details)
        return;
    int expected = 1;
    for (const Node &line : details->children) {
        if (line.name != item)
            continue;
        const QString value = line.value(name);
        // toInt gives 0 for text that is no number, and expected starts at 1, so such a value
        // fails too. The zero test refuses "01", which toInt would read as 1.
        if (value.toInt() != expected || value.startsWith(u'0')) {
            problems << QStringLiteral("%1/%2 是「%3」，應該是 %4（序號從 1 起連續）")
                            .arg(line.path, name, value)
                            .arg(expected);
            return;
        }
        ++expected;
    }
}

// One whole unit as a scaled count, so kOne / 2 is 0.5 and kOne / 20 is 0.05.
constexpr qint64 kOne = decimal::kScale;

// The checks that span several elements of an F0401: mark combinations, then lines, then header
// sums. It also runs when checkChildren found problems, so it returns quietly where a needed part
// is absent or unreadable, that having been reported already.
void checkInvoice(const Node &root, QStringList &problems)
{
    const Node *main = root.child(QStringLiteral("Main"));
    const Node *details = root.child(QStringLiteral("Details"));
    const Node *amount = root.child(QStringLiteral("Amount"));
    if (!main || !details || !amount)
        return;
    checkSequence(details, QStringLiteral("ProductItem"), QStringLiteral("SequenceNumber"), problems);

    const Node *buyer = main->child(QStringLiteral("Buyer"));
    // Everything but the ten zeros counts as a business buyer below, including a Buyer that is
    // absent.
    const bool consumer = buyer && buyer->value(QStringLiteral("Identifier")) == kConsumerBuyer;
    const bool printed = main->value(QStringLiteral("PrintMark")) == QStringLiteral("Y");
    const bool donated = main->value(QStringLiteral("DonateMark")) == QStringLiteral("1");
    const bool carrier = main->has(QStringLiteral("CarrierType"));
    const QString carrierType = main->value(QStringLiteral("CarrierType"));
    const QString id1 = main->value(QStringLiteral("CarrierId1"));
    const QString id2 = main->value(QStringLiteral("CarrierId2"));

    // Both comparisons are against the same flag, so the three elements must be all present or all
    // absent.
    if (carrier != main->has(QStringLiteral("CarrierId1")) || carrier != main->has(QStringLiteral("CarrierId2")))
        problems << QStringLiteral("Main 的 CarrierType、CarrierId1、CarrierId2 要一起出現");
    if (carrierType == kMobileCarrier && !validMobileBarcode(id1))
        problems << QStringLiteral("Main/CarrierId1 「%1」不是手機條碼（/ 加 7 個字元）").arg(id1);
    if (carrierType == kCitizenCarrier && !validCitizenCertificate(id1))
        problems << QStringLiteral("Main/CarrierId1 「%1」不是自然人憑證條碼（2 個大寫字母加 14 位數字）").arg(id1);
    // The equality is asked only of the two carrier types known here; another type may carry two
    // different identifiers.
    if (carrier && (carrierType == kMobileCarrier || carrierType == kCitizenCarrier) && id1 != id2)
        problems << QStringLiteral("Main/CarrierId2 應與 CarrierId1 相同");
    // Together with the tests below this leaves a consumer invoice exactly one of three forms:
    // printed, on a carrier, or donated. A business invoice may not be donated and may not be both
    // printed and on a carrier, but it may be neither.
    if (printed && donated)
        problems << QStringLiteral("PrintMark 是 Y（已列印證明聯）時 DonateMark 必須是 0");
    if (printed && carrier)
        problems << QStringLiteral("PrintMark 是 Y（已列印證明聯）時不可有載具");
    if (!printed && consumer && !carrier && !donated)
        problems << QStringLiteral("PrintMark 是 N 時必須有載具或捐贈");
    if (donated && !main->has(QStringLiteral("NPOBAN")))
        problems << QStringLiteral("DonateMark 是 1（捐贈）時必須有 NPOBAN（愛心碼）");
    if (!donated && main->has(QStringLiteral("NPOBAN")))
        problems << QStringLiteral("沒有捐贈（DonateMark 0）時不可有 NPOBAN");
    if (donated && carrier)
        problems << QStringLiteral("捐贈的發票不可有載具");
    if (donated && !consumer)
        problems << QStringLiteral("買方有統一編號的發票不可捐贈");
    if (consumer && !main->has(QStringLiteral("RandomNumber")))
        problems << QStringLiteral("消費者的發票必須有 RandomNumber（隨機碼）");
    if (consumer && buyer && fullMatch(QStringLiteral("0{1,4}"), buyer->value(QStringLiteral("Name"))))
        problems << QStringLiteral("Main/Buyer/Name 不可是 0、00、000 或 0000");

    // Each line: quantity times unit price; then the lines against the header.
    qint64 lines = 0;
    for (const Node &line : details->children) {
        const std::optional<qint64> quantity = decimal::parse(line.value(QStringLiteral("Quantity")));
        const std::optional<qint64> price = decimal::parse(line.value(QStringLiteral("UnitPrice")));
        const std::optional<qint64> value = decimal::parse(line.value(QStringLiteral("Amount")));
        // Leaving the whole check, not just this line, keeps a partial sum from being compared
        // with the header and giving a false mismatch.
        if (!quantity || !price || !value)
            return; // already reported by the rules
        // quantity * price in units of 10^-7: (q/1e7)*(p/1e7)*1e7
        const __int128 product = __int128(*quantity) * __int128(*price) / kOne;
        // The product above needs 128 bits before its division: 1000 pieces at 10000 are 10^10
        // times 10^11, or 10^21, beyond a qint64.
        const __int128 difference = product - *value;
        // Half a unit of tolerance covers rounded unit prices: 3 at 33.3333333 make 99.9999999,
        // and an Amount of 100 passes.
        if (difference > kOne / 2 || difference < -kOne / 2)
            problems << QStringLiteral("%1/Amount %2 不等於數量乘單價").arg(line.path, decimal::text(*value));
        lines += *value;
    }
    const std::optional<qint64> sales = amountOf(amount, QStringLiteral("SalesAmount"));
    const std::optional<qint64> free = amountOf(amount, QStringLiteral("FreeTaxSalesAmount"));
    const std::optional<qint64> zero = amountOf(amount, QStringLiteral("ZeroTaxSalesAmount"));
    const std::optional<qint64> tax = amountOf(amount, QStringLiteral("TaxAmount"));
    const std::optional<qint64> total = amountOf(amount, QStringLiteral("TotalAmount"));
    const std::optional<qint64> rate = amountOf(amount, QStringLiteral("TaxRate"));
    if (!sales || !free || !zero || !tax || !total || !rate)
        return;
    const qint64 untaxed = *sales + *free + *zero;
    // The lines may differ from the header by less than one unit: 99.5 against 100 passes, 99
    // against 100 does not.
    if (lines - untaxed >= kOne || untaxed - lines >= kOne)
        problems << QStringLiteral(
                        "明細金額合計 %1 與 SalesAmount、FreeTaxSalesAmount、ZeroTaxSalesAmount 的合計 %2 不符")
                        .arg(decimal::text(lines), decimal::text(untaxed));
    // No tolerance here: the header's own figures have to add up exactly.
    if (untaxed + *tax != *total)
        problems << QStringLiteral("TotalAmount %1 不等於銷售額合計加稅額 %2")
                        .arg(decimal::text(*total), decimal::text(untaxed + *tax));
    // Compared as a scaled count, so "0.05" and "0.050" are equal.
    if (amount->value(QStringLiteral("TaxType")) == QStringLiteral("1") && *rate != kOne / 20)
        problems << QStringLiteral("應稅（TaxType 1）的 TaxRate 應是 0.05");
    if (consumer) {
        if (*tax != 0)
            problems << QStringLiteral("消費者的發票 TaxAmount 應是 0（金額含稅）");
        if (*sales % kOne || *total % kOne)
            problems << QStringLiteral("消費者的發票金額必須是整數");
    } else {
        // Two scaled factors carry the scale twice, hence the division by kOne. SalesAmount 1000
        // at 0.05 expects 50, and a TaxAmount from 49 to 51 is accepted. Free and zero-rated sales
        // are left out of the base.
        const qint64 expected = qint64(__int128(*sales) * *rate / kOne);
        if (*tax - expected > kOne || expected - *tax > kOne)
            problems << QStringLiteral("TaxAmount %1 與 SalesAmount 乘稅率 %2 不符")
                            .arg(decimal::text(*tax), decimal::text(expected));
    }
}

// Unlike an invoice, an allowance must match its lines exactly, and TotalAmount is the sum of the
// amounts before tax, so the tax is compared on its own.
void checkAllowance(const Node &root, QStringList &problems)
{
    const Node *main = root.child(QStringLiteral("Main"));
    const Node *details = root.child(QStringLiteral("Details"));
    const Node *amount = root.child(QStringLiteral("Amount"));
    if (!main || !details || !amount)
        return;
    checkSequence(details, QStringLiteral("ProductItem"), QStringLiteral("AllowanceSequenceNumber"), problems);
    const QString day = main->value(QStringLiteral("AllowanceDate"));
    qint64 amounts = 0;
    qint64 taxes = 0;
    for (const Node &line : details->children) {
        const std::optional<qint64> value = decimal::parse(line.value(QStringLiteral("Amount")));
        const std::optional<qint64> tax = decimal::parse(line.value(QStringLiteral("Tax")));
        // An unreadable line makes both sums useless, so the totals are not compared.
        if (!value || !tax)
            return;
        amounts += *value;
        taxes += *tax;
        // yyyyMMdd texts sort by date, so a plain text comparison works; the same day is allowed.
        if (line.value(QStringLiteral("OriginalInvoiceDate")) > day)
            problems << QStringLiteral("%1/OriginalInvoiceDate 晚於折讓日期").arg(line.path);
    }
    const std::optional<qint64> tax = amountOf(amount, QStringLiteral("TaxAmount"));
    const std::optional<qint64> total = amountOf(amount, QStringLiteral("TotalAmount"));
    if (tax && *tax != taxes)
        problems << QStringLiteral("Amount/TaxAmount %1 不等於明細稅額合計 %2")
                        .arg(decimal::text(*tax), decimal::text(taxes));
    if (total && *total != amounts)
        problems << QStringLiteral("Amount/TotalAmount %1 不等於明細金額合計 %2")
                        .arg(decimal::text(*total), decimal::text(amounts));
}

void checkCancel(const Node &root, QStringList &problems)
{
    // Cancelling on the invoice's own day is allowed. An absent CancelDate is empty and sorts
    // before a date, so it adds this problem to the one for the missing element.
    if (root.value(QStringLiteral("CancelDate")) < root.value(QStringLiteral("InvoiceDate")))
        problems << QStringLiteral("CancelDate 早於 InvoiceDate");
}

void checkBlank(const Node &root, QStringList &problems)
{
    const Node *details = root.child(QStringLiteral("Details"));
    if (!details)
        return;
    QList<std::pair<int, int>> ranges;
    for (const Node &item : details->children) {
        // Well-formed numbers have eight digits and fit an int; other texts were reported by their
        // pattern.
        const int begin = item.value(QStringLiteral("InvoiceBeginNo")).toInt();
        const int end = item.value(QStringLiteral("InvoiceEndNo")).toInt();
        if (begin > end)
            problems << QStringLiteral("%1 的起號大於迄號").arg(item.path);
        // Both ends belong to a range, so two overlap when each begins no later than the other
        // ends: 10 to 19 and 19 to 25 share 19, while 20 to 25 would pass. A range is compared
        // with those before it, so a pair is reported once.
        for (const auto &[b, e] : ranges)
            if (begin <= e && b <= end)
                problems << QStringLiteral("%1 與前面的號碼重疊").arg(item.path);
        ranges.append({begin, end});
    }
}

// Read the whole document into nodes; a problem text when it is not well-formed or not allowed.
QString readDocument(const QByteArray &xml, Node &root, QString &namespaceUri)
{
    QXmlStreamReader reader(xml);
    // The path from the root to the element being read. The pointers go into the children lists,
    // which may move when they grow; they stay valid because a list grows only while its owner is
    // the innermost open element, when none of its own members is on this stack.
    QList<Node *> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // A missing encoding is accepted, as XML then defaults to UTF-8.
            if (!reader.documentEncoding().isEmpty()
                && reader.documentEncoding().compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
                return QStringLiteral("編碼是 %1，應該是 UTF-8").arg(reader.documentEncoding());
            break;
        case QXmlStreamReader::DTD:
            // A document type could declare entities; the guide's messages have none.
            return QStringLiteral("不可有 DOCTYPE 宣告");
        case QXmlStreamReader::StartElement: {
            Node *node = nullptr;
            if (open.isEmpty()) {
                if (!root.name.isEmpty())
                    return QStringLiteral("有兩個根元素");
                node = &root;
                // The root sets the namespace; the elements below have to share it, and
                // checkMessage derives the kind from it.
                namespaceUri = reader.namespaceUri().toString();
            } else {
                if (reader.namespaceUri() != namespaceUri)
                    return QStringLiteral("%1 不在訊息的命名空間").arg(reader.name().toString());
                open.last()->children.append(Node{});
                node = &open.last()->children.last();
            }
            node->name = reader.name().toString();
            // Worked out before the node joins the stack, so the stack's size is its depth: 0
            // gives an empty path for the root, 1 gives "Main", 2 gives "Main/Seller".
            node->path = open.size() <= 0   ? QString()
                         : open.size() == 1 ? node->name
                                            : open.last()->path + u'/' + node->name;
            open.append(node);
            break;
        }
        case QXmlStreamReader::EndElement: open.removeLast(); break;
        case QXmlStreamReader::Characters:
            // One text can arrive in several pieces, so each is appended.
            if (!open.isEmpty())
                open.last()->text += reader.text();
            break;
        default: break;
        }
    }
    // A parse error also ends the loop, so it is looked for here; root may then be half filled,
    // and the caller drops it.
    if (reader.hasError())
        return QStringLiteral("不是正確的 XML（第 %1 行）：%2").arg(reader.lineNumber()).arg(reader.errorString());
    if (root.name.isEmpty())
        return QStringLiteral("沒有根元素");
    return {};
}

// Fills the verdict's number and day from whatever was read, even when the message has problems.
void identify(const Node &root, MigKind kind, MigVerdict &verdict)
{
    const Node *main = root.child(QStringLiteral("Main"));
    switch (kind) {
    case MigKind::F0401:
        if (main) {
            verdict.number = main->value(QStringLiteral("InvoiceNumber"));
            verdict.day = main->value(QStringLiteral("InvoiceDate"));
        }
        break;
    case MigKind::F0501:
        verdict.number = root.value(QStringLiteral("CancelInvoiceNumber"));
        // The day of a cancellation is that of the invoice, not of the cancelling.
        verdict.day = root.value(QStringLiteral("InvoiceDate"));
        break;
    case MigKind::G0401:
        if (main) {
            verdict.number = main->value(QStringLiteral("AllowanceNumber"));
            verdict.day = main->value(QStringLiteral("AllowanceDate"));
        }
        break;
    case MigKind::E0402: {
        const Node *details = root.child(QStringLiteral("Details"));
        const Node *first = details ? details->child(QStringLiteral("BranchTrackBlankItem")) : nullptr;
        // For period 11402, track AB and a first range from 00000010 the number is
        // "11402AB_00000010"; no day is set.
        if (main && first)
            verdict.number = main->value(QStringLiteral("YearMonth")) + main->value(QStringLiteral("InvoiceTrack"))
                             + u'_' + first->value(QStringLiteral("InvoiceBeginNo"));
        break;
    }
    }
}

} // namespace

MigVerdict checkMessage(const QByteArray &xml)
{
    MigVerdict verdict;
    // Before any tree is built: each element below keeps its whole path.
    if (const std::optional<QString> tooBig = xmlBoundsProblem(xml, kMessageBounds)) {
        verdict.problems << *tooBig;
        return verdict;
    }
    Node root;
    QString namespaceUri;
    if (const QString problem = readDocument(xml, root, namespaceUri); !problem.isEmpty()) {
        verdict.problems << problem;
        return verdict;
    }
    for (const MigKind kind : kAllMigKinds)
        if (namespaceUri == migNamespace(kind))
            verdict.kind = kind;
    if (!verdict.kind) {
        verdict.problems << QStringLiteral("命名空間「%1」不是 4.1 版的訊息").arg(namespaceUri);
        return verdict;
    }
    const Rule &rule = ruleOf(*verdict.kind);
    if (root.name != rule.name) {
        verdict.problems
            << QStringLiteral("根元素是 %1，%2 訊息應該是 %3").arg(root.name, kindCode(*verdict.kind), rule.name);
        return verdict;
    }
    // Structure comes first: the checks after it skip parts that are missing because this call has
    // reported them.
    checkChildren(root, rule.children, verdict.problems);
    identify(root, *verdict.kind, verdict);
    switch (*verdict.kind) {
    case MigKind::F0401: checkInvoice(root, verdict.problems); break;
    case MigKind::F0501: checkCancel(root, verdict.problems); break;
    case MigKind::G0401: checkAllowance(root, verdict.problems); break;
    case MigKind::E0402: checkBlank(root, verdict.problems); break;
    }
    return verdict;
}

} // namespace nalo::einvoice
