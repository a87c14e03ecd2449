/*
 * Runs the one-day conversion over the days of a period found in the history database, and
 * supplies the texts shown around it. The days are looked up first, then converted one by one in
 * date order from a single row source and gathered with their results. The report turns that list
 * into a line per day and a separate text of problems.
 */
#include "history/HistoryConversion.h"

#include "history/HistoryRows.h"
#include "history/HistorySchema.h"
#include "shared/Today.h"

namespace nalo::history {

QList<DayConversion> convertHistory(PgConnection &db, Connection &store, consolidation::ConversionRequest request,
                                    const QDate &from, const QDate &to, Progress &progress)
{
    requireHistory(db);
    QList<QDate> days;
    // The load writes these daily sums per batch, day and stall, so DISTINCT is needed to get a
    // day once. It leaves lines with 沖銷欄 'Y' out, so a day of only such lines is not found here.
    // When from is after to, nothing matches and the result is empty.
    const PgResult found =
        db.exec(QStringLiteral("SELECT DISTINCT 交易日期 FROM 每日攤位銷售 WHERE 交易日期 BETWEEN $1 AND $2 "
                               "ORDER BY 1"),
                {from.toString(Qt::ISODate), to.toString(Qt::ISODate)});
    for (int r = 0; r < found.rows(); ++r)
        days << QDate::fromString(found.text(r, 0), Qt::ISODate);
    QList<DayConversion> conversions;
    HistoryRows rows(db);
    // Keeps convertDay's own steps out of progress, which counts days.
    NoProgress quiet;
    progress.report(0, days.size());
    for (const QDate &day : days) {
        // request is a copy, so the caller's day stays unchanged.
        request.day = day;
        conversions << DayConversion{day, consolidation::convertDay(rows, store, request, quiet)};
        progress.report(conversions.size(), days.size());
    }
    return conversions;
}

Message historyPeriodQuestion()
{
    return {QStringLiteral("   要從銷售歷史轉換一段期間嗎？\n   （否：只轉換總合銷售檔中日期欄的這一天）   "),
            QStringLiteral("銷售歷史"), BoxIcon::Question, BoxButtons::YesNo};
}

QString periodFromPrompt()
{
    return QStringLiteral("期間的第一天（yyyy/mm/dd）");
}

QString periodToPrompt()
{
    return QStringLiteral("期間的最後一天（yyyy/mm/dd）");
}

QString periodTitle()
{
    return QStringLiteral("從銷售歷史轉換");
}

QDate typedDay(const QString &text)
{
    const QString trimmed = text.trimmed();
    // MM is the month in Qt's formats; mm would mean minutes.
    const QDate slashed = QDate::fromString(trimmed, QStringLiteral("yyyy/MM/dd"));
    return slashed.isValid() ? slashed : QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
}

Message periodRefusedMessage()
{
    return {QStringLiteral("   日期不對，請寫成 yyyy/mm/dd，最後一天不可早於第一天   "), periodTitle(),
            BoxIcon::Exclamation};
}

Message historyConversionReport(const QDate &from, const QDate &to, const QList<DayConversion> &days)
{
    QStringList lines;
    lines << QStringLiteral("%1 到 %2 有銷售的 %3 天已轉換：")
                 .arg(today::shortText(from), today::shortText(to))
                 .arg(days.size());
    QStringList problems;
    for (const DayConversion &day : days) {
        QStringList written;
        if (!day.result.listPath.isEmpty())
            written << QStringLiteral("發票明細表 %1 張發票").arg(day.result.listedInvoices);
        if (!day.result.transferPath.isEmpty())
            written << QStringLiteral("轉MRG檔 %1 張傳票").arg(day.result.vouchers);
        // Counts only; the texts follow below. A day with 12 listed invoices, no transfer file and
        // 2 problems reads "發票明細表 12 張發票，轉MRG檔沒有寫出（2 個問題）".
        if (!day.result.problems.isEmpty())
            written << QStringLiteral("轉MRG檔沒有寫出（%1 個問題）").arg(day.result.problems.size());
        lines << QStringLiteral("  %1：%2").arg(today::shortText(day.day), written.join(QStringLiteral("，")));
        for (const QString &problem : day.result.problems)
            problems << today::shortText(day.day) + QStringLiteral(" ") + problem;
    }
    return {lines.join(u'\n'), QStringLiteral("工作完成"),
            problems.isEmpty() ? BoxIcon::Information : BoxIcon::Exclamation, BoxButtons::Ok, problems.join(u'\n')};
}

} // namespace nalo::history
