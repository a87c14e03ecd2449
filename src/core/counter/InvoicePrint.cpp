/*
 * Builds the cash-register invoice as one byte buffer and sends it to the printer channel.
 * printInvoice reads the lines with reprintCopy unless it is a deposit, and passes them to
 * invoiceBytes. That prints a heading, then a deposit or sales body, then the closing sequence,
 * all through one Invoice object. The heading also counts the forms, and the count goes back to
 * the caller so that the serial can be advanced by it.
 */
#include "counter/InvoicePrint.h"

#include "counter/Checkout.h"
#include "counter/SaleLines.h"
#include "platform/LptChannel.h"
#include "shared/Amounts.h"
#include "shared/Big5.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <cmath>

namespace nalo::counter {

namespace {

const QString kColumnTitles = QStringLiteral("料號        單價   數量    小計");
// A page holds twelve rows; after the twelfth the form is ejected.
constexpr int kRowsPerPage = 12;
constexpr int kBodyLines = 14;

// A zero or negative count gives no blanks, so a number too wide for its column pushes the rest of
// the row to the right instead of failing.
QString blanks(int n)
{
    return n > 0 ? QString(n, u' ') : QString();
}

// A number between a leading blank (or its minus sign) and a trailing blank.
QString number(double x)
{
    return (x < 0 ? QString() : QStringLiteral(" ")) + plainNumber(x) + QStringLiteral(" ");
}

// Width of the number alone; the blanks that number() puts around it are not counted, so every
// column width used with it has to allow for them.
int digits(double x)
{
    return int(plainNumber(x).size());
}

// Collects the printout in memory. It keeps a reference to the PrintInput, not a copy, so the
// input must outlive it.
class Invoice {
public:
    Invoice(const PrintInput &input) : m_input(input) {}

    void line(const QString &text = QString())
    {
        m_bytes += big5::encode(text);
        m_bytes += "\r\n";
    }

    void emptyLines(int count)
    {
        for (int i = 0; i < count; ++i)
            line();
    }

    // Every heading starts a new invoice form.
    void invoiceHeading()
    {
        ++m_forms;
        const StoreInfo &store = m_input.store;
        line(store.店別);
        line(QStringLiteral("地址: ") + store.門市地址);
        line(QStringLiteral("電話: ") + store.門市電話 + QStringLiteral(" #") + store.統一編號);
        line(QStringLiteral("   ") + m_input.dateText);
        line(QStringLiteral("     ") + m_input.taxNumber);
        line(QStringLiteral("       ") + maskCardNumber(m_input.cardNumber));
        line();
        if (m_input.deposit || m_input.settlement)
            line(QStringLiteral("訂單號碼: ") + m_input.orderNumber + QStringLiteral("(") + number(m_input.orderDeposit)
                 + QStringLiteral(")"));
    }

    // The form feed has to go out before the heading: it ejects the full form, and the heading
    // then prints on the next one and raises the form count.
    void pageBreak()
    {
        line(QStringLiteral("\x0c"));
        invoiceHeading();
    }

    // The control bytes are appended directly, without passing through the Big5 encoder that
    // line() uses.
    void close() { m_bytes += QByteArrayLiteral("\x1bp\x0c\r\n"); }

