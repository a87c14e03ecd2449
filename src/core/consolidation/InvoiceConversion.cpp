/*
 * Turns one day's sales rows into two Big5 text files: a list with subtotals, and a
 * comma-separated transfer file. convertDay runs the list first and the transfer second; both
 * share one Pass for the progress and one ConversionResult for counts, paths and problems. Each
 * writer walks invoices that the ConversionRows source has already grouped and sorted, gathers
 * lines in a byte buffer, and sets its path in the result only after the file's commit. A problem
 * does not stop the transfer pass, so one run reports them all, but a single one keeps that file
 * from being committed.
 */
#include "consolidation/InvoiceConversion.h"

#include "consolidation/MergeTableRows.h"
#include "einvoice/EinvoiceRules.h"
#include "shared/Amounts.h"
#include "shared/Big5.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"
#include "shared/OutputFile.h"
#include "shared/Today.h"

#include <QDir>
#include <QSqlQuery>

namespace nalo::consolidation {

namespace {

const QString kListHeading = QStringLiteral("  發票日期  發票種類  發票號碼             含稅價格      攤位代號");
// More problems than this are counted in the box and listed in its details.
constexpr int kProblemsShown = 15;

// A width already used up gives no blanks, so callers may subtract text lengths without checking
// the sign.
QString blanks(qsizetype n)
{
    return n > 0 ? QString(n, u' ') : QString();
}

// The signed text followed by a blank: how the list prints a number.
QString printed(double value)
{
    return signedText(value) + u' ';
}

QByteArray line(const QString &text)
{
    return big5::encode(text) + "\r\n";
}

// Progress of one conversion, handed from the list to the transfer: done runs on across both
// files, so total must count the day's rows once for each file written.
struct Pass {
    Progress &progress;
    qint64 done = 0;
    qint64 total = 0;
    void advance(qint64 rows)
    {
        done += rows;
        progress.report(done, total);
    }
};

// Prints a subtotal whenever the kind or the stall changes, so the source must deliver each
// stall's invoices of one kind together. Prices 100 and 200 of kind T followed by 50 of kind H
// give a subtotal line of 300 before the third invoice and one of 50 at the end.
void writeList(ConversionRows &rows, const QDate &day, const QString &path, Pass &pass, ConversionResult &result)
{
    durable::OutputFile file(path);
    QByteArray bytes = line(kListHeading) + line(QString());
    double subtotal = 0;
    QString previousKind;
    QString previousStall;
    // Taking the number's length off 54 makes every subtotal end in the same column: 300 prints as
    // four characters with its leading blank, so 50 blanks come before it.
    const auto subtotalLine = [&] {
        bytes += line(QStringLiteral("合計:") + blanks(54 - signedText(subtotal).size()) + printed(subtotal));
    };
    rows.forEachInvoice(day, [&](const ConversionRows::Invoice &row) {
        // Counted before the zero test below, since the rows of an unlisted invoice are part of
        // the total too.
        pass.advance(row.rows);
        const double price = exactAmount(row.price);
        if (price == 0)
            return;
        const QString kind = invoiceKindName(row.kind);
        const QString &stall = row.stall;
        // A group whose amounts cancel out to zero gets no subtotal line, and nothing has to be
        // reset for the next one.
        if (subtotal != 0 && (kind != previousKind || stall != previousStall)) {
            subtotalLine();
            subtotal = 0;
        }
        subtotal = exactAmount(subtotal + price);
        // "電子發票" is a character wider than the other kinds' names: the price column stays where it is.
        const int wider = qMax(0, int(kind.size()) - 3) * 2;
        // The gap shrinks as the price grows, so prices end in one column: 1500 takes five
        // characters and leaves 13 blanks, or 11 after a four-character kind. At least one blank
        // stays, however long the price.
        bytes += line(QStringLiteral("  ") + row.date + QStringLiteral("   ") + kind + QStringLiteral("  ") + row.number
                      + blanks(qMax(1, 18 - int(signedText(price).size()) - wider)) + printed(price) + blanks(5)
                      + printed(numericValue(stall)));
        ++result.listedInvoices;
        previousKind = kind;
        previousStall = stall;
        // Passes the lines on in pieces of about 64 KiB, so a large day is not held in memory as a
        // whole.
        if (bytes.size() >= 1 << 16) {
            file.write(bytes);
            bytes.clear();
        }
    });
    // The last group has no change after it to trigger its subtotal. A day without invoices still
    // gets the heading and a subtotal of zero.
    subtotalLine();
    file.write(bytes);
    file.commit();
    result.listPath = file.path();
}

// The fields of one line of the transfer file; a value that does not fit its field, or that holds the
// separator, is a problem of the invoice rather than a shifted column in the accounting package.
class TransferLine {
public:
    // Keeps a reference to the caller's problem list, which must outlive the line. An empty where
    // leaves the problems without a prefix.
    TransferLine(QStringList &problems, QString where) : m_problems(problems), m_where(std::move(where)) {}

