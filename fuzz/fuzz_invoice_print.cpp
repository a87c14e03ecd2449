// The cash-register invoice printout: invoiceBytes, netAmount and taxAmount.
//
// Input (UTF-8 lines, fields cut at "|"):
//   store name|address|telephone|store tax number|date
//   buyer's tax number|card number|order number|deposit text|mode|order deposit
//   part|quantity|price|subtotal          one line per row of the reprint copy
// mode is "D" for a deposit invoice, "S" for a settlement, "DS" for both ticked; an empty subtotal
// is quantity times price. Control characters are taken out of the texts: nothing the cashier
// types or the store profile holds carries one onto the printer.

#include "FuzzCheck.h"
#include "counter/InvoicePrint.h"
#include "shared/Amounts.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"

#include <cmath>

using fuzz::show;
using namespace nalo;
using namespace nalo::counter;

namespace {

// Turns any input bytes into one invoice, has invoiceBytes print it, and reads the printed bytes
// back against the layout worked out again from the same input. readCase yields the invoice; a
// refusal is judged in LLVMFuzzerTestOneInput, while a printout goes to Printout::check. That
// method tests the framing first, then cuts the bytes into pages and walks each page line by line
// with a shared cursor, so the expectations must run in printing order. The amounts read from the
// rows are summed on the way and compared with the invoice total at the end.
constexpr int kRowsPerPage = 12;

// The cut to 40 comes before the filter, so 40 characters with 3 control characters among them
// leave 37.
QString printable(const QString &text)
{
    QString kept;
    for (const QChar ch : text.left(40))
        if (ch.category() != QChar::Other_Control)
            kept += ch;
    return kept;
}

// The finite test must come before the clamp: std::clamp hands a NaN through, and the callers'
// casts to 16 and 32 bits need a value in range. With a limit of 32767, 40000 becomes 32767.
double bounded(const QString &field, double limit, double fallback)
{
    const std::optional<double> value = fuzz::parse<double>(field);
    if (!value || !std::isfinite(*value))
        return fallback;
    return std::clamp(*value, -limit, limit);
}

struct Case {
    PrintInput input;
    QList<PrintLine> lines;
};

Case readCase(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Empty pieces are kept, so a line feed at the very end of the input adds one more row; from
    // the third row on, that is an item line with an empty part number.
    QList<QString> rows = text.split(u'\n');
    while (rows.size() < 2)
        rows << QString();
    const auto fieldsOf = [](const QString &row, int count) {
        QList<QString> parts = row.split(u'|');
        // Padding lets the callers index a fixed number of fields in a short row; surplus fields
        // stay in the list and are ignored.
        while (parts.size() < count)
            parts << QString();
        for (QString &part : parts)
            part = printable(part);
        return parts;
    };
    Case c;
    const QList<QString> store = fieldsOf(rows[0], 5);
    c.input.store.店別 = store[0];
    c.input.store.門市地址 = store[1];
    c.input.store.門市電話 = store[2];
    c.input.store.統一編號 = store[3];
    c.input.dateText = store[4];
    const QList<QString> screen = fieldsOf(rows[1], 6);
    c.input.taxNumber = screen[0];
    c.input.cardNumber = screen[1];
    c.input.orderNumber = screen[2];
    c.input.depositText = screen[3];
    // Only the presence of the letter counts. With both ticked, amountOf and check look at the
    // deposit first, so "DS" is expected to print as a deposit.
    c.input.deposit = screen[4].contains(u'D');
    c.input.settlement = screen[4].contains(u'S');
    // The cast drops a fraction, so 12.9 becomes 12. The limit is symmetric, which makes
    // -2147483647 the lowest deposit tried.
    c.input.orderDeposit = qint32(bounded(screen[5], 2147483647.0, 0));
    // Sixty lines are enough for six pages: 60 / 12 + 1.
    for (qsizetype i = 2; i < rows.size() && c.lines.size() < 60; ++i) {
        const QList<QString> row = fieldsOf(rows[i], 4);
        PrintLine line;
        line.料號 = row[0];
        line.數量 = double(qint16(bounded(row[1], 32767, 1))); // a 16-bit quantity, as stored
        line.價格 = bounded(row[2], 1e8, 0);
        // An entered subtotal need not agree with quantity times price, and one that does not
        // parse counts as 0, not as the product. The product here uses the unrounded price: 3 at
        // 10.4 gives 31.2, while an ordinary row prints 10 and 30.
        line.小計 = row[3].isEmpty() ? line.數量 * line.價格 : bounded(row[3], 1e12, 0);
        c.lines << line;
    }
    return c;
}

// What the invoice is for: the deposit, or T, the sum of the rows' subtotals.
double amountOf(const Case &c)
{
    if (c.input.deposit)
        return numericValue(c.input.depositText);
    double total = 0;
    for (const PrintLine &line : c.lines)
        total += line.小計;
    return total;
}

// number(x) of the layout: a blank (or the minus sign), the plain number, a blank.
QString number(double x)
{
    // The minus sign takes the place of the leading blank, so the width stays the same: 5 gives "
    // 5 " and -5 gives "-5 ".
    return (x < 0 ? QString() : QStringLiteral(" ")) + plainNumber(x) + QStringLiteral(" ");
}

QByteArray big5(const QString &text)
{
    // Before "::" the compiler looks up only namespaces and types, so this function does not hide
    // the namespace of the same name.
    return big5::encode(text);
}

// Good for one call of check: the cursor and the printed sums carry over from page to page and are
// not reset at its start.
class Printout {
public:
    Printout(const Case &c, const QByteArray &bytes, int forms) : m_case(c), m_bytes(bytes), m_forms(forms) {}