    QByteArray bytes() const { return m_bytes; }
    int forms() const { return m_forms; }

private:
    const PrintInput &m_input;
    QByteArray m_bytes;
    int m_forms = 0;
};

bool hasTaxNumber(const PrintInput &input)
{
    return !input.taxNumber.isEmpty();
}

bool cardPayment(const PrintInput &input)
{
    return !input.cardNumber.isEmpty();
}

void depositBody(Invoice &invoice, const PrintInput &input)
{
    const double a = numericValue(input.depositText);
    const int length = int(input.depositText.size());
    invoice.line(kColumnTitles);
    // The amount starts at the same column as on the payment line below: a Chinese character is
    // two columns wide, so 4 + 17 + 1 + 8 and 4 + 26 both come to 30, less the length of the
    // amount.
    invoice.line(QStringLiteral("訂金") + blanks(17) + QStringLiteral("1") + blanks(8 - length) + number(a));
    invoice.emptyLines(12);
    if (hasTaxNumber(input)) {
        // Net is the deposit less its tax, so the two printed figures add up to the deposit
        // exactly.
        invoice.line(blanks(29 - length) + number(a - taxAmount(a)));
        invoice.line(blanks(25) + number(taxAmount(a)));
    } else {
        invoice.emptyLines(2);
    }
    invoice.line((cardPayment(input) ? QStringLiteral("刷卡") : QStringLiteral("現金")) + blanks(26 - length)
                 + number(a));
}

void salesBody(Invoice &invoice, const PrintInput &input, const QList<PrintLine> &lines)
{
    const qsizetype n = lines.size();
    double total = 0;
    // The total is needed before the first row prints, because the settlement row and the closing
    // row both use it.
    for (const PrintLine &l : lines)
        total += l.小計;

    invoice.line(kColumnTitles);
    if (input.settlement)
        invoice.line(QStringLiteral("電腦週邊一批") + blanks(8) + QStringLiteral("1") + blanks(3) + number(total));

    int counter = 0; // rows on the current page
    double running = 0;
    for (const PrintLine &l : lines) {
        ++counter;
        // The unit price is printed in whole units, and running adds up these rounded prices
        // rather than the stored 小計.
        const double p = roundHalfEven(l.價格);
        const double q = l.數量;
        if (!input.settlement) {
            const QString head = l.料號 + blanks(10 - digits(p));
            const QString quantity = blanks(3 - digits(q)) + number(q);
            // The closing row takes up what is left of T, so the printed amounts add up to the total even
            // when 小計 differs from price times quantity. A zero quantity has no unit price to give.
            if (counter == n && q != 0) {
                // A sale of one line, quantity 2 at 50 with a 小計 of 90, has r = 90 and u = 45, so
                // the row reads 45, 2 and 90.
                const double r = total - running;
                const double u = r / q;
                invoice.line(head + number(u) + quantity + blanks(7 - digits(r * q)) + number(u * q));
            } else {
                invoice.line(head + number(p) + quantity + blanks(7 - digits(p * q)) + number(p * q));
            }
        }
        running += q * p;
        // The break comes right after the twelfth line, even when no line follows: a sale of
        // exactly twelve lines uses two forms, with the totals on the second.
        if (counter >= kRowsPerPage) {
            invoice.pageBreak();
            counter = 0;
        }
    }
    if (input.settlement)
        counter += 2;
    // Fills up the body so that the amounts below it keep their place: a plain sale of three lines
    // is followed by eleven empty ones.
    invoice.emptyLines(kBodyLines - counter);

    if (hasTaxNumber(input)) {
        const qint32 net = netAmount(total);
        const qint32 tax = taxAmount(total);
        invoice.line(blanks(28 - digits(net)) + number(net));
        invoice.line(blanks(28 - digits(tax)) + number(tax));
    } else {
        // Two empty lines stand in for net and tax, which keeps the payment line at the same
        // height.
        invoice.emptyLines(2);
    }
    const bool card = cardPayment(input);
    // Makes up for the wider card label. Cash takes 7 columns and 信用卡 9, so 7 + 25 - 4 and 9 + 25
    // - 6 both give 28, the column base of the net and tax lines.
    const int k = card && hasTaxNumber(input) ? 6 : 4;
    invoice.line((card ? QStringLiteral("   信用卡") : QStringLiteral("   現金")) + blanks(25 - digits(total) - k)
                 + number(total));
}

} // namespace

QByteArray invoiceBytes(const PrintInput &input, const QList<PrintLine> &lines, int &formsPrinted)
{
    // Cleared first, so a refusal leaves the caller with no forms counted.
    formsPrinted = 0;
    // Without lines the invoice has no total: refuse rather than use up a form on an empty invoice.
    if (!input.deposit && lines.isEmpty())
        throw NaloError(err::InvalidArgument, QStringLiteral("重印檔沒有資料，發票沒有總金額"));
    Invoice invoice(input);
    invoice.invoiceHeading();
    if (input.deposit)
        depositBody(invoice, input);
    else
        salesBody(invoice, input, lines);
    invoice.close();
    formsPrinted = invoice.forms();
    return invoice.bytes();
}

QList<PrintLine> reprintCopy(Connection &connection)
{
    QList<PrintLine> lines;
    for (const SaleLine &line : storedLines(connection, QStringLiteral("重印檔")))
        lines << PrintLine{line.料號, line.數量, line.價格, line.小計};
    return lines;
}

int printInvoice(Connection &connection, const PrintInput &input, const QString &lpt1Path)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    LptChannel channel(lpt1Path);
    QList<PrintLine> lines;
    if (!input.deposit)
        lines = reprintCopy(connection);
    int formsPrinted = 0;
    // The whole invoice is built before anything is written, so a refusal for missing lines sends
    // no bytes to the printer.
    channel.write(invoiceBytes(input, lines, formsPrinted));
    channel.close();
    return formsPrinted;
}

} // namespace nalo::counter
