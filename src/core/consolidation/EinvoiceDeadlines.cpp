/*
 * Works out which e-invoice deadlines the head office must be told of on a given day. Four
 * independent checks each return a list of Deadline: messages not yet accepted, stalls whose files
 * are late, stalls short of numbers, and fixed calendar dates. headOfficeDeadlines joins them in
 * that order, and deadlineLines and deadlineReport turn a list into text. The day is passed in as
 * today and the facts come from the merge database and the names of the store files. Tables that
 * may be absent are looked up before they are queried, so a database without them gives empty
 * lists.
 */
#include "consolidation/EinvoiceDeadlines.h"

#include "einvoice/Allocation.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/NumberRanges.h"
#include "einvoice/TurnkeyAnswers.h"
#include "einvoice/TurnkeyHandOver.h"
#include "shared/Today.h"

#include <QDir>
#include <QMap>
#include <QSet>
#include <QSqlQuery>

namespace nalo::consolidation {

namespace {

// value gives an invalid QVariant when the query returns no row, which is how a missing table
// shows.
bool hasTable(Connection &merge, const QString &name)
{
    return merge.value(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?"), {name})
        .isValid();
}

bool hasLedger(Connection &merge)
{
    return hasTable(merge, QStringLiteral("發票本"));
}

// A deadline names this many messages; status lists them all.
constexpr int kNamed = 10;

QString day(const QDate &date)
{
    return today::shortText(date);
}

// Told from `from` days before due on; urgent from `urgentFrom` days before.
std::optional<Deadline> dated(const QDate &today, const QDate &due, int from, int urgentFrom, const QString &text,
                              const QString &remedy)
{
    // With due on the 10th and from = 9, nothing is told before the 1st. There is no upper end: a
    // caller that wants silence after due must test for it.
    if (today < due.addDays(-from))
        return std::nullopt;
    // With due on the 10th and urgentFrom = 3, the deadline is urgent from the 7th. A value of -1
    // moves the start to the day after due, so up to and including due it stays a reminder.
    return Deadline{due, today >= due.addDays(-urgentFrom), text, remedy};
}

// The ended periods whose booklets are not all used up or reported blank, oldest first.
QStringList periodsWithBlanks(Connection &merge, const QDate &today)
{
    QStringList periods;
    if (!hasLedger(merge))
        return periods;
    merge.forEach(QStringLiteral("SELECT DISTINCT 期別 FROM 發票本 WHERE 狀態 NOT IN (?, ?) ORDER BY 期別"),
                  {einvoice::booklet::UsedUp, einvoice::booklet::Blank}, [&](const QSqlQuery &q) {
                      const QString period = q.value(0).toString();
                      // periodEnd is the first day after the period, so <= already lets the period
                      // in on that day. A period text that is not valid is skipped before its end
                      // is computed.
                      if (einvoice::validPeriod(period) && einvoice::periodEnd(period) <= today)
                          periods << period;
                  });
    return periods;
}

} // namespace

QList<StoreFileName> storeFilesIn(const QString &folder)
{
    QList<StoreFileName> files;
    for (const QString &name :
         QDir(folder).entryList({QStringLiteral("*.txt"), QStringLiteral("*.bak")}, QDir::Files, QDir::Name)) {
        // A .txt or .bak file whose name does not parse as a store file name is passed over
        // without a message.
        if (const std::optional<StoreFileName> read = parseStoreFileName(name))
            files << *read;
    }
    return files;
}

QList<Deadline> lateStallFiles(const QString &folder, const QDate &today)
{
    QMap<std::pair<QString, QString>, StoreFileName> last; // per store and stall, its latest file
    for (const StoreFileName &file : storeFilesIn(folder)) {
        const std::pair<QString, QString> stall{file.store, file.stall};
        // contains is asked first because last[stall] would insert an empty entry. Of two files
        // for the same day, the first in name order stays.
        if (!last.contains(stall) || last[stall].day < file.day)
            last[stall] = file;
    }
    QList<Deadline> late;
    for (const StoreFileName &file : last) {
        // A stall is on time when its last file is yesterday's or newer, as today's may still
        // come. At the other end, a last file more than kSilentDays old drops the stall.
        if (file.day >= today.addDays(-1) || file.day < today.addDays(-kSilentDays))
            continue;
        // The first day missing: its messages are due by the end of the second day after it.
        const QDate missing = file.day.addDays(1);
        // With today the 10th and a last file of the 8th, the 9th is missing and due on the 11th,
        // so not urgent. With a last file of the 7th, the 8th is missing and due today, so urgent,
        // and the text counts two days, the 8th and 9th.
        const QDate due = missing.addDays(2);
        late << Deadline{
            due, today >= due,
            QStringLiteral(
                "門市 %1 攤位 %2 最後的門市檔是 %3 的，%4 起 %5 天的沒有送到；%4 的電子發票 %6 以前要被平台接受")
                .arg(file.store.trimmed(), file.stall, day(file.day), day(missing))
                .arg(missing.daysTo(today))
                .arg(day(due)),
            QStringLiteral("請攤位做門市匯出，把檔案送到總公司載入（那幾天沒有營業就不必）")};
    }
    return late;
}

QList<Deadline> unacceptedMessages(Connection &merge, const QDate &today)
{
    QList<Deadline> deadlines;
    if (!hasTable(merge, einvoice::kHandOverTable))
        return deadlines;
    QMap<QDate, QStringList> pending; // per event day: "F0401 AB12345678（已交付）"
    QMap<QDate, bool> refused;
    for (const einvoice::MessageStatus &s : einvoice::messageStatuses(merge)) {
        const QDate event = QDate::fromString(s.day, QStringLiteral("yyyyMMdd"));
        // An event of the 5th is first told on the 6th, its last day. An unreadable day is skipped
        // because no due date can be derived from it.
        if (s.state == einvoice::answer::Accepted || !event.isValid() || event.addDays(1) > today)
            continue;
        pending[event] << QStringLiteral("%1 %2（%3）").arg(s.kind, s.number, s.state);
        // One refusal marks the whole day, since the day gets a single remedy and a refused
        // message needs correcting and sending again. A day not seen before starts as false.
        refused[event] = refused[event] || s.state == einvoice::answer::TurnkeyRefused
                         || s.state == einvoice::answer::PlatformRefused;
    }
    // The map is ordered by event day, so the oldest deadline comes first. The text gives the full
    // count but only the first kNamed messages: for 12 it says 12, names 10 and ends with 等.
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const QDate due = it.key().addDays(1);
        deadlines << Deadline{
            due, true,
            QStringLiteral("%1 的 %2 個訊息%3還沒有被平台接受：%4")
                .arg(day(it.key()))
                .arg(it.value().size())
                .arg(today > due ? QStringLiteral("過了期限") : QStringLiteral("到今天結束"))
                .arg(it.value().mid(0, kNamed).join(QStringLiteral("、"))
                     + (it.value().size() > kNamed ? QStringLiteral(" 等") : QString())),
            refused[it.key()]
                ? QStringLiteral("以 naloctl einvoice status --refused 看原因，改正後 naloctl einvoice resend 號碼")
                : QStringLiteral("確認上傳程式正在上傳與下載，再以 naloctl einvoice status 查看")};
    }
    return deadlines;
}

QList<Deadline> stallsRunningLow(Connection &merge, const QDate &today)
{
    QList<Deadline> low;
    if (!hasLedger(merge))
        return low;
    struct Held {
        qint64 left = 0;
        qint64 recent = 0; // its F0401 of the kRateDays before today
        QSet<QDate> days;
    };
    QMap<std::pair<QString, QString>, Held> stalls;
    // What is left of each booklet as the stall's last export told it (下一號), or all of one it has not begun.
    merge.forEach(QStringLiteral("SELECT 門市, 攤位, sum(迄號 - max(起號, coalesce(下一號, 起號)) + 1) FROM 發票本 "
                                 "WHERE 期別 = ? AND 門市 IS NOT NULL AND 狀態 IN (?, ?) GROUP BY 門市, 攤位"),
                  {einvoice::periodOf(today), einvoice::booklet::Given, einvoice::booklet::InUse},
                  [&](const QSqlQuery &q) {
                      // A booklet from 100 to 149 with next number 120 adds 149 - 120 + 1 = 30,
                      // and one not begun adds all 50. The store is trimmed here and in the lookup
                      // below; otherwise padding would keep a stall from matching its messages.
                      stalls[{q.value(0).toString().trimmed(), q.value(1).toString()}].left = q.value(2).toLongLong();
                  });
    // Only stalls holding a booklet of this period can run low, so without one the messages need
    // not be read.
    if (stalls.isEmpty())
        return low;
    if (hasTable(merge, einvoice::kHandOverTable))
        for (const einvoice::MessageStatus &s : einvoice::messageStatuses(merge)) {
            const QDate day = QDate::fromString(s.day, QStringLiteral("yyyyMMdd"));
            const auto it = stalls.find({s.store.trimmed(), s.stall});
            // The rate counts issued invoices from the kRateDays days before today. Today itself
            // is left out, and so are stalls that hold no booklet in the map.
            if (s.kind != QLatin1String("F0401") || it == stalls.end() || !day.isValid() || day >= today
                || day < today.addDays(-einvoice::kRateDays))
                continue;
            ++it->recent;
            it->days << day;
        }
    for (auto it = stalls.cbegin(); it != stalls.cend(); ++it) {
        // The stall's own mark, from the messages it sent.
        if (it->left >= einvoice::fewLeftMark(it->recent, it->days.size()))
            continue;
        // The division rounds up, over the days with sales only: 45 invoices on 4 days give (45 +
        // 3) / 4 = 12 a day. Without sales days it stays 0, which also avoids dividing by zero.
        const qint64 perDay = it->days.isEmpty() ? 0 : (it->recent + it->days.size() - 1) / it->days.size();
        // At 12 a day, 20 numbers left give 20 / 12 = 1, so they run out tomorrow and this is not
        // urgent; 11 left give today and urgent. Without a rate the date is today, and only a
        // stall with no number left is urgent.
        const QDate runsOut = perDay > 0 ? today.addDays(it->left / perDay) : today;
        low << Deadline{
            runsOut, it->left < std::max<qint64>(perDay, 1),
            QStringLiteral("門市 %1 攤位 %2 本期的號碼只剩 %3 號%4")
                .arg(it.key().first, it.key().second)
                .arg(it->left)
                .arg(perDay > 0 ? QStringLiteral("，不到兩天的用量（每天約 %1 號）").arg(perDay) : QString()),
            QStringLiteral(
                "naloctl einvoice booklets give --store %1 --stall %2 --count 本數，發票本檔隨 pnmaster.txt 送去")
                .arg(it.key().first, it.key().second)};
    }
    return low;
}

QList<Deadline> calendarDeadlines(Connection &merge, const QDate &today)
{
    QList<Deadline> deadlines;
    // A period covers two months and ends with an even one. Odd months therefore look back at the
    // period just closed, and even months look ahead to the next.
    const bool oddMonth = today.month() % 2 == 1;
    // Blanks: due by the 10th of the month after the period; the platform mails a reminder on the 7th.
    for (const QString &period : periodsWithBlanks(merge, today)) {
        // periodEnd is the 1st of the month after the period, so nine days more is the 10th.
        const QDate due = einvoice::periodEnd(period).addDays(9);
        // Unlike the two dates below, this one is still told after due, in any month, until the
        // ledger no longer lists the period. Each such period gets its own deadline.
        if (const std::optional<Deadline> d =
                dated(today, due, 9, 3,
                      (today > due ? QStringLiteral("期別 %1 的空白未使用號碼還沒有申報，期限 %2 已經過了")
                                   : QStringLiteral("期別 %1 的空白未使用號碼還沒有申報，期限是 %2"))
                          .arg(einvoice::periodName(period), day(due)),
                      QStringLiteral("每個攤位的期末門市檔都載入後執行 naloctl einvoice blank %1").arg(period)))
            deadlines << *d;
    }
    if (oddMonth) {
        const QString last = einvoice::periodOf(today.addMonths(-1));
        const QDate due(today.year(), today.month(), 15);
        // Told from the 1st to the 15th. The test of today against due drops it afterwards, so
        // with urgentFrom at -1 it is never urgent.
        if (const std::optional<Deadline> d =
                dated(today, due, 14, -1,
                      QStringLiteral("%1 是上期 %2 營業稅申報的期限；過了這天，作廢上期的發票要有稽徵機關的核准文號"
                                     "（F0501 的 ReturnTaxDocumentNumber）")
                          .arg(day(due), einvoice::periodName(last)),
                      QStringLiteral("上期的發票要作廢，請在這天以前作廢")))
            if (today <= due)
                deadlines << *d;
    } else {
        const QString period = einvoice::periodOf(today);
        // periodEnd already lies in the following period, so periodOf of that day names the next
        // one.
        const QString next = einvoice::periodOf(einvoice::periodEnd(period));
        const QDate due(today.year(), today.month(), 20);
        // Zero stands both for no ledger and for no booklets of this period; the text then leaves
        // the count out.
        const qint64 booklets =
            hasLedger(merge)
                ? merge.value(QStringLiteral("SELECT count(*) FROM 發票本 WHERE 期別 = ?"), {period}).toLongLong()
                : 0;
        // Nine days before the 20th is the 11th. As with the filing date, it is dropped once due
        // has passed.
        if (const std::optional<Deadline> d =
                dated(today, due, 9, -1,
                      QStringLiteral("%1 平台依本期 %2 取用的本數%3配發下期 %4 的號碼")
                          .arg(day(due), einvoice::periodName(period),
                               booklets > 0 ? QStringLiteral("（%1 本）").arg(booklets) : QString(),
                               einvoice::periodName(next)),
                      QStringLiteral("下期的本數要改，請在這天以前向平台申請")))
            if (today <= due)
                deadlines << *d;
    }
    return deadlines;
}

QList<Deadline> headOfficeDeadlines(Connection &merge, const QString &folder, const QDate &today)
{
    // A head office that has neither booklets nor messages does not use e-invoices.
    const bool inUse = (hasLedger(merge) && merge.value(QStringLiteral("SELECT 1 FROM 發票本 LIMIT 1")).isValid())
                       || (hasTable(merge, einvoice::kHandOverTable)
                           && merge.value(QStringLiteral("SELECT 1 FROM 電子發票交付 LIMIT 1")).isValid());
    // Both halves of inUse look for the table before reading it, and an existing but empty table
    // does not count as use.
    if (!inUse)
        return {};
    return unacceptedMessages(merge, today) + lateStallFiles(folder, today) + stallsRunningLow(merge, today)
           + calendarDeadlines(merge, today);
}

// One urgent deadline is enough for the warning icon. An empty list gives an empty text with the
// information icon.
Message deadlineReport(const QList<Deadline> &deadlines)
{
    bool urgent = false;
    for (const Deadline &d : deadlines)
        urgent = urgent || d.urgent;
    return {deadlineLines(deadlines).join(u'\n'), QStringLiteral("電子發票期限"),
            urgent ? BoxIcon::Exclamation : BoxIcon::Information};
}

QStringList deadlineLines(const QList<Deadline> &deadlines)
{
    QStringList lines;
    // The three texts go into one arg call, so a percent sign with a digit inside text or remedy
    // is not taken for a placeholder.
    for (const Deadline &d : deadlines)
        lines << QStringLiteral("期限 %1：%2 → %3").arg(day(d.due), d.text, d.remedy);
    return lines;
}

} // namespace nalo::consolidation