    void check()
    {
        // The closing bytes, and before them nothing but whole lines ending in CR LF.
        const QByteArray close = QByteArrayLiteral("\x1bp\x0c\r\n");
        // Must hold before the closing bytes are chopped off. Later steps count on a failed
        // expectation ending the run; next, for one, indexes right after its bound check.
        expect(m_bytes.endsWith(close), "ends with ESC p FF CR LF");
        const QByteArray body = m_bytes.chopped(close.size());
        expect(body.endsWith("\r\n"), "the last line ends with CR LF");
        QList<QByteArray> lines = body.split('\n');
        // The body ends in LF, so the split leaves an empty last piece: "a", CR, LF gives "a" with
        // its CR and then "".
        lines.removeLast();
        for (QByteArray &line : lines) {
            expect(line.endsWith('\r'), "every line ends with CR LF");
            // The line's own CR has to go before the search for stray ones. Searching bytes is
            // enough, as the second byte of a Big5 character is never a control code.
            line.chop(1);
            expect(!line.contains('\r') && !line.contains('\x1b'), "no CR or ESC inside a line");
            expect(!line.contains('\x0c') || line == "\x0c", "a form feed stands alone on its line");
        }
        try {
            big5::decode(m_bytes);
        } catch (const NaloError &) {
            fail("the printout is valid Big5");
        }

        // Pages: a form feed line ends each but the last; every page is one form.
        QList<QList<QByteArray>> pages(1);
        // The list starts with one page, so k form feed lines give k + 1 pages. The form feed of
        // the closing bytes was chopped off with them and adds none.
        for (const QByteArray &line : lines) {
            if (line == "\x0c")
                pages.append(QList<QByteArray>());
            else
                pages.last() << line;
        }
        expect(m_forms == pages.size(), "forms counted == form feeds + 1");
        const qsizetype n = m_case.lines.size();
        // Eleven rows take one page, but twelve take two, the second with only the heading and the
        // totals. A settlement follows the same count although it prints no item rows.
        expect(m_forms == (m_case.input.deposit ? 1 : n / kRowsPerPage + 1), "a page holds at most 12 rows");

        for (qsizetype i = 0; i < pages.size(); ++i) {
            m_page = i;
            m_lines = pages[i];
            m_at = 0;
            heading();
            if (i == 0) {
                expectLine(big5(QStringLiteral("料號        單價   數量    小計")),
                           "column titles on the first page only");
                // The return leaves check altogether: a deposit has one page, and the item rows
                // and their sum are not looked at.
                if (m_case.input.deposit)
                    return depositBody();
                if (m_case.input.settlement)
                    expectLine(big5(QStringLiteral("電腦週邊一批") + QString(8, u' ') + QStringLiteral("1")
                                    + QString(3, u' ') + number(total())),
                               "settlement line with the total");
            }
            const qsizetype first = i * kRowsPerPage;
            // With 20 rows the second page covers rows 12 to 19, counted from 0. With exactly 12
            // rows first and last are both 12 there, and no row is read.
            const qsizetype last = qMin(n, first + kRowsPerPage);
            if (!m_case.input.settlement)
                for (qsizetype r = first; r < last; ++r)
                    row(r);
            if (i + 1 < pages.size())
                expect(m_at == m_lines.size(), "a full page ends after its twelfth row");
            else
                totals(last - first + (m_case.input.settlement ? 2 : 0));
        }
        // Applies under the same conditions as the closing row in row(). Subtotals of 31.2 (3 at
        // 10.4) and 5.5 (1 at 5.5) total 36.7; the first row prints 30, so the closing row has to
        // print 6.7. last() needs at least one line, which rests on invoiceBytes refusing an empty
        // invoice.
        if (!m_case.input.settlement && n <= kRowsPerPage && m_case.lines.last().數量 != 0) {
            // The closing row takes up the rest, so the printed amounts add up to the total.
            const double tolerance = 1e-9 * (m_printedMagnitude + std::fabs(total())) + 1e-9;
            // The tolerance grows with the sum of absolute amounts, because large positive and
            // negative rows can cancel to a small total and still leave rounding errors of their
            // own size.
            expect(std::fabs(m_printedSum - total()) <= tolerance,
                   QStringLiteral("row amounts add up to the total: %1 vs %2")
                       .arg(m_printedSum, 0, 'g', 17)
                       .arg(total(), 0, 'g', 17));
        }
    }

private:
    void fail(const QString &property) const
    {
        // File and line passed on are those of this call, the same for every check, so the
        // property text is what tells the checks apart.
        fuzz::fail(property.toUtf8().constData(),
                   QStringLiteral("page %1 line %2\n").arg(m_page + 1).arg(m_at + 1)
                       + QString::fromLatin1(m_bytes.toHex(' ')),
                   __FILE__, __LINE__);
    }
    void expect(bool condition, const char *property) const
    {
        if (!condition)
            fail(QString::fromUtf8(property));
    }
    // Messages for this overload are built even when the condition holds; plain literals go to the
    // other one, which converts only on failure.
    void expect(bool condition, const QString &property) const
    {
        if (!condition)
            fail(property);
    }

