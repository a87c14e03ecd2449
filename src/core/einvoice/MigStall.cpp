#include "einvoice/MigStall.h"

#include "data/Schema.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/Issue.h"
#include "einvoice/IssuedInvoice.h"
#include "einvoice/MigDecimal.h"
#include "einvoice/MigXml.h"
#include "einvoice/NumberRanges.h"
#include "einvoice/NumberReport.h"
#include "shared/Big5.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QDir>

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace nalo::einvoice {

namespace {

// The day and time texts of a record are written with these forms and parsed with them again in
// storedMessage. Changing one would make the records already stored parse to invalid dates or
// times.
const QString kDay = QStringLiteral("yyyy/MM/dd");
const QString kTime = QStringLiteral("HH:mm:ss");
const QString kConsumerName = QStringLiteral("消費者");
// The reason a same-day return gives its void.
const QString kVoidReason = QStringLiteral("銷貨退回");

// Throws instead of returning nothing, so the builders below can use the invoice without a test of
// their own.
IssuedInvoice issued(Connection &store, const QString &number)
{
    std::optional<IssuedInvoice> invoice = readIssuedInvoice(store, number);
    if (!invoice)
        throw NaloError(err::NoCurrentRow, QStringLiteral("電子發票 %1 沒有存檔").arg(number));
    return *invoice;
}

// Number and name come from the invoice as it was issued, but address, telephone and fax come from
// the profile handed in. A message built again after the profile changed keeps the seller's
// identity and takes the new contact details.
MigParty sellerOf(const IssuedInvoice &invoice, const StoreInfo &profile)
{
    return {invoice.sellerBan, invoice.sellerName, profile.門市地址, QString(), profile.門市電話, profile.門市傳真};
}

// A business buyer is named by its number: the counter takes no company name.
MigParty buyerOf(const IssuedInvoice &invoice)
{
    if (invoice.businessBuyer())
        return {invoice.buyerBan, invoice.buyerBan, {}, {}, {}, {}};
    return {kConsumerBuyer, kConsumerName, {}, {}, {}, {}};
}

// Must choose as buyerOf does, so that a cancel message names the same buyer as the invoice it
// cancels.
QString buyerIdOf(const IssuedInvoice &invoice)
{
    return invoice.businessBuyer() ? invoice.buyerBan : kConsumerBuyer;
}

// The price before tax, to the guide's seven decimals.
QString untaxedPrice(double price)
{
    // The tax is 5 percent and contained in the price: 105 gives 100, and 100 gives 95.2380952.
    return decimal::fromDouble(price / 1.05);
}

// Multiplies the price text as it stands in the message, not the double behind it, so that amount
// and price agree to the last decimal: 95.2380952 times 3 is 285.7142856, while 300 / 1.05 would
// give 285.7142857. A price that does not parse, or a product that decimal::times refuses, puts
// the text NaN in the message instead of a wrong amount.
QString times(const QString &price, int quantity)
{
    const std::optional<qint64> value = decimal::parse(price);
    const std::optional<qint64> product = value ? decimal::times(*value, quantity) : std::nullopt;
    return product ? decimal::text(*product) : QStringLiteral("NaN");
}

MigInvoice invoiceMessage(const IssuedInvoice &invoice, const StoreInfo &profile)
{
    MigInvoice m;
    m.number = invoice.number;
    m.date = invoice.date;
    m.time = invoice.time;
    m.seller = sellerOf(invoice, profile);
    m.buyer = buyerOf(invoice);
    m.donated = invoice.donated();
    m.npoban = invoice.donationCode;
    if (!invoice.carrierType.isEmpty()) {
        m.carrierType = invoice.carrierType;
        m.carrierId1 = m.carrierId2 = invoice.carrierId;
    }
    m.printed = invoice.printed;
    // A business buyer's invoice carries its random code too, as the proof does: the sources leave unsure
    // whether the guide wants it left out there, and this reading has passed the checks so far.
    m.randomNumber = invoice.randomCode;
    int sequence = 0;
    for (const InvoiceItem &item : invoice.billedItems()) {
        // A consumer's lines keep their prices with tax and its TaxAmount is 0; a business buyer's go
        // without, the tax apart. The sources leave the consumer's reading unsure; it is kept as it was.
        const QString price = invoice.businessBuyer() ? untaxedPrice(item.價格) : decimal::fromDouble(item.價格);
        m.items << MigInvoiceItem{item.商品名稱, QString::number(item.數量), price, times(price, item.數量),
                                  ++sequence};
    }
    if (invoice.businessBuyer()) {
        m.salesAmount = QString::number(invoice.salesAmount);
        m.taxAmount = QString::number(invoice.taxAmount);
    } else {
        m.salesAmount = QString::number(invoice.totalAmount);
        m.taxAmount = QStringLiteral("0");
    }
    m.totalAmount = QString::number(invoice.totalAmount);
    return m;
}

MigAllowance allowanceMessage(Connection &store, const IssuedInvoice &invoice, const StoreInfo &profile,
                              const MigRecord &record)
{
    MigAllowance m;
    m.number = record.number;
    m.date = QDate::fromString(record.day, kDay);
    m.seller = sellerOf(invoice, profile);
    m.buyer = buyerOf(invoice);
    qint64 taxes = 0;
    qint64 amounts = 0;
    store.forEach(
        QStringLiteral("SELECT 序號, 原序號, 品名, 數量, 單價, 金額, 稅額 FROM 電子發票折讓明細 WHERE 折讓單號 = ? "
                       "ORDER BY 序號"),
        {record.number}, [&](const QSqlQuery &q) {
            MigAllowanceItem item;
            item.sequence = q.value(0).toInt();
            item.originalSequence = q.value(1).toInt();
            item.originalDescription = q.value(2).toString();
            item.quantity = QString::number(q.value(3).toLongLong());
            item.unitPrice = untaxedPrice(q.value(4).toDouble());
            item.amount = QString::number(q.value(5).toLongLong());
            item.tax = QString::number(q.value(6).toLongLong());
            item.originalInvoiceDate = invoice.date;
            item.originalInvoiceNumber = invoice.number;
            amounts += q.value(5).toLongLong();
            taxes += q.value(6).toLongLong();
            m.items << item;
        });
    m.totalAmount = QString::number(amounts);
    m.taxAmount = QString::number(taxes);
    return m;
}

// Gathers the unused numbers of a period into one message per track, with one entry for each range
// that has numbers left. A track whose ranges are used up gets no message.
QList<MigBlank> blankMessages(Connection &store, const StoreInfo &profile, const QString &period)
{
    QList<MigBlank> messages;
    for (const NumberRange &range : ranges(store)) {
        if (range.period != period || range.left() <= 0)
            continue;
        // Looked up afresh for each range: appending to messages may move its elements, so a
        // pointer kept from an earlier round could dangle.
        MigBlank *blank = nullptr;
        for (MigBlank &m : messages)
            if (m.track == range.track)
                blank = &m;
        if (!blank) {
            messages << MigBlank{profile.統一編號, profile.統一編號, QStringLiteral("07"), period, range.track, {}};
            blank = &messages.last();
        }
        // Both ends are padded to eight digits: next 50 and to 99 become 00000050 and 00000099.
        blank->ranges << MigBlankRange{QStringLiteral("%1").arg(range.next, 8, 10, QChar(u'0')),
                                       QStringLiteral("%1").arg(range.to, 8, 10, QChar(u'0'))};
    }
    return messages;
}

// The period must stay in front with its five characters, because storedMessage reads it back with
// left(5). Period 11402, track AB and mark A107 give 11402AB_A107.
QString blankNumber(const StoreInfo &profile, const MigBlank &blank)
{
    return blank.yearMonth + blank.track + u'_' + stallMark(profile);
}

QStringList writeOne(Connection &store, const StoreInfo &profile, const MigRecord &record, const StallMessages &where)
{
    try {
        const MessageWrite written = writeMessage(
            store, record.kind, record.number, storedMessage(store, profile, record), where.folder, where.schemaFolder);
        return written.problems;
    } catch (const NaloError &error) {
        return {error.detail()};
    }
}

// The period and track of a blank number: what finds its ranges again, whatever mark the number has.
QString periodAndTrack(const QString &blankNumber)
{
    return blankNumber.section(u'_', 0, 0);
}

} // namespace

QString stallMark(const StoreInfo &profile)
{
    static const QRegularExpression plain(QStringLiteral("^[0-9A-Za-z]*$"));
    if (plain.match(profile.地區等級).hasMatch())
        return profile.地區等級 + profile.攤位代號;
    // Codes of n bytes take the values after those of every shorter code: one number per code, then
    // ten per code for the stall digit. Four Big5 bytes and a digit stay below 36^7.
    const QByteArray code = big5::encode(profile.地區等級);
    quint64 value = 0;
    quint64 shorter = 0;
    quint64 power = 1;
    for (const char byte : code) {
        shorter += power;
        power *= 256;
        value = value * 256 + static_cast<unsigned char>(byte);
    }
    const QChar stall = profile.攤位代號.isEmpty() ? QChar(u'0') : profile.攤位代號[0];
    const quint64 mark = (shorter + value) * 10 + (stall.isDigit() ? quint64(stall.digitValue()) : 0);
    return QString::number(mark, 36).toUpper().rightJustified(7, u'0');
}

void splitAllowance(QList<AllowanceLine> &lines, qint64 untaxedLeft, qint64 taxLeft)
{
    double gross = 0;
    for (const AllowanceLine &line : lines)
        gross += line.price * double(line.quantity);
    // The allowance as a whole, as its invoice was taxed: rounding line by line would not add up to it.
    // What an allowance cut back to the invoice's untaxed amount leaves of its sum is tax, as far as the
    // invoice's tax goes: the allowances of a whole invoice add up to it.
    const qint64 untaxed = qBound<qint64>(0, untaxedAmount(gross), qMax<qint64>(untaxedLeft, 0));
    const qint64 tax = qBound<qint64>(0, std::llround(gross) - untaxed, qMax<qint64>(taxLeft, 0));
    // Each total shared out in proportion to the lines' amounts, the remainders to the largest fractions.
    const auto share = [&](qint64 whole, qint64 AllowanceLine::*part) {
        QList<std::pair<double, qsizetype>> fractions;
        qint64 given = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const double exact = gross > 0 ? double(whole) * lines[i].price * double(lines[i].quantity) / gross : 0;
            lines[i].*part = qint64(std::floor(exact));
            given += lines[i].*part;
            fractions.append({exact - std::floor(exact), i});
        }
        std::stable_sort(fractions.begin(), fractions.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        for (qsizetype k = 0; given < whole && !fractions.isEmpty(); k = (k + 1) % fractions.size(), ++given)
            ++(lines[fractions[k].second].*part);
    };
    share(untaxed, &AllowanceLine::untaxed);
    share(tax, &AllowanceLine::tax);
}

QByteArray storedMessage(Connection &store, const StoreInfo &profile, const MigRecord &record)
{
    switch (record.kind) {
    case MigKind::F0401: return migXml(invoiceMessage(issued(store, record.number), profile));
    case MigKind::F0501: {
        const IssuedInvoice invoice = issued(store, record.invoice);
        return migXml(MigCancel{invoice.number, invoice.date, buyerIdOf(invoice), invoice.sellerBan,
                                QDate::fromString(record.day, kDay), QTime::fromString(record.time, kTime),
                                record.reason});
    }
    case MigKind::G0401: return migXml(allowanceMessage(store, issued(store, record.invoice), profile, record));
    case MigKind::E0402:
        for (const MigBlank &blank : blankMessages(store, profile, record.number.left(5)))
            if (periodAndTrack(blankNumber(profile, blank)) == periodAndTrack(record.number))
                return migXml(blank);
        throw NaloError(err::NoCurrentRow, QStringLiteral("%1 沒有空白號碼").arg(record.number));
    }
    return {};
}

namespace {

// The record of a message about one whole invoice: its F0401 or its F0501.
void recordInvoiceMessage(Connection &store, MigKind kind, const QString &invoice, const QDate &day, const QTime &time,
                          const QString &reason = QString())
{
    MigRecord record;
    record.kind = kind;
    record.number = record.invoice = invoice;
    record.day = day.toString(kDay);
    record.time = time.toString(kTime);
    record.reason = reason;
    recordMessage(store, record);
}

} // namespace

void recordIssueMessage(Connection &store, const QString &invoice, const QDate &day, const QTime &time)
{
    recordInvoiceMessage(store, MigKind::F0401, invoice, day, time);
}

void recordVoid(Connection &store, const QString &invoice, const QDate &day, const QTime &time)
{
    recordInvoiceMessage(store, MigKind::F0501, invoice, day, time, kVoidReason);
}

QString recordAllowance(Connection &store, const StoreInfo &profile, const QString &invoice,
                        const QList<qint64> &takenRowids, const QDate &day, const QTime &time)
{
    ensureMessageTables(store);
    // The day's next count after the highest given, so a number is never given twice.
    const QString prefix = stallMark(profile) + day.toString(QStringLiteral("yyMMdd"));
    const int last = store
                         .value(QStringLiteral("SELECT max(CAST(substr(訊息號碼, ?) AS INTEGER)) FROM 電子發票訊息 "
                                               "WHERE 訊息別 = 'G0401' AND substr(訊息號碼, 1, ?) = ?"),
                                {prefix.size() + 1, prefix.size(), prefix})
                         .toInt();
    const QString number = prefix + QStringLiteral("%1").arg(last + 1, 3, 10, QChar(u'0'));
    MigRecord record;
    record.kind = MigKind::G0401;
    record.number = number;
    record.invoice = invoice;
    record.day = day.toString(kDay);
    record.time = time.toString(kTime);
    recordMessage(store, record);

    // The lines' places on the invoice as issued: its own rows in the order sold, counter-rows left out.
    // A settlement that deducted deposits billed one line: every line taken back is part of it.
    // (An invoice not stored has nothing to bound the allowance by; its message is refused later.)
    const std::optional<IssuedInvoice> original = readIssuedInvoice(store, invoice);
    const QList<InvoiceItem> billed = original ? original->billedItems() : QList<InvoiceItem>();
    const bool oneLine = original && original->depositDeducted > 0;
    QHash<qint64, int> place;
    int sequence = 0;
    store.forEach(QStringLiteral("SELECT rowid FROM 銷售主檔 WHERE 發票號碼 = ? AND 沖銷欄 <> 'C' ORDER BY rowid"),
                  {invoice}, [&](const QSqlQuery &q) { place.insert(q.value(0).toLongLong(), ++sequence); });
    QList<AllowanceLine> lines;
    for (const qint64 rowid : takenRowids) {
        store.forEach(QStringLiteral("SELECT 商品名稱, 數量, 價格 FROM 銷售主檔 WHERE rowid = ?"), {rowid},
                      [&](const QSqlQuery &q) {
                          AllowanceLine line;
                          line.place = oneLine ? 1 : place.value(rowid);
                          line.name = oneLine ? billed.first().商品名稱 : q.value(0).toString();
                          line.quantity = q.value(1).toLongLong();
                          line.price = q.value(2).toDouble();
                          lines << line;
                      });
    }
    // What the invoice's earlier allowances took of its untaxed amount and its tax.
    qint64 untaxedTaken = 0;
    qint64 taxTaken = 0;
    store.forEach(
        QStringLiteral("SELECT total(金額), total(稅額) FROM 電子發票折讓明細 WHERE 原發票號碼 = ? AND 折讓單號 <> ?"),
        {invoice, number}, [&](const QSqlQuery &q) {
            untaxedTaken = std::llround(q.value(0).toDouble());
            taxTaken = std::llround(q.value(1).toDouble());
        });
    constexpr qint64 kUnbounded = std::numeric_limits<qint64>::max() / 2;
    splitAllowance(lines, original ? original->salesAmount - untaxedTaken : kUnbounded,
                   original ? original->taxAmount - taxTaken : kUnbounded);
    int line = 0;
    for (const AllowanceLine &l : lines)
        store.execute(QStringLiteral("INSERT INTO 電子發票折讓明細 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {number, ++line, invoice, l.place, l.name, l.quantity, l.price, l.untaxed, l.tax});
    return number;
}

// The second half of recording: reads the record back by kind and number, then builds and writes
// its file.
QStringList writeRecordedMessage(Connection &store, const StoreInfo &profile, MigKind kind, const QString &number,
                                 const StallMessages &where)
{
    try {
        return writeOne(store, profile, messageRecord(store, kind, number), where);
    } catch (const NaloError &error) {
        return {error.detail()};
    }
}

OutboxResult runOutbox(Connection &store, const StoreInfo &profile, const StallMessages &where)
{
    ensureMessageTables(store);
    if (schema::hasEinvoiceTables(store)) {
        // An invoice stored without its message's record (by a version that recorded it after the commit).
        QStringList missing;
        store.forEach(QStringLiteral("SELECT 發票號碼 FROM 電子發票 WHERE 發票號碼 NOT IN "
                                     "(SELECT 訊息號碼 FROM 電子發票訊息 WHERE 訊息別 = 'F0401') ORDER BY 發票號碼"),
                      {}, [&](const QSqlQuery &q) { missing << q.value(0).toString(); });
        if (!missing.isEmpty())
            store.inTransaction([&] {
                for (const QString &number : missing) {
                    const IssuedInvoice invoice = issued(store, number);
                    recordIssueMessage(store, number, invoice.date, invoice.time);
                }
            });
    }
    const MessageBuilder build = [&](Connection &c, const MigRecord &r) { return storedMessage(c, profile, r); };
    return repairOutbox(store, build, where.folder, where.schemaFolder);
}

CarryResult carryWithExport(Connection &store, const StoreInfo &profile, const QString &exportPath,
                            const StallMessages &where)
{
    // A store that has never had an e-invoice has nothing to carry, and its export stays a pure read.
    if (!hasMessageTables(store) && !schema::hasEinvoiceTables(store))
        return {};
    const OutboxResult outbox = runOutbox(store, profile, where);
    CarryResult carried = carryMessages(store, exportPath, where.folder);
    // The numbers go back with the day: the head office's booklet ledger follows them.
    const QFileInfo exported(exportPath);
    writeNumberReport(store, profile, exported.absoluteDir().filePath(carriedFolderName(exported.fileName())),
                      today::digits());
    Q_UNUSED(outbox); // what could not be written again is listed by the carry as left behind
    return carried;
}

// Uses the same allowanceMessage as the XML, so the printed slip and the message show the same
// amounts. Throws NaloError when the invoice is not stored.
QStringList allowanceSlipLines(Connection &store, const StoreInfo &profile, const QString &allowanceNumber)
{
    const MigRecord record = messageRecord(store, MigKind::G0401, allowanceNumber);
    const IssuedInvoice invoice = issued(store, record.invoice);
    const MigAllowance allowance = allowanceMessage(store, invoice, profile, record);
    const QString dateForm = QStringLiteral("yyyy-MM-dd");
    QStringList lines = {QStringLiteral("銷貨退回折讓證明單"),
                         QStringLiteral("折讓單號 %1").arg(allowance.number),
                         QStringLiteral("折讓日期 %1").arg(allowance.date.toString(dateForm)),
                         QStringLiteral("賣方 %1").arg(invoice.sellerBan),
                         invoice.sellerName,
                         QStringLiteral("買方 %1").arg(invoice.businessBuyer() ? invoice.buyerBan : kConsumerName),
                         QStringLiteral("原發票 %1").arg(hyphenated(invoice.number)),
                         QStringLiteral("發票日期 %1").arg(invoice.date.toString(dateForm))};
    for (const MigAllowanceItem &item : allowance.items) {
        lines << QStringLiteral("%1 %2").arg(item.originalSequence).arg(item.originalDescription);
        lines << QStringLiteral("  數量 %1 未稅 %2 稅 %3").arg(item.quantity, item.amount, item.tax);
    }
    // The money handed back is the untaxed total plus the tax, for example 300 + 15 = 315.
    lines << QStringLiteral("合計 未稅 %1 稅額 %2").arg(allowance.totalAmount, allowance.taxAmount)
          << QStringLiteral("退還金額 %1").arg(allowance.totalAmount.toLongLong() + allowance.taxAmount.toLongLong())
          << QStringLiteral("買方簽收：") << QStringLiteral("________________");
    return lines;
}

// All texts go into one arg call, which replaces the places in a single pass; with chained calls,
// a %1 inside a problem text would be taken for a place to fill.
Message messageProblemBox(MigKind kind, const QString &number, const QStringList &problems)
{
    return {QStringLiteral("交易已存檔，但電子發票訊息 %1 %2 沒有寫出：\n%3\n改正後執行 naloctl einvoice outbox 補寫。")
                .arg(kindCode(kind), number, problems.join(u'\n')),
            QStringLiteral("電子發票訊息"), BoxIcon::Exclamation};
}

Message slipProblemBox(const QString &allowanceNumber, const QString &why)
{
    return {QStringLiteral(
                "退貨已存檔，但折讓證明單 %1 沒有在收據印表機印出。\n原因：%2\n處理好之後以 naloctl einvoice slip %1 "
                "再印。")
                .arg(allowanceNumber, why),
            QStringLiteral("折讓證明單"), BoxIcon::Exclamation};
}

QStringList carryLines(const CarryResult &carried)
{
    QStringList lines;
    if (carried.carried > 0)
        lines << QStringLiteral("已帶出電子發票訊息 %1 個到 %2")
                     .arg(carried.carried)
                     .arg(QDir::toNativeSeparators(carried.folder));
    for (const QString &problem : carried.problems)
        lines << QStringLiteral("電子發票訊息沒有帶出：") + problem;
    return lines;
}

BlankResult writeBlankMessages(Connection &store, const StoreInfo &profile, const QString &period,
                               const StallMessages &where)
{
    if (!validPeriod(period))
        throw NaloError(
            err::InvalidArgument,
            QStringLiteral("期別「%1」不對：請寫民國年三位數加雙月份，例如 11402 是 114年01-02月").arg(period));
    if (today::date() < periodEnd(period))
        throw NaloError(err::InvalidArgument, QStringLiteral("%1 還沒有結束，到 %2 才能申報空白號碼")
                                                  .arg(periodName(period), periodEnd(period).toString(kDay)));
    BlankResult result;
    result.messages = blankMessages(store, profile, period);
    for (const MigBlank &blank : result.messages) {
        MigRecord record;
        record.kind = MigKind::E0402;
        record.number = blankNumber(profile, blank);
        record.day = today::shortText();
        record.time = QTime::currentTime().toString(kTime);
        store.inTransaction([&] { recordMessage(store, record); });
        // A rerun must not make a carried report unsent again: it went with its export.
        if (messageRecord(store, record.kind, record.number).state == state::Carried) {
            result.carried << record.number;
            continue;
        }
        const QStringList problems = writeOne(store, profile, record, where);
        if (problems.isEmpty())
            result.written << QDir(where.folder).filePath(messageFileName(record.kind, record.number));
        else
            result.problems << record.number + QStringLiteral("：") + problems.join(QStringLiteral("；"));
    }
    return result;
}

} // namespace nalo::einvoice
