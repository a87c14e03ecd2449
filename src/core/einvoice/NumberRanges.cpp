/*
 * Keeps the ranges of invoice numbers in 電子發票字軌 and hands the numbers out one at a time. addRange
 * records a range once rangeProblem finds nothing against it, with 下一號 at its first number;
 * takeNumber moves 下一號 on by one for each number it gives. A range is used up when 下一號 has passed
 * 迄號, and its row stays. The functions that only read first ask whether the tables exist and
 * answer as for an empty store if not; takeNumber expects them to be there.
 */
#include "einvoice/NumberRanges.h"

#include "data/Schema.h"
#include "data/StoreCheck.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/MigOutbox.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QSqlQuery>

namespace nalo::einvoice {

namespace {

// Compares with ASCII digits because QChar::isDigit() would also accept full-width ones. Text that
// passes converts with toLongLong() without failing and is at most 99999999.
bool eightDigits(const QString &text)
{
    if (text.size() != 8)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

// Returns the first problem found, worded for the user, or nullopt when the range may be recorded.
// The order matters: the format checks come before the conversion to numbers, and the overlap
// search relies on first not being greater than last.
std::optional<QString> rangeProblem(Connection &connection, const QString &period, const QString &track,
                                    const QString &from, const QString &to)
{
    if (!validPeriod(period))
        return QStringLiteral("期別「%1」不對：期別是民國年三碼加雙月兩碼，例如 115年11-12月 是 11512。").arg(period);
    if (!validTrack(track))
        return QStringLiteral("字軌「%1」不對：字軌是兩個大寫英文字母。").arg(track);
    if (!eightDigits(from) || !eightDigits(to))
        return QStringLiteral("號碼「%1」到「%2」不對：起號與迄號都是八碼數字。").arg(from, to);
    const qint64 first = from.toLongLong();
    const qint64 last = to.toLongLong();
    if (first > last)
        return QStringLiteral("起號 %1 大於迄號 %2。").arg(from, to);
    // Adding 1 to the last number gives the start of the next booklet. 00000050 to 00000149
    // passes, as 50 and 150 both divide by 50; 00000050 to 00000100 is refused, as 101 leaves 1.
    if (first % kBooklet != 0 || (last + 1) % kBooklet != 0)
        return QStringLiteral("號碼 %1 到 %2 不是整本：每本 50 號，起號的末兩碼是 00 或 50，迄號的末兩碼是 49 或 99。")
            .arg(from, to);
    // The store profile becomes the seller of every invoice of the range.
    if (std::optional<QString> seller = sellerProblem(loadStoreInfo(connection)))
        return seller;
    return overlapProblem(connection, track, first, last);
}

std::optional<QString> overlapProblem(Connection &connection, const QString &track, qint64 first, qint64 last)
{
    // Without the tables no range or invoice is recorded that could overlap.
    if (!schema::hasEinvoiceTables(connection))
        return std::nullopt;
    std::optional<QString> problem;
    // Gives the full number with its track, both for the texts and for the bounds of the search
    // among issued invoices below.
    const auto number = [&](qint64 n) { return invoiceNumber(track, n); };
    // Two ranges overlap when each begins no later than the other ends, hence last is bound before
    // first. Against a recorded 100 to 149, a new 50 to 99 is free because 100 is greater than 99,
    // while 50 to 149 is found. The period is not a condition: the same track and numbers clash in
    // any period.
    connection.forEach(
        QStringLiteral("SELECT 期別, 起號, 迄號 FROM 電子發票字軌 WHERE 字軌 = ? AND 起號 <= ? AND 迄號 >= ? "
                       "ORDER BY rowid LIMIT 1"),
        {track, last, first}, [&](const QSqlQuery &q) {
            problem = QStringLiteral("號碼 %1 到 %2 與 %3 已登錄的 %4 到 %5 重疊：發票號碼永遠不能重複，"
                                     "請向總公司確認號碼。")
                          .arg(number(first), number(last), periodName(q.value(0).toString()),
                               number(q.value(1).toLongLong()), number(q.value(2).toLongLong()));
        });
    if (problem)
        return problem;
    // Numbers issued from a range no longer recorded (a store restored or moved) still count.
    connection.forEach(QStringLiteral("SELECT 發票號碼, 開立日期 FROM 電子發票 WHERE 發票號碼 BETWEEN ? AND ? "
                                      "ORDER BY 發票號碼 LIMIT 1"),
                       {number(first), number(last)}, [&](const QSqlQuery &q) {
                           problem =
                               QStringLiteral("號碼 %1 到 %2 之中的 %3 已在 %4 開立過：發票號碼永遠不能重複，"
                                              "請向總公司確認號碼。")
                                   .arg(number(first), number(last), q.value(0).toString(), q.value(1).toString());
                       });
    return problem;
}

// Throws NaloError(err::InvalidArgument) with rangeProblem's text when the range is refused;
// otherwise returns the range as recorded.
NumberRange addRange(Connection &connection, const QString &period, const QString &track, const QString &from,
                     const QString &to)
{
    if (std::optional<QString> problem = rangeProblem(connection, period, track, from, to))
        throw NaloError(err::InvalidArgument, *problem);
    // Comes after the first check, so a refused range does not make the tables.
    schema::ensureEinvoiceTables(connection);
    NumberRange range{period, track, from.toLongLong(), to.toLongLong(), from.toLongLong()};
    connection.inTransaction([&] {
        // Checked again inside the write transaction: another program may have recorded one meanwhile.
        if (std::optional<QString> problem = rangeProblem(connection, period, track, from, to))
            throw NaloError(err::InvalidArgument, *problem);
        // No columns are named, so the six values must follow the table's own order: period,
        // track, first, last, next number, and the day of recording.
        connection.execute(QStringLiteral("INSERT INTO 電子發票字軌 VALUES (?, ?, ?, ?, ?, ?)"),
                           {period, track, range.from, range.to, range.next, today::shortText()});
    });
    return range;
}

// Used-up ranges are listed too; theirs is a next number one above the last. Within a period the
// order is by rowid, the same in which numbers are handed out.
QList<NumberRange> ranges(Connection &connection)
{
    QList<NumberRange> found;
    if (!schema::hasEinvoiceTables(connection))
        return found;
    connection.forEach(QStringLiteral("SELECT 期別, 字軌, 起號, 迄號, 下一號 FROM 電子發票字軌 ORDER BY 期別, rowid"),
                       {}, [&](const Connection::Row &q) {
                           found << NumberRange{q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(),
                                                q.value(3).toLongLong(), q.value(4).toLongLong()};
                       });
    return found;
}

bool anyRange(Connection &connection)
{
    return schema::hasEinvoiceTables(connection)
           && connection.value(QStringLiteral("SELECT 1 FROM 電子發票字軌 LIMIT 1")).isValid();
}

// The range with the lowest rowid is emptied before the next one is begun. After 149 of 100 to 149
// is taken, 下一號 is 150, the row no longer matches and the following range serves.
static const QString kNextOfPeriod = QStringLiteral(
    "SELECT rowid, 字軌, 下一號 FROM 電子發票字軌 WHERE 期別 = ? AND 下一號 <= 迄號 ORDER BY rowid LIMIT 1");
// The same, passing over the tracks of the period whose unused numbers were reported blank (E0402,
// numbered by period and track): a number reported blank is never issued.
static const QString kNextNotReported = QStringLiteral(
    "SELECT rowid, 字軌, 下一號 FROM 電子發票字軌 r WHERE 期別 = ? AND 下一號 <= 迄號 AND NOT EXISTS "
    "(SELECT 1 FROM 電子發票訊息 m WHERE m.訊息別 = 'E0402' AND substr(m.訊息號碼, 1, 7) = r.期別 || r.字軌) "
    "ORDER BY rowid LIMIT 1");

// The longer query reads 電子發票訊息 and would fail where that table does not exist; without it no
// blank report can be recorded either. The first seven characters it compares are period and
// track, such as "11402AB".
static const QString &nextOfPeriod(Connection &connection)
{
    return hasMessageTables(connection) ? kNextNotReported : kNextOfPeriod;
}

// Uses the same query as takeNumber, so it shows the number that would be taken next, but reserves
// nothing: another taker may get it first.
std::optional<QString> peekNumber(Connection &connection, const QString &period)
{
    std::optional<QString> number;
    if (!schema::hasEinvoiceTables(connection))
        return number;
    connection.forEach(nextOfPeriod(connection), {period}, [&](const Connection::Row &q) {
        number = invoiceNumber(q.value(1).toString(), q.value(2).toLongLong());
    });
    return number;
}

// Ten are left of 100 to 149 when the next is 140. A used-up range adds 0, as its next number is
// one above its last, and a period without ranges gives a NULL sum, which converts to 0.
qint64 numbersLeft(Connection &connection, const QString &period)
{
    if (!schema::hasEinvoiceTables(connection))
        return 0;
    return connection.value(QStringLiteral("SELECT sum(迄號 - 下一號 + 1) FROM 電子發票字軌 WHERE 期別 = ?"), {period})
        .toLongLong();
}

// Measures the pace over the kRateDays days before today. Today is left out because it is not over
// yet, and days without an invoice are not counted, so closed days do not lower the average.
qint64 fewLeftMark(Connection &connection, const QDate &today)
{
    if (!schema::hasEinvoiceTables(connection))
        return kFewLeft;
    qint64 issued = 0;
    qint64 days = 0;
    connection.forEach(
        QStringLiteral("SELECT count(*), count(DISTINCT 開立日期) FROM 電子發票 WHERE 開立日期 >= ? AND 開立日期 < ?"),
        {today::shortText(today.addDays(-kRateDays)), today::shortText(today)}, [&](const QSqlQuery &q) {
            issued = q.value(0).toLongLong();
            days = q.value(1).toLongLong();
        });
    return fewLeftMark(issued, days);
}

// Twice the average issued per day, rounded up: 101 invoices on 30 days give (202 + 29) / 30 = 7.
// With nothing issued there is no pace to go by and no divisor, so the fixed kFewLeft stands in.
qint64 fewLeftMark(qint64 issued, qint64 days)
{
    if (issued <= 0 || days <= 0)
        return kFewLeft;
    return (2 * issued + days - 1) / days;
}

// Returns nullopt when the period has no number left to give. It opens no transaction itself, so
// reading the number and moving 下一號 on are one step only inside the caller's transaction; if that
// is rolled back, the number is free again.
std::optional<QString> takeNumber(Connection &connection, const QString &period)
{
    qint64 rowid = -1;
    std::optional<QString> number;
    connection.forEach(nextOfPeriod(connection), {period}, [&](const Connection::Row &q) {
        rowid = q.value(0).toLongLong();
        number = invoiceNumber(q.value(1).toString(), q.value(2).toLongLong());
    });
    // number and rowid are set together, so the initial -1 does not reach the update.
    if (number)
        connection.execute(QStringLiteral("UPDATE 電子發票字軌 SET 下一號 = 下一號 + 1 WHERE rowid = ?"), {rowid});
    return number;
}

// Looks nothing up: the caller must already know, from an empty takeNumber or peekNumber, that the
// period has run out.
QString noNumberLeftText(const QString &period)
{
    return QStringLiteral("  電子發票 %1 的號碼已經用完,請向總公司申請新的號碼 ").arg(periodName(period));
}

} // namespace nalo::einvoice