    QByteArray next(const char *what)
    {
        expect(m_at < m_lines.size(), QStringLiteral("a line for %1").arg(QLatin1String(what)));
        return m_lines[m_at++];
    }
    void expectLine(const QByteArray &expected, const char *what)
    {
        const QByteArray line = next(what);
        // Compares whole lines byte by byte, so blanks at the end count too.
        expect(line == expected,
               QStringLiteral("%1: %2 instead of %3").arg(QLatin1String(what), show(line), show(expected)));
    }

    double total() const { return amountOf(m_case); }

    // Consumes seven lines on every page, and an eighth for a deposit or settlement. An empty
    // field still takes its line.
    void heading()
    {
        const PrintInput &in = m_case.input;
        expectLine(big5(in.store.店別), "store name");
        expectLine(big5(QStringLiteral("地址: ") + in.store.門市地址), "address");
        expectLine(big5(QStringLiteral("電話: ") + in.store.門市電話 + QStringLiteral(" #") + in.store.統一編號),
                   "telephone");
        expectLine(big5(QStringLiteral("   ") + in.dateText), "date");
        expectLine(big5(QStringLiteral("     ") + in.taxNumber), "buyer's tax number");
        // The card number is printed with all but its last four characters hidden.
        const QByteArray card = next("card number");
        const QByteArray lastFour = big5(in.cardNumber.right(4));
        expect(card.startsWith("       ") && card.endsWith(lastFour), "card line ends with the card's last four");
        // Lengths mix bytes and characters on purpose: the tail is cut off by its Big5 length, the
        // stars are counted per character. "12345678" needs four stars before 5678; a number of
        // four characters or fewer has none.
        const QByteArray hidden = card.mid(7, card.size() - 7 - lastFour.size());
        expect(hidden.count('*') == hidden.size()
                   && hidden.size() == in.cardNumber.size() - in.cardNumber.right(4).size(),
               "the rest of the card number is hidden, one * a character");
        expectLine(QByteArray(), "empty line after the heading");
        if (in.deposit || in.settlement)
            expectLine(big5(QStringLiteral("訂單號碼: ") + in.orderNumber + QStringLiteral("(")
                            + number(in.orderDeposit) + QStringLiteral(")")),
                       "order line");
    }

    // The numbers of a line after its leading text: blank-separated plain numbers.
    QList<QByteArray> numbers(const QByteArray &rest, qsizetype count)
    {
        // Rules out exponents and digit grouping before the tokens are cut.
        for (const char ch : rest)
            expect(ch == ' ' || ch == '-' || ch == '.' || (ch >= '0' && ch <= '9'),
                   "only blanks and numbers after the text");
        QList<QByteArray> tokens;
        for (const QByteArray &token : rest.split(' '))
            if (!token.isEmpty())
                tokens << token;
        // Two numbers printed without a blank between them would merge into one token, and the
        // count would show it.
        expect(tokens.size() == count, QStringLiteral("%1 numbers in %2").arg(count).arg(show(rest)));
        return tokens;
    }

