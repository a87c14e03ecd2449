// One line of a store's export file as the head office reads it (parseStoreLine).
//
// The input is the line's bytes without its end. A line is loaded exactly when it is well formed,
// judged here on its own: at least 92 bytes, no control character, every field Big5 on its own (no
// character cut by a field's end), price and order total a sign, digits and one point. What is loaded
// reads back as the bytes it came from: each text the decoding of its field (the name without its
// blanks), the two amounts the value of their digits.

#include "FuzzCheck.h"
#include "consolidation/StoreFileLoad.h"
#include "shared/NaloError.h"

#include <array>

using fuzz::show;
using namespace nalo;

namespace {

struct Field {
    int offset; // from the start of the last 79 bytes
    int width;
};
constexpr std::array<Field, 15> kTail = {{{0, 8},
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

std::optional<QString> decoded(const QByteArray &bytes)
{
    try {
        return big5::decode(bytes);
    } catch (const NaloError &) {
        return std::nullopt;
    }
}

QByteArray withoutBlanks(QByteArray bytes)
{
    while (bytes.startsWith(' '))
        bytes.remove(0, 1);
    while (bytes.endsWith(' '))
        bytes.chop(1);
    return bytes;
}

bool isAmount(const QByteArray &field)
{
    const QByteArray text = withoutBlanks(field);
    qsizetype i = text.startsWith('+') || text.startsWith('-') ? 1 : 0;
    int digits = 0;
    int points = 0;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] != '.' || ++points > 1)
            return false;
    }
    return digits > 0;
}

// The line's fields as bytes, in the seventeen columns.
QList<QByteArray> pieces(const QByteArray &line)
{
    const qsizetype tail = line.size() - 79;
    QList<QByteArray> cut{line.left(13), line.mid(13, tail - 13)};
    for (const Field &field : kTail)
        cut << line.mid(tail + field.offset, field.width);
    return cut;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::requireBig5();
    const QByteArray line(reinterpret_cast<const char *>(data), qsizetype(size));

    bool wellFormed = line.size() >= 92;
    for (const char byte : line)
        wellFormed = wellFormed && static_cast<unsigned char>(byte) >= 0x20;
    QList<std::optional<QString>> texts;
    if (wellFormed) {
        const QList<QByteArray> cut = pieces(line);
        for (const QByteArray &piece : cut) {
            texts << decoded(piece);
            wellFormed = wellFormed && texts.last().has_value();
        }
        wellFormed = wellFormed && isAmount(cut[2]) && isAmount(cut[14]);
    }

    QVariantList values;
    try {
        values = consolidation::parseStoreLine(line);
    } catch (const NaloError &error) {
        FUZZ_CHECK(error.number() == err::InvalidArgument, show(line));
        FUZZ_CHECK(!wellFormed, QStringLiteral("a well-formed line refused (%1): %2").arg(error.detail(), show(line)));
        return 0;
    }
    FUZZ_CHECK(wellFormed, QStringLiteral("a malformed line loaded: ") + show(line));
    FUZZ_CHECK(values.size() == 17, show(line));

    const QList<QByteArray> cut = pieces(line);
    for (int column = 0; column < 17; ++column) {
        const QString value = values[column].toString();
        if (column == 1) {
            QString name = *texts[1];
            while (name.startsWith(u' '))
                name.remove(0, 1);
            while (name.endsWith(u' '))
                name.chop(1);
            FUZZ_CHECK(value == name, QStringLiteral("name %1 of %2").arg(show(value), show(line)));
        } else if (column == 2 || column == 14) {
            const double expected = withoutBlanks(cut[column]).toDouble();
            FUZZ_CHECK(values[column].toDouble() == expected,
                       QStringLiteral("amount %1 of %2").arg(value, show(cut[column])));
        } else if (column == 3) {
            FUZZ_CHECK(values[column].toInt() >= -32768 && values[column].toInt() <= 32767, show(line));
        } else {
            FUZZ_CHECK(value == *texts[column],
                       QStringLiteral("column %1: %2 of %3").arg(column).arg(show(value), show(line)));
        }
    }
    return 0;
}
