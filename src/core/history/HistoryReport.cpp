#include "history/HistoryReport.h"

#include "history/HistorySchema.h"

#include <algorithm>

namespace nalo::history {

namespace {

// Columns a text takes on a terminal.
int displayWidth(const QString &text)
{
    int width = 0;
    // Units from U+1100 up count as two columns: "A1店" gives 1 + 1 + 2 = 4.
    for (const QChar ch : text)
        width += ch.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

// A text cell that a spreadsheet would take for a formula (=, +, - or @ first) gets an apostrophe in
// front, which the spreadsheet shows as text; numbers are left as they are.
QString csvField(const QString &text, bool isText)
{
    static const QString formulaStarts = QStringLiteral("=+-@");
    if (isText && !text.isEmpty() && formulaStarts.contains(text.front()))
        return QStringLiteral("\"'") + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// A text from the history with its control characters (a tab or line feed in a store code) shown as
// escapes, so that they neither move the terminal's columns nor break a CSV line.
QString visible(const QString &text)
{
    // The C0 and C1 control characters (Unicode's category Cc).
    const auto control = [](QChar ch) { return ch.unicode() < 0x20 || (ch.unicode() >= 0x7f && ch.unicode() < 0xa0); };
    if (std::none_of(text.cbegin(), text.cend(), control))
        return text;
    QString shown;
    for (const QChar ch : text) {
        if (ch == u'\t')
            shown += QStringLiteral("\\t");
        else if (ch == u'\n')
            shown += QStringLiteral("\\n");
        else if (ch == u'\r')
            shown += QStringLiteral("\\r");
        else if (control(ch))
            shown += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += ch;
    }
    return shown;
}

// The whole months inside from..to: [first, end), empty (first == end) when there is none.
std::pair<QDate, QDate> wholeMonths(const QDate &from, const QDate &to)
{
    const QDate first = from.day() == 1 ? from : QDate(from.year(), from.month(), 1).addMonths(1);
    const QDate end = to.addDays(1).day() == 1 ? to.addDays(1) : QDate(to.year(), to.month(), 1);
    return end > first ? std::pair{first, end} : std::pair{first, first};
}

} // namespace

ReportTable historyReport(PgConnection &db, const ReportRequest &request)
{
    requireHistory(db);
    // An unset filter is an empty text, not NULL (a null QString is sent as NULL).
    const auto filter = [](const QString &text) {
        return text.trimmed().isEmpty() ? QStringLiteral("") : text.trimmed();
    };
    const auto [monthsFrom, monthsEnd] = wholeMonths(request.from, request.to);
    const QStringList parameters = {request.from.toString(Qt::ISODate),
                                    request.to.toString(Qt::ISODate),
                                    filter(request.store),
                                    filter(request.stall),
                                    monthsFrom.toString(Qt::ISODate),
                                    monthsEnd.toString(Qt::ISODate)};
    // The day and stall reports read the batches' daily sums; the product report the months' sums for
    // whole months and the sales rows for the days around them.
    const QString summaryWhere = QStringLiteral(
        "WHERE s.交易日期 BETWEEN $1 AND $2 AND ($3 = '' OR btrim(b.門市代號) = $3) AND ($4 = '' OR btrim(s.攤位代號) = $4)");
    const QString sums = QStringLiteral("sum(s.筆數), sum(s.發票數), sum(s.數量), trim_scale(sum(s.營業額)), "
                                        "trim_scale(sum(s.退貨前營業額))");
    const QStringList figures = {QStringLiteral("筆數"), QStringLiteral("發票數"), QStringLiteral("數量"),
                                 QStringLiteral("營業額"), QStringLiteral("退貨前營業額")};
    QString sql;
    ReportTable table;
    switch (request.by) {
    case ReportGrouping::Day:
        table.heading = QStringList{QStringLiteral("日期")} + figures;
        table.textColumns = 1;
        sql = QStringLiteral(
                  "SELECT to_char(s.交易日期, 'YYYY/MM/DD'), %2 FROM 每日攤位銷售 s JOIN 載入批次 b USING (批次) %1 "
                  "GROUP BY s.交易日期 ORDER BY s.交易日期")
                  .arg(summaryWhere, sums);
        break;
    case ReportGrouping::Stall:
        table.heading = QStringList{QStringLiteral("門市代號"), QStringLiteral("攤位代號")} + figures;
        table.textColumns = 2;
        sql = QStringLiteral("SELECT btrim(b.門市代號) AS 門市, btrim(s.攤位代號) AS 攤位, %2 FROM 每日攤位銷售 s "
                             "JOIN 載入批次 b USING (批次) %1 GROUP BY 門市, 攤位 ORDER BY 門市, 攤位")
                  .arg(summaryWhere, sums);
        break;
    case ReportGrouping::Product:
        table.heading = QStringList{QStringLiteral("料號"), QStringLiteral("商品名稱")} + figures;
        table.heading.removeOne(QStringLiteral("發票數"));
        table.textColumns = 2;
        sql =
            QStringLiteral(
                "SELECT 料號, min(商品名稱), sum(筆數), sum(數量), trim_scale(sum(營業額)), trim_scale(sum(退貨前營業額)) FROM ("
                "SELECT m.料號, m.商品名稱, m.筆數, m.數量, m.營業額, m.退貨前營業額 FROM 每月商品銷售 m "
                "WHERE m.月份 >= $5 AND m.月份 < $6 AND ($3 = '' OR btrim(m.門市代號) = $3) AND ($4 = '' OR btrim(m.攤位代號) = $4) "
                "UNION ALL SELECT btrim(s.料號), s.商品名稱, %1 FROM 歷史銷售 s JOIN 載入批次 b USING (批次) "
                "WHERE s.交易日期 BETWEEN $1 AND $2 AND (s.交易日期 < $5 OR s.交易日期 >= $6) AND s.沖銷欄 <> 'Y' "
                "AND ($3 = '' OR btrim(b.門市代號) = $3) AND ($4 = '' OR btrim(s.攤位代號) = $4) GROUP BY 1, 2"
                ") t (料號, 商品名稱, 筆數, 數量, 營業額, 退貨前營業額) GROUP BY 料號 ORDER BY 料號")
                .arg(productSums(QString()));
        break;
    }
    const PgResult rows = db.exec(sql, request.by == ReportGrouping::Product ? parameters : parameters.mid(0, 4));
    table.rows.reserve(rows.rows());
    for (int r = 0; r < rows.rows(); ++r) {
        QStringList row;
        row.reserve(table.heading.size());
        for (int c = 0; c < table.heading.size(); ++c)
            row << (c < table.textColumns ? visible(rows.text(r, c)) : rows.text(r, c));
        table.rows << row;
    }
    return table;
}

QString plainTable(const ReportTable &table)
{
    QList<int> widths;
    for (const QString &heading : table.heading)
        widths << displayWidth(heading);
    for (const QStringList &row : table.rows)
        for (int c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], displayWidth(row[c]));
    qsizetype lineLength = 1;
    for (const int width : widths)
        lineLength += width + 2;
    // Written straight into one text: a month by product is some 200,000 lines.
    QString text;
    text.reserve(lineLength * (table.rows.size() + 1));
    const auto line = [&](const QStringList &cells) {
        const qsizetype start = text.size();
        for (int c = 0; c < cells.size(); ++c) {
            if (c > 0)
                text += QLatin1String("  ");
            const qsizetype fill = widths[c] - displayWidth(cells[c]);
            if (c < table.textColumns) {
                text += cells[c];
                text.resize(text.size() + fill, u' ');
            } else {
                text.resize(text.size() + fill, u' ');
                text += cells[c];
            }
        }
        while (text.size() > start && text.back() == u' ')
            text.chop(1);
        text += u'\n';
    };
    line(table.heading);
    for (const QStringList &row : table.rows)
        line(row);
    return text;
}

QString csvTable(const ReportTable &table)
{
    QString text;
    for (const QStringList &row : QList<QStringList>{table.heading} + table.rows) {
        QStringList fields;
        for (qsizetype c = 0; c < row.size(); ++c)
            fields << csvField(row[c], c < table.textColumns);
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    return text;
}

} // namespace nalo::history