    static double valueOf(const QByteArray &token) { return numericValue(QString::fromLatin1(token)); }

    void row(qsizetype index)
    {
        const PrintLine &l = m_case.lines[index];
        const QByteArray line = next("row");
        const QByteArray part = big5(l.料號);
        expect(line.startsWith(part), QStringLiteral("row %1 starts with its part number").arg(index + 1));
        // The part number is removed by its byte length, since it may itself hold digits or blanks
        // that would pass for numbers.
        const QList<QByteArray> t = numbers(line.mid(part.size()), 3);
        const double p = roundHalfEven(l.價格);
        const double q = l.數量;
        expect(t[1] == plainNumber(q).toLatin1(), QStringLiteral("row %1 quantity").arg(index + 1));
        const qsizetype n = m_case.lines.size();
        // Only an invoice of at most 12 rows has a closing row, and its quantity must not be 0, as
        // no unit price times 0 could make up a remainder.
        const bool closing = index == n - 1 && n <= kRowsPerPage && q != 0;
        if (!closing) {
            expect(t[0] == plainNumber(p).toLatin1() && t[2] == plainNumber(p * q).toLatin1(),
                   QStringLiteral("row %1 prints its rounded price and price times quantity").arg(index + 1));
            // Columns line up (ending at 26 past the part number) while the numbers fit their widths.
            const auto fits = [](double x, int width) { return x >= 0 && plainNumber(x).size() <= width; };
            // At full width the three numbers take 10 + 3 + 7 = 20 columns, which leaves six
            // blanks. A wider or negative number leaves the row's length unchecked.
            if (fits(p, 10) && fits(q, 3) && fits(p * q, 7))
                expect(line.size() == part.size() + 26,
                       QStringLiteral("row %1 is 26 columns past its part number").arg(index + 1));
        } else {
            // A remainder of 10 over a quantity of 3 has no finite decimal price, hence the
            // tolerance. Whether the amount itself is right shows only in the sum at the end of
            // check.
            expect(std::fabs(valueOf(t[0]) * q - valueOf(t[2])) <= 1e-9 * std::fabs(valueOf(t[2])) + 1e-9,
                   "the closing row's unit price times its quantity is its amount");
        }
        m_printedSum += valueOf(t[2]);
        m_printedMagnitude += std::fabs(valueOf(t[2]));
    }

    // The two tax lines; their numbers, and where the sales body right-aligns them (column 30).
    void taxLines(double amount, bool deposit)
    {
        const QByteArray netLine = next("net amount");
        const QByteArray taxLine = next("tax amount");
        const double net = valueOf(numbers(netLine, 1)[0]);
        const double tax = valueOf(numbers(taxLine, 1)[0]);
        const double slack = 1e-9 * std::fabs(amount) + 1e-12;
        // A whole 5 % tax, within a unit of the exact share of a tax-inclusive amount.
        expect(tax == std::trunc(tax) && std::fabs(tax - amount * 5 / 105) <= 1 + slack,
               "the tax is 5 % of the amount");
        if (deposit) {
            // The deposit prints the amount less its tax.
            expect(std::fabs(net + tax - amount) <= slack, "net + tax == amount");
            // A deposit may have a fraction, and its net then has one too, so the whole-number
            // checks below do not fit it.
            return;
        }
        // The sales body prints net(T) and tax(T): whole, T / 1.05 rounded half up, adding up to T.
        expect(net == std::trunc(net) && std::fabs(net - amount / 1.05) <= 0.5 + slack,
               "net is the amount / 1.05 rounded");
        // Each is rounded on its own, so a total with a fraction may come out half a unit off.
        if (amount == std::trunc(amount))
            expect(net + tax == amount, "net + tax == amount");
        else
            expect(std::fabs(net + tax - amount) <= 0.5, "net + tax == amount, to half a unit");
        expect(net == netAmount(amount) && tax == taxAmount(amount), "the lines print netAmount and taxAmount");
        for (const auto &[line, value] : {std::pair{netLine, net}, std::pair{taxLine, tax}})
            if (value >= 0 && plainNumber(value).size() <= 28)
                expect(line.size() == 30, "net and tax end in column 30");
    }