    // Takes the text as it is, with neither width nor comma checked: for constants, and for values
    // built or checked elsewhere.
    TransferLine &fixed(const QString &text)
    {
        m_fields << text;
        return *this;
    }

    // Fills up with blanks on the right: "AB" in a width of 4 becomes "AB  ". A longer text is
    // reported but not cut, and still goes through the comma check, so one text can add two
    // problems.
    TransferLine &padded(const QString &text, int width, const QString &what)
    {
        if (text.size() > width)
            problem(QStringLiteral("%1「%2」超過 %3 個字").arg(what, text).arg(width));
        return value(text.leftJustified(width, u' '), what);
    }

    TransferLine &value(const QString &text, const QString &what)
    {
        if (text.contains(u','))
            problem(QStringLiteral("%1「%2」含有逗號").arg(what, text));
        m_fields << text;
        return *this;
    }

    QByteArray bytes() const { return line(m_fields.join(u',')); }

private:
    void problem(const QString &text)
    {
        m_problems << (m_where.isEmpty() ? text : m_where + QStringLiteral("：") + text);
    }

    QStringList &m_problems;
    QString m_where;
    QStringList m_fields;
};

// Writes each voucher as a "@@" line, a header line and its item lines. Voucher numbers count up
// within a stall, so the source must deliver a stall's invoices in one run: a stall coming back
// later would start at 001 again.
void writeTransfer(ConversionRows &rows, Connection &store, const ConversionRequest &request, const QString &path,
                   Pass &pass, ConversionResult &result)
{
    durable::OutputFile file(path);
    QByteArray bytes;
    const QString rocDay = rocDate(request.day);
    const QString r = QString::number(today::rocYear(request.day));
    const QString period = r + request.day.toString(QStringLiteral("MM"));
    // The month takes a single character here, unlike in rocDay and period: 12 May 2003 gives
    // 92512, and 12 October 2003 gives 92A12.
    const QString voucherDay = r + monthCode(request.day.month()) + request.day.toString(QStringLiteral("dd"));
    const QString storeCode = request.storeCode;
    int counter = 0;
    QString previousStall;
    // The store code stands in every voucher: its problems are told once, before the invoices'.
    TransferLine(result.problems, QString()).padded(storeCode.trimmed(), 4, QStringLiteral("門市代號"));

    rows.forEachOrderInvoice(request.day, [&](const ConversionRows::Invoice &row) {
        pass.advance(row.rows);
        if (!row.order.trimmed().isEmpty())
            return; // an invoice of a customer order is not transferred
        const double price = exactAmount(row.price);
        const qint32 net = netAmount(price);
        const double tax = exactTax(price);
        // Left out before the counter moves, so a skipped invoice leaves no gap in the voucher
        // numbers.
        if (net == 0)
            return;
        // The voucher carries the stall number plus one: stall 1 is written as 2.
        const QString stallText = plainNumber(numericValue(row.stall) + 1);
        if (stallText == previousStall) {
            ++counter;
        } else {
            counter = 1;
            previousStall = stallText;
        }
        const QString invoice = row.number;
        const QString where = QStringLiteral("發票 %1").arg(invoice.trimmed());

        TransferLine header(result.problems, where);
        // The third field is the voucher number. Store A01, stall 1, second voucher of 12 May
        // 2003: A01, 92512, 2 and 002 join to A01925122002.
        header.fixed(QStringLiteral("5"))
            .fixed(rocDay)
            .fixed(storeCode + voucherDay + stallText + sequenceText(counter))
            .fixed(blanks(10))
            .fixed(storeCode + QStringLiteral("333301A"))
            .fixed(storeCode.trimmed().leftJustified(4, u' '))
            .fixed(blanks(50))
            .fixed(QStringLiteral("0"))
            .fixed(QStringLiteral("O   "))
            .fixed(blanks(2))
            .fixed(QStringLiteral("電腦轉帳"))
            .fixed(blanks(8))
            .fixed(QStringLiteral("A  "))
            .fixed(blanks(8))
            .fixed(QStringLiteral("2"))
            .fixed(rocDay)
            .value(invoice, QStringLiteral("發票號碼"));
        header.padded(plainNumber(net), 14, QStringLiteral("未稅金額"))
            .value(transferKindCode(row.kind), QStringLiteral("發票種類"))
            .fixed(QStringLiteral("0"))
            .fixed(QStringLiteral("0"))
            .padded(plainNumber(tax), 14, QStringLiteral("稅額"))
            .fixed(blanks(12))
            .fixed(blanks(20))
            .fixed(QStringLiteral("0") + blanks(13))
            .fixed(period);
        bytes += line(QStringLiteral("@@"));
        bytes += header.bytes();
        // Counted while the lines are built, before it is known whether the file will be kept;
        // transferPath tells whether it was written.
        ++result.vouchers;
        result.lastInvoice = invoice;

        // Filtered into a list of its own first, because the loop below must know which item is
        // the last. An invoice left without items gets its header and no item line.
        QList<ConversionRows::Item> items;
        for (const ConversionRows::Item &item : rows.items(invoice, request.day))
            // An order-deposit line carries no product.
            if (item.part.trimmed() != QStringLiteral("N"))
                items << item;
        // Every item takes its own line amount; the last written takes what is left of the net, so the
        // item lines add up to the voucher.
        double untaxed = 0;
        // With a net of 286 and two items whose own nets are 95 and 190, the lines carry 95 and
        // 191. A single item takes the whole net.
        for (qsizetype k = 0; k < items.size(); ++k) {
            const ConversionRows::Item &item = items[k];
            const double amount =
                k + 1 == items.size() ? net - untaxed : netAmount(lineAmount(item.price, item.quantity));
            untaxed += amount;
            const QVariant product =
                store.value(QStringLiteral("SELECT 產品編號 FROM 料號主檔 WHERE 料號 = ?"), {item.part});
            const QString part = item.part.trimmed();
            // Either problem leaves the product field blank and the loop goes on, so the remaining
            // items and invoices are checked in the same run.
            if (!product.isValid())
                result.problems << where + QStringLiteral("：料號 %1 不在料號主檔").arg(part);
            else if (product.toString().trimmed().isEmpty())
                result.problems << where + QStringLiteral("：料號 %1 在料號主檔沒有產品編號").arg(part);
            TransferLine itemLine(result.problems, where);
            itemLine.padded(product.toString().trimmed(), 20, QStringLiteral("料號 %1 的產品編號").arg(part))
                .fixed(blanks(10))
                .fixed(QStringLiteral("0") + blanks(13))
                .padded(plainNumber(item.quantity), 14, QStringLiteral("料號 %1 的數量").arg(part))
                .padded(plainNumber(amount), 14, QStringLiteral("料號 %1 的未稅金額").arg(part))
                .fixed(blanks(12))
                .fixed(blanks(12))
                .fixed(blanks(12));
            bytes += itemLine.bytes();
            ++result.itemLines;
        }
        if (bytes.size() >= 1 << 16) {
            file.write(bytes);
            bytes.clear();
        }
    });
    if (!result.problems.isEmpty())
        return; // the file is dropped unwritten: the earlier one of that name stays
    file.write(bytes);
    file.commit();
    result.transferPath = file.path();
}

} // namespace

QString monthCode(int month)
{
    return month < 10 ? QString::number(month) : QString(QChar(u'A' + (month - 10)));
}

QString rocDate(const QDate &day)
{
    return QString::number(today::rocYear(day)) + day.toString(QStringLiteral("MMdd"));
}

// The leading blank stands where the minus sign would, so 5 and -5 take the same width in the
// list.
QString signedText(double value)
{
    return value < 0 ? plainNumber(value) : u' ' + plainNumber(value);
}

QString invoiceKindName(const QString &code)
{
    if (code == QLatin1String("T"))
        return QStringLiteral("手三聯");
    if (code == QLatin1String("H"))
        return QStringLiteral("手二聯");
    if (code == QLatin1String("E"))
        return QStringLiteral("收銀機");
    if (code == einvoice::kKindCode)
        return einvoice::kKindName;
    return code;
}

QString transferKindCode(const QString &code)
{
    if (code == QLatin1String("T"))
        return QStringLiteral("3");
    if (code == QLatin1String("H"))
        return QStringLiteral("2");
    // The accounting package books an e-invoice as it books a cash-register invoice.
    if (code == QLatin1String("E") || code == einvoice::kKindCode)
        return QStringLiteral("6");
    return code;
}

QString sequenceText(int counter)
{
    return QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0'));
}

QString invoiceListPath(const QString &folder, const QDate &day)
{
    return QDir(folder).absoluteFilePath(today::digits(day) + QStringLiteral("inv.txt"));
}

QString transferPath(const QString &folder, const QDate &day)
{
    return QDir(folder).absoluteFilePath(today::digits(day) + QStringLiteral("inv.mrg"));
}

// The rowid order is the same on every run, so the same item is last each time and takes the rest
// of the net. The parameters are bound by position: invoice number, then date text.
QString voucherItemsStatement()
{
    // The unary + keeps the planner on the invoice-number index: the date index would read the whole day
    // for every invoice.
    return QStringLiteral(
        "select * from 總合銷售檔 where 發票號碼 = ? and 沖銷欄 <> 'Y' and +交易日期 = ? order by rowid");
}

ConversionResult convertDay(ConversionRows &rows, Connection &store, const ConversionRequest &request,
                            Progress &progress)
{
    ConversionResult result;
    if (!request.list && !request.transfer)
        return result;
    durable::ensureFolder(request.folder);
    Pass pass{progress};
    // 500 rows with both files asked for make a total of 1000, because each writer reports the
    // day's rows once.
    pass.total = rows.rowsOfDay(request.day) * ((request.list ? 1 : 0) + (request.transfer ? 1 : 0));
    progress.report(0, pass.total);
    if (request.list)
        writeList(rows, request.day, invoiceListPath(request.folder, request.day), pass, result);
    if (request.transfer)
        writeTransfer(rows, store, request, transferPath(request.folder, request.day), pass, result);
    // Ends the progress at its total even if the rows reported by the source add up to something
    // else.
    progress.report(pass.total, pass.total);
    return result;
}

ConversionResult convertDay(Connection &merge, Connection &store, const ConversionRequest &request, Progress &progress)
{
    MergeTableRows rows(merge);
    return convertDay(rows, store, request, progress);
}

QString outputFilesText(const QString &folder, const QDate &day)
{
    return QDir::toNativeSeparators(QDir(folder).absoluteFilePath(today::digits(day)))
           + QStringLiteral("inv.txt、inv.mrg");
}

Message conversionDoneMessage(const QString &folder)
{
    return {QStringLiteral("         檔案轉換完成          \n檔案在 %1")
                .arg(QDir::toNativeSeparators(QDir(folder).absolutePath())),
            QStringLiteral("工作完成")};
}

// Shows the first problems in the box and all of them in the details: with 18 problems, 15 are
// listed and a last line counts the other 3.
Message conversionProblemsMessage(const ConversionResult &result)
{
    QStringList lines;
    if (!result.listPath.isEmpty())
        lines << QStringLiteral("發票明細表已寫出：%1").arg(QDir::toNativeSeparators(result.listPath));
    lines << QStringLiteral("轉MRG檔沒有寫出，有 %1 個問題要先處理：").arg(result.problems.size());
    for (int i = 0; i < result.problems.size() && i < kProblemsShown; ++i)
        lines << QStringLiteral("  ") + result.problems[i];
    if (result.problems.size() > kProblemsShown)
        lines << QStringLiteral("  …其餘 %1 個問題見詳細資料").arg(result.problems.size() - kProblemsShown);
    return {lines.join(u'\n'), QStringLiteral("轉檔錯誤"), BoxIcon::Stop, BoxButtons::Ok, result.problems.join(u'\n')};
}

} // namespace nalo::consolidation
