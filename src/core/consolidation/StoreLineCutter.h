#pragma once

#include "shared/Big5.h"
#include "shared/LineReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>

#include <array>
#include <optional>

namespace nalo::consolidation {

// Columns of a store file's line, in the column order of 總合銷售檔.
inline constexpr int kStoreLineColumns = 17;
inline constexpr int kPriceColumn = 2;
inline constexpr int kQuantityColumn = 3;
inline constexpr int kSaleDateColumn = 11;
inline constexpr int kOrderTotalColumn = 14;

// A number column's value: a whole number, or one with a fraction.
struct StoredAmount {
    bool whole = true;
    qint64 integer = 0;
    double real = 0;
    QVariant variant() const { return whole ? QVariant(integer) : QVariant(real); }
};

// The text of a number column as the column stores it: a sign, digits and one point; nullopt otherwise.
std::optional<StoredAmount> storedAmount(QByteArrayView text);

// One line of a store file (without its line end) cut into the seventeen columns: the texts as UTF-8
// (views into the line where it is ASCII, which is the same in Big5), the numbers as numbers. The part
// number comes from the first 13 bytes, fields 3 to 17 from the last 79 bytes, the product name
// (trimmed) from the bytes between; the texts keep their padding blanks. One cutter serves a whole
// file: its converter is made once. Not for use on two threads.
class StoreLineCutter {
public:
    // Throws NaloError(err::InvalidArgument) saying why the line cannot be read: shorter than 92 bytes,
    // a control character, bytes that are not Big5, a character cut by a field's end, a price or order total that is not a
    // number. The views of text() hold until the next cut, and while the line's bytes do: a text above
    // ASCII is decoded into a buffer of the cutter's own, kept from line to line.
    void cut(QByteArrayView line);

    QByteArrayView text(int column) const { return m_text[column]; }
    StoredAmount price;
    StoredAmount orderTotal;
    int quantity = 0;

private:
    QByteArrayView piece(int column, qsizetype from, qsizetype length);
    StoredAmount amountOf(int column, const QString &name) const;

    QByteArrayView m_line;
    std::array<QByteArrayView, kStoreLineColumns> m_text;
    std::array<QByteArray, kStoreLineColumns> m_owned;
    big5::Decoder m_decoder;
};

// Every line of the store file at path that is not empty, with its number, to line (its bytes hold
// during the call); returns the lines handed on. Throws NaloError when the file cannot be read.
template <typename Line> int forEachStoreLine(const QString &path, Line line)
{
    LineReader reader(path);
    int lines = 0;
    while (const std::optional<QByteArrayView> bytes = reader.next()) {
        if (bytes->isEmpty())
            continue;
        line(*bytes, reader.lineNumber());
        ++lines;
    }
    return lines;
}

} // namespace nalo::consolidation