    // counter is the number of body lines taken as used on this page. Five rows leave nine blank
    // lines; a last page without rows gets all fourteen.
    void totals(qsizetype counter)
    {
        const PrintInput &in = m_case.input;
        for (qsizetype i = counter; i < 14; ++i)
            expectLine(QByteArray(), "blank filler before the totals");
        const bool tax = !in.taxNumber.isEmpty();
        const bool card = !in.cardNumber.isEmpty();
        if (tax) {
            taxLines(total(), false);
        } else {
            // Two blank lines stand in for the two tax lines, so the total stays on the same line
            // of the form either way.
            expectLine(QByteArray(), "no tax lines without a buyer's tax number");
            expectLine(QByteArray(), "no tax lines without a buyer's tax number");
        }
        const QByteArray line = next("total");
        const QByteArray label = big5(card ? QStringLiteral("   信用卡") : QStringLiteral("   現金"));
        expect(line.startsWith(label), "the total line names the payment");
        expect(numbers(line.mid(label.size()), 1)[0] == plainNumber(total()).toLatin1(),
               "the total line prints the total");
        // The longer label takes 9 bytes (three blanks, three characters of two bytes), so 19
        // digits with a blank on each side just reach column 30.
        if (total() >= 0 && plainNumber(total()).size() <= 19)
            expect(line.size() == (card && !tax ? 32 : 30),
                   "the total ends in column 30 (32 for a card without tax number)");
        expect(m_at == m_lines.size(), "nothing after the total line");
    }

    void depositBody()
    {
        const PrintInput &in = m_case.input;
        const double a = numericValue(in.depositText);
        const int length = int(in.depositText.size());
        // The text may be up to 40 characters long, so 8 - length and 26 - length can go below
        // zero; they then count as no blanks.
        const auto blanks = [](int n) { return QString(qMax(n, 0), u' '); };
        // The padding follows the length of the text as typed, not of the number printed. For
        // "500" it is 5 blanks here and 23 in the total line, and both lines come to 32 bytes.
        expectLine(big5(QStringLiteral("訂金") + blanks(17) + QStringLiteral("1") + blanks(8 - length) + number(a)),
                   "deposit line");
        for (int i = 0; i < 12; ++i)
            expectLine(QByteArray(), "twelve empty lines");
        if (!in.taxNumber.isEmpty()) {
            taxLines(a, true);
        } else {
            expectLine(QByteArray(), "no tax lines without a buyer's tax number");
            expectLine(QByteArray(), "no tax lines without a buyer's tax number");
        }
        const QString label = in.cardNumber.isEmpty() ? QStringLiteral("現金") : QStringLiteral("刷卡");
        expectLine(big5(label + blanks(26 - length) + number(a)), "deposit total line");
        expect(m_at == m_lines.size(), "nothing after the deposit total line");
    }

    // Held by reference: the Case must outlive this object.
    const Case &m_case;
    QByteArray m_bytes;
    int m_forms;
    qsizetype m_page = 0;
    QList<QByteArray> m_lines;
    // Index of the next unread line in m_lines; next moves it on, and check sets it to 0 for each
    // page.
    qsizetype m_at = 0;
    double m_printedSum = 0;
    double m_printedMagnitude = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // libFuzzer calls this once before the first input, so the Big5 requirement is not repeated
    // for each one.
    fuzz::requireBig5();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Case c = readCase(data, size);
    // Starts at a value no count can have, so the check for 0 after a refusal shows that
    // invoiceBytes set it.
    int forms = -1;
    QByteArray bytes;
    try {
        bytes = invoiceBytes(c.input, c.lines, forms);
    } catch (const NaloError &error) {
        // Refused: an invoice without lines, or an amount whose net does not fit 32 bits.
        const bool noLines = !c.input.deposit && c.lines.isEmpty();
        // A net of 2147483647 belongs to an amount of about 2.2549e9. From 2.2e9 up to there, a
        // refusal and a printout are both accepted; below 2.2e9 an overflow is a failure. Without
        // a tax number no tax lines are due, so no overflow is accepted.
        const bool tooLarge = !c.input.taxNumber.isEmpty() && std::fabs(amountOf(c)) >= 2.2e9;
        FUZZ_CHECK((noLines && error.number() == err::InvalidArgument) || (tooLarge && error.number() == err::Overflow),
                   QStringLiteral("error %1: %2").arg(error.number()).arg(error.detail()));
        FUZZ_CHECK(forms == 0, QStringLiteral("a refused printout counts no forms"));
        return 0;
    }
    Printout(c, bytes, forms).check();
    return 0;
}
