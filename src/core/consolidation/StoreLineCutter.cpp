/*
 * Cuts one line of a store file into its seventeen columns and turns the number columns into
 * numbers. cut checks the length and the characters, takes the texts through piece, which decodes
 * Big5 only where a field is not ASCII, and then reads the amounts and the quantity from those
 * texts. A line that fails raises an error partway, so the columns are only usable after cut has
 * returned.
 */
#include "consolidation/StoreLineCutter.h"

#include "consolidation/StoreExport.h"
#include "shared/InputFiles.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"

#include <algorithm>
#include <cmath>

namespace nalo::consolidation {

namespace {

constexpr int kShortestLine = kHeadBytes + kTailBytes; // 92

// Where fields 3 to 17 lie in the last 79 bytes of a line.
struct TailField {
    int offset;
    int width;
};
// Each offset is the sum of the widths before it, and the last field ends at 78 + 1 = 79,
// kTailBytes. The widths repeat fields 3 to 17 of kFieldWidths, so the three must change together.
constexpr std::array<TailField, 15> kTail = {{{0, 8},
                                              {8, 4},
                                              {12, 8},
                                              {20, 10},
                                              {30, 1},
                                              {31, 1},
                                              {32, 1},
                                              {33, 16},
                                              {49, 8},
                                              {57, 10},
                                              {67, 1},
                                              {68, 1},
                                              {69, 8},
                                              {77, 1},
                                              {78, 1}}};

[[noreturn]] void refuse(const QString &why)
{
    throw NaloError(err::InvalidArgument, why);
}

} // namespace

std::optional<StoredAmount> storedAmount(QByteArrayView text)
{
    text = trimBlanks(text);
    qsizetype i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    int digits = 0;
    int points = 0;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] == '.' && points++ == 0)
            continue;
        else
            return std::nullopt;
    }
    // A field of blanks, or a lone sign or point, has no digit and is no amount, rather than zero.
    if (digits == 0)
        return std::nullopt;
    StoredAmount amount;
    if (points == 0 && digits <= 15) {
        // Whole and exact in a double: read without a conversion of the general kind.
        const bool negative = text[0] == '-';
        for (const char ch : text)
            if (ch >= '0' && ch <= '9')
                amount.integer = amount.integer * 10 + (ch - '0');
        amount.real = negative ? -double(amount.integer) : double(amount.integer);
        if (negative)
            amount.integer = -amount.integer;
        return amount;
    }
    amount.real = QByteArray(text.data(), text.size()).toDouble();
    // "12.00" counts as whole and is stored as 12; "12.50" keeps its fraction in real, and integer
    // then holds just 12.
    amount.whole = amount.real == std::trunc(amount.real) && std::fabs(amount.real) < 1e15;
    amount.integer = qint64(amount.real);
    return amount;
}

void StoreLineCutter::cut(QByteArrayView line)
{
    m_line = line;
    if (line.size() < kShortestLine)
        refuse(QStringLiteral("只有 %1 個位元組，至少要 %2 個").arg(line.size()).arg(kShortestLine));
    if (const std::optional<QString> problem = input::controlCharacterProblem(line))
        refuse(*problem);
    // An exported line of 112 bytes has its tail at 33 and 20 bytes of product name, 13 to 32. At
    // 92 bytes the name is empty; a longer line gives the extra bytes to the name.
    const qsizetype tailStart = line.size() - kTailBytes;
    m_text[0] = piece(0, 0, kHeadBytes);
    m_text[1] = trimBlanks(piece(1, kHeadBytes, tailStart - kHeadBytes));
    for (int field = 0; field < int(kTail.size()); ++field)
        m_text[field + 2] = piece(field + 2, tailStart + kTail[field].offset, kTail[field].width);
    price = amountOf(kPriceColumn, QStringLiteral("價格"));
    orderTotal = amountOf(kOrderTotalColumn, QStringLiteral("訂單總價"));
    // Four characters always fit 16 bits. Its ASCII widened in place, as it nearly always is.
    const QByteArrayView quantityText = m_text[kQuantityColumn];
    std::array<char16_t, kTail[1].width> wide;
    if (big5::isAscii(quantityText) && quantityText.size() == qsizetype(wide.size())) {
        std::copy(quantityText.begin(), quantityText.end(), wide.begin());
        quantity = toInt16(numericValue(QStringView(wide.data(), wide.size())));
    } else {
        quantity = toInt16(numericValue(QString::fromUtf8(quantityText)));
    }
}

QByteArrayView StoreLineCutter::piece(int column, qsizetype from, qsizetype length)
{
    const QByteArrayView bytes = m_line.sliced(from, length);
    if (big5::isAscii(bytes))
        return bytes;
    try {
        // Every column has a buffer of its own, so decoding one leaves the views of the others
        // intact.
        m_decoder.decodeToUtf8(bytes, m_owned[column]);
    } catch (const NaloError &) {
        // Decoding the whole line tells two failures apart: if it fails too, the bytes are not
        // Big5; if it succeeds, the field's edge split a character. Positions are reported from 1,
        // so the part number is bytes 1 to 13.
        try {
            m_decoder.decode(m_line);
        } catch (const NaloError &) {
            refuse(QStringLiteral("含有不是 Big5 的位元組"));
        }
        refuse(QStringLiteral("第 %1 到 %2 位元組的欄位切開了一個中文字").arg(from + 1).arg(from + length));
    }
    return m_owned[column];
}

StoredAmount StoreLineCutter::amountOf(int column, const QString &name) const
{
    const std::optional<StoredAmount> amount = storedAmount(m_text[column]);
    if (!amount)
        refuse(QStringLiteral("%1不是數字「%2」").arg(name, QString::fromUtf8(m_text[column])));
    return *amount;
}

} // namespace nalo::consolidation
