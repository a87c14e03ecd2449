/*
 * Turns a stall's recorded number ranges into a small text report, and at the head office reads
 * such reports back to move the booklet ledger on. numberReportBytes and readNumberReport are the
 * two ends of one format, so a change to one needs the same change in the other. writeNumberReport
 * fills a report from the store's ranges and profile. followNumberReports visits each carried
 * folder, parses its report, checks the company number and updates the ledger in one transaction
 * per report. A refused report becomes a problem text, and the remaining folders are still read.
 */
#include "einvoice/NumberReport.h"

#include "data/Schema.h"
#include "einvoice/Allocation.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/NumberRanges.h"
#include "shared/DurableFiles.h"
#include "shared/InputFiles.h"
#include "shared/NaloError.h"
#include "shared/OutputFile.h"
#include "shared/Today.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace nalo::einvoice {

namespace {

const QByteArray kFirstLine = "NALO-NUMBERS 1";

[[noreturn]] void refuse(const QString &why)
{
    throw NaloError(err::InvalidArgument, QStringLiteral("號碼回報檔不能用：") + why);
}

} // namespace

// The ranges are written in the order they stand in the report, after the four header lines. The
// next number may need nine digits: a range ending at 99999999 that is used up has 100000000 as
// its next, which is why the reader's pattern accepts eight or nine digits there and exactly eight
// for the other two.
QByteArray numberReportBytes(const NumberReport &report)
{
    QByteArray bytes = kFirstLine + "\r\n";
    bytes += "BAN " + report.ban.toLatin1() + "\r\nSTORE " + report.store.toLatin1() + "\r\nSTALL "
             + report.stall.toLatin1() + "\r\nDAY " + report.day.toLatin1() + "\r\n";
    for (const ReportedRange &r : report.ranges)
        bytes += QStringLiteral("RANGE %1 %2 %3 %4 %5\r\n")
                     .arg(r.period, r.track, invoiceNumber(QString(), r.from), invoiceNumber(QString(), r.to),
                          invoiceNumber(QString(), r.next).rightJustified(8, u'0'))
                     .toLatin1();
    return bytes;
}

NumberReport readNumberReport(const QByteArray &bytes)
{
    if (!bytes.startsWith(kFirstLine + "\r\n"))
        refuse(QStringLiteral("第一行不是 %1").arg(QString::fromLatin1(kFirstLine)));
    static const QRegularExpression range(QStringLiteral("^RANGE (\\d{5}) ([A-Z]{2}) (\\d{8}) (\\d{8}) (\\d{8,9})$"));
    static const QRegularExpression day(QStringLiteral("^\\d{8}$"));
    NumberReport report;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromLatin1(lines[i]).trimmed();
        if (line.isEmpty())
            continue;
        const QString word = line.section(u' ', 0, 0);
        // Everything after the first space is the value, so a value that has spaces inside it is
        // kept whole.
        const QString value = line.section(u' ', 1);
        // A DAY line that is not eight digits fails its own test, then fails the range pattern
        // too, and so ends in the refusal of an unreadable line. Unknown words are refused the
        // same way, not skipped.
        if (word == QLatin1String("BAN"))
            report.ban = value;
        else if (word == QLatin1String("STORE"))
            report.store = value;
        else if (word == QLatin1String("STALL"))
            report.stall = value;
        else if (word == QLatin1String("DAY") && day.match(value).hasMatch())
            report.day = value;
        else if (const QRegularExpressionMatch m = range.match(line); m.hasMatch()) {
            const ReportedRange r{m.captured(1), m.captured(2), m.captured(3).toLongLong(), m.captured(4).toLongLong(),
                                  m.captured(5).toLongLong()};
            // The next number may lie from the first number (none used) to one past the last (all
            // used). For 12345600 to 12345649 that allows 12345600 through 12345650; 12345651 is
            // refused.
            if (r.from > r.to || r.next < r.from || r.next > r.to + 1)
                refuse(QStringLiteral("第 %1 行的號碼不對：%2").arg(i + 1).arg(line));
            report.ranges << r;
        } else
            refuse(QStringLiteral("第 %1 行看不懂：%2").arg(i + 1).arg(line));
    }
    // The four header values are required, in whatever order they came. A report without a RANGE
    // line is accepted.
    if (report.ban.isEmpty() || report.store.isEmpty() || report.stall.isEmpty() || report.day.isEmpty())
        refuse(QStringLiteral("少了 BAN、STORE、STALL 或 DAY"));
    return report;
}

void writeNumberReport(Connection &store, const StoreInfo &profile, const QString &carriedFolder, const QString &day)
{
    if (!anyRange(store))
        return;
    // Store and stall are trimmed because followNumberReports compares them as exact text with the
    // ledger's columns.
    NumberReport report{profile.統一編號, profile.地區等級.trimmed(), profile.攤位代號.trimmed(), day, {}};
    for (const NumberRange &r : ranges(store))
        report.ranges << ReportedRange{r.period, r.track, r.from, r.to, r.next};
    durable::ensureFolder(carriedFolder);
    durable::OutputFile out(QDir(carriedFolder).filePath(kNumberReportFile));
    out.write(numberReportBytes(report));
    out.commit();
}

