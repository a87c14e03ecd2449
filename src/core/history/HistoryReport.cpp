#include "history/HistoryReport.h"

#include "history/HistorySchema.h"

namespace nalo::history {

namespace {

// Columns a text takes on a terminal.
int displayWidth(const QString &text)
{
    int width = 0;
    for (const QChar ch : text)
        width += ch.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

ReportTable historyReport(PgConnection &db, const ReportRequest &request)
{
    requireHistory(db);
    // An unset filter is an empty text, not NULL (a null QString is sent as NULL).
    const auto filter = [](const QString &text) { return text.trimmed().isEmpty() ? QStringLiteral("") : text.trimmed(); };
    const QStringList parameters = {request.from.toString(Qt::ISODate), request.to.toString(Qt::ISODate),
                                    filter(request.store), filter(request.stall)};
    // The day and stall reports read the batches' daily sums; the product report reads the sales rows.
    const QString summaryWhere = QStringLiteral(
        "WHERE s.交易日期 BETWEEN $1 AND $2 AND ($3 = '' OR btrim(b.門市代號) = $3) AND ($4 = '' OR btrim(s.攤位代號) = $4)");
    QString sql;
    ReportTable table;
    switch (request.by) {
    case ReportGrouping::Day:
        table.heading = {QStringLiteral("日期"), QStringLiteral("筆數"), QStringLiteral("發票數"), QStringLiteral("數量"),
                         QStringLiteral("營業額")};
        table.textColumns = 1;
        sql = QStringLiteral("SELECT to_char(s.交易日期, 'YYYY/MM/DD'), sum(s.筆數), sum(s.發票數), sum(s.數量), "
                             "trim_scale(sum(s.營業額)) FROM 每日攤位銷售 s JOIN 載入批次 b USING (批次) %1 "
                             "GROUP BY s.交易日期 ORDER BY s.交易日期")
                  .arg(summaryWhere);
        break;
    case ReportGrouping::Stall:
        table.heading = {QStringLiteral("門市代號"), QStringLiteral("攤位代號"), QStringLiteral("筆數"), QStringLiteral("發票數"),
                         QStringLiteral("數量"), QStringLiteral("營業額")};
        table.textColumns = 2;
        sql = QStringLiteral("SELECT btrim(b.門市代號) AS 門市, btrim(s.攤位代號) AS 攤位, sum(s.筆數), sum(s.發票數), "
                             "sum(s.數量), trim_scale(sum(s.營業額)) FROM 每日攤位銷售 s JOIN 載入批次 b USING (批次) %1 "
                             "GROUP BY 門市, 攤位 ORDER BY 門市, 攤位")
                  .arg(summaryWhere);
        break;
    case ReportGrouping::Product:
        table.heading = {QStringLiteral("料號"), QStringLiteral("商品名稱"), QStringLiteral("筆數"), QStringLiteral("數量"),
                         QStringLiteral("營業額")};
        table.textColumns = 2;
        sql = QStringLiteral("SELECT btrim(s.料號) AS 料號, min(s.商品名稱), count(*), sum(s.數量), "
                             "trim_scale(sum(s.數量 * s.價格)) FROM 歷史銷售 s JOIN 載入批次 b USING (批次) %1 "
                             "AND s.沖銷欄 = 'N' GROUP BY 1 ORDER BY 1")
                  .arg(summaryWhere);
        break;
    }
    const PgResult rows = db.exec(sql, parameters);
    for (int r = 0; r < rows.rows(); ++r) {
        QStringList row;
        for (int c = 0; c < table.heading.size(); ++c)
            row << rows.text(r, c);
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
    QString text;
    const auto line = [&](const QStringList &cells) {
        QStringList padded;
        for (int c = 0; c < cells.size(); ++c) {
            const QString fill(widths[c] - displayWidth(cells[c]), u' ');
            padded << (c < table.textColumns ? cells[c] + fill : fill + cells[c]);
        }
        text += padded.join(QStringLiteral("  ")).trimmed() + u'\n';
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
        for (const QString &field : row)
            fields << csvField(field);
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    return text;
}

} // namespace nalo::history
