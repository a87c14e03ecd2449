/*
 * Moves booklets in the ledger table 發票本 from free to given, proposes how many each stall needs,
 * and rebuilds a stall's booklet file from the ledger. The file is not amended: writeBookletFile
 * queries the rows again and writes the complete list, so the ledger has to be changed before it
 * is called. giveBooklets keeps that order.
 */
#include "einvoice/Booklets.h"

#include "data/Schema.h"
#include "einvoice/Allocation.h"
#include "einvoice/EinvoiceRules.h"
#include "shared/DurableFiles.h"
#include "shared/NaloError.h"
#include "shared/OutputFile.h"
#include "shared/Today.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>

namespace nalo::einvoice {

namespace {

[[noreturn]] void refuse(const QString &why)
{
    throw NaloError(err::InvalidArgument, why);
}

// The period before this one ("11512" → "11510", "11502" → "11412").
QString previousPeriod(const QString &period)
{
    const int year = period.left(3).toInt();
    const int month = period.mid(3).toInt();
    // The zero padding keeps the result at five digits: 11510 gives month 8, written 08. Without
    // it the text would not match the 期別 stored in the ledger.
    return month == 2 ? QStringLiteral("%1").arg(year - 1, 3, 10, QChar(u'0')) + QStringLiteral("12")
                      : QStringLiteral("%1%2").arg(year, 3, 10, QChar(u'0')).arg(month - 2, 2, 10, QChar(u'0'));
}

} // namespace

QString periodOrToday(const QString &period)
{
    return period.isEmpty() ? periodOf(today::date()) : period;
}

// An empty folder means that no file is wanted: nothing is written and the returned path is empty.
// Booklets in states other than 已配發 and 已申報空白 do not appear in the file at all.
QString writeBookletFile(Connection &merge, const QString &companyBan, const QString &store, const QString &stall,
                         const QString &folder)
{
    if (folder.isEmpty())
        return {};
    BookletFile file{companyBan, store, stall, {}, {}};
    merge.forEach(QStringLiteral("SELECT 期別, 字軌, 起號, 迄號, 狀態, 下一號 FROM 發票本 WHERE 門市 = ? AND 攤位 = ? "
                                 "AND 狀態 IN (?, ?) ORDER BY 期別, 字軌, 起號"),
                  {store, stall, booklet::Given, booklet::Blank}, [&](const QSqlQuery &q) {
                      const QString state = q.value(4).toString();
                      BookletLine line{q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(),
                                       q.value(3).toLongLong()};
                      if (state == booklet::Given)
                          file.booklets << line;
                      else {
                          line.from = q.value(5).toLongLong(); // the part reported blank
                          // When the next number has passed the end, for example 12345650 in a
                          // booklet ending at 12345649, no blank part is left. Written out, it
                          // would be a reversed range, and readBookletFile would refuse the whole
                          // file.
                          if (line.from <= line.to)
                              file.blanks << line;
                      }
                  });
    durable::ensureFolder(folder);
    durable::OutputFile out(QDir(folder).filePath(bookletFileName(store, stall)));
    out.write(bookletFileBytes(file));
    out.commit();
    return out.path();
}

GivenBooklets giveBooklets(Connection &merge, const QString &companyBan, const QString &store, const QString &stall,
                           int count, const QString &period, const QString &folder)
{
    static const QRegularExpression storeForm(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    static const QRegularExpression stallForm(QStringLiteral("^[A-Za-z0-9]$"));
    if (!storeForm.match(store).hasMatch())
        refuse(QStringLiteral("門市代號「%1」不對：一到十個英文字母或數字").arg(store));
    if (!stallForm.match(stall).hasMatch())
        refuse(QStringLiteral("攤位代號「%1」不對：一個英文字母或數字").arg(stall));
    if (!validPeriod(period))
        refuse(QStringLiteral("期別「%1」不對：民國年三碼加雙月兩碼，例如 11512").arg(period));
    // periodEnd is the first day on which the period counts as over, so that day itself is already
    // too late. reportBlanks uses the same boundary and accepts the period from that day on.
    if (periodEnd(period) <= today::date())
        refuse(QStringLiteral("期別 %1（%2）已經結束，不能再配發").arg(period, periodName(period)));
    if (count < 1)
        refuse(QStringLiteral("本數要至少 1 本"));
    schema::ensureTables(merge, schema::bookletTables(), schema::bookletIndexes());
    GivenBooklets given{store, stall, {}, {}};
    // Whether part of a booklet may go to a device is not certain; practice gives whole booklets, so
    // only whole booklets are given.
    merge.inTransaction([&] {
        // The rows are gathered first and updated after the query, so a shortage is found before
        // the first row is touched and the table is not changed while it is being read.
        QList<qint64> rowids;
        merge.forEach(QStringLiteral("SELECT rowid, 字軌, 起號, 迄號 FROM 發票本 WHERE 期別 = ? AND 狀態 = ? "
                                     "ORDER BY 字軌, 起號 LIMIT ?"),
                      {period, booklet::Free, count}, [&](const QSqlQuery &q) {
                          rowids << q.value(0).toLongLong();
                          given.booklets << BookletLine{period, q.value(1).toString(), q.value(2).toLongLong(),
                                                        q.value(3).toLongLong()};
                      });
        if (rowids.size() < count)
            refuse(QStringLiteral("期別 %1 只剩 %2 本未配發的發票本，要配 %3 本；先匯入財政部的配號檔")
                       .arg(period)
                       .arg(rowids.size())
                       .arg(count));
        // The state is tested again in the WHERE, so a row that is no longer free is left as it
        // is.
        for (const qint64 rowid : rowids)
            merge.execute(QStringLiteral("UPDATE 發票本 SET 狀態 = ?, 門市 = ?, 攤位 = ?, 配發日期 = ?, 更新日期 = ? "
                                         "WHERE rowid = ? AND 狀態 = ?"),
                          {booklet::Given, store, stall, today::shortText(), today::shortText(), rowid, booklet::Free});
    });
    // Written only after the transaction, because the file is read back from the ledger. If
    // writing fails, the booklets stay given, and a later writeBookletFile for the stall includes
    // them.
    given.file = writeBookletFile(merge, companyBan, store, stall, folder);
    return given;
}

QList<StallPlan> planBooklets(Connection &merge, const QString &period, int margin)
{
    QList<StallPlan> plans;
    schema::ensureTables(merge, schema::bookletTables(), schema::bookletIndexes());
    // Taken from today's period and not from the planned one: on a day in 11512 the use of 11510
    // is counted, even when planning 11602.
    const QString last = previousPeriod(periodOf(today::date()));
    // A comparison yields 1 or 0 in SQLite, so each sum counts the rows that meet it. Grouping
    // runs over all periods, so a stall without booklets in either of the two still gets a line,
    // with zeros.
    merge.forEach(
        QStringLiteral("SELECT 門市, 攤位, "
                       "sum(期別 = ? AND 下一號 > 起號), sum(期別 = ? AND 狀態 NOT IN (?, ?)) "
                       "FROM 發票本 WHERE 門市 IS NOT NULL GROUP BY 門市, 攤位 ORDER BY 門市, 攤位"),
        {last, period, booklet::Free, booklet::Returned}, [&](const QSqlQuery &q) {
            StallPlan plan{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(), 0};
            // With 3 used, a margin of 1 and 2 held, max(1, 4) - 2 proposes 2. With nothing used,
            // held or added it proposes 1, and a stall holding more than it needs gets 0, not a
            // negative count.
            plan.proposed = std::max(0, std::max(1, plan.used + margin) - plan.held);
            plans << plan;
        });
    return plans;
}

} // namespace nalo::einvoice