LedgerUpdate followNumberReports(Connection &merge, const QStringList &carriedFolders, const QString &companyBan)
{
    LedgerUpdate update;
    // The tables must exist before the query below, which would otherwise fail on a database that
    // has never held booklets.
    schema::ensureTables(merge, schema::bookletTables(), schema::bookletIndexes());
    // A head office that hands out no booklets (its stalls' numbers came another way) has no ledger to follow.
    if (!merge.value(QStringLiteral("SELECT 1 FROM 發票本 LIMIT 1")).isValid())
        return update;
    for (const QString &folder : carriedFolders) {
        const QString path = QDir(folder).filePath(kNumberReportFile);
        if (!QFileInfo::exists(path))
            continue;
        NumberReport report;
        // Covers only the reading and the company check, so a bad file costs just its own report.
        // A database error in the transaction further down is not caught here and ends the whole
        // run.
        try {
            report = readNumberReport(input::readRegularFile(path, 4 * 1024 * 1024, false));
            if (report.ban != companyBan)
                throw NaloError(err::InvalidArgument,
                                QStringLiteral("統一編號 %1 不是本公司的 %2").arg(report.ban, companyBan));
        } catch (const NaloError &e) {
            update.problems << QStringLiteral("%1：%2").arg(path, e.detail());
            continue;
        }
        // The reported day and the booklet states change together. If the day were stored without
        // the booklets, a later run could pass over an older report whose numbers had not been
        // applied.
        merge.inTransaction([&] {
            const QString last = merge
                                     .value(QStringLiteral("SELECT 最後日期 FROM 攤位回報 WHERE 門市 = ? AND 攤位 = ?"),
                                            {report.store, report.stall})
                                     .toString();
            // Days are yyyyMMdd, so comparing them as text orders them by date. A report of the
            // same day is applied again. The return leaves only this lambda, and the loop goes on
            // with the next folder.
            if (!last.isEmpty() && last > report.day)
                return; // an older day's file loaded after a newer one
            merge.execute(QStringLiteral("INSERT INTO 攤位回報 VALUES (?, ?, ?) ON CONFLICT (門市, 攤位) DO UPDATE SET "
                                         "最後日期 = excluded.最後日期"),
                          {report.store, report.stall, report.day});
            for (const ReportedRange &r : report.ranges) {
                bool given = false;
                // One reported range may cover several booklets, so every ledger row lying wholly
                // inside it is visited.
                merge.forEach(
                    QStringLiteral("SELECT rowid, 起號, 迄號, 狀態, 門市, 攤位 FROM 發票本 WHERE 期別 = ? AND 字軌 = ? "
                                   "AND 起號 >= ? AND 迄號 <= ?"),
                    {r.period, r.track, r.from, r.to}, [&](const QSqlQuery &q) {
                        if (q.value(4).toString() != report.store || q.value(5).toString() != report.stall)
                            return;
                        // Set before the state is looked at: a blank or returned booklet of this
                        // stall still counts as given to it, and raises no problem although its
                        // row stays as it is.
                        given = true;
                        const qint64 first = q.value(1).toLongLong();
                        const qint64 lastNumber = q.value(2).toLongLong();
                        // Brings the range's next number into this booklet. With 12345660 reported
                        // for 12345600 to 12345699, the booklet ending at 12345649 gets 12345650
                        // and is used up, while the one starting at 12345650 gets 12345660 and is
                        // in use. With 12345603 reported, the second booklet gets its own first
                        // number and keeps its state.
                        const qint64 next = std::clamp(r.next, first, lastNumber + 1);
                        const QString state = q.value(3).toString();
                        if (state == booklet::Blank || state == booklet::Returned)
                            return;
                        const QString moved = next > lastNumber ? booklet::UsedUp
                                              : next > first    ? booklet::InUse
                                                                : state;
                        update.booklets += merge.execute(
                            QStringLiteral("UPDATE 發票本 SET 狀態 = ?, 下一號 = ?, 更新日期 = ? WHERE rowid = ?"),
                            {moved, next, today::shortText(), q.value(0).toLongLong()});
                    });
                if (!given)
                    update.problems << QStringLiteral(
                                           "%1：門市 %2 攤位 %3 回報的 %4 期 %5 到 %6 不是總公司配給它的發票本")
                                           .arg(path, report.store, report.stall, r.period,
                                                invoiceNumber(r.track, r.from), invoiceNumber(r.track, r.to));
            }
        });
    }
    return update;
}

} // namespace nalo::einvoice
