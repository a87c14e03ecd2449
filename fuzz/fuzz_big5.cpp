// Big5 text: encode, encodable, decode, byteLength, fitField and cutBytes.
//
// The input serves three ways: as Big5 bytes (decode, cutBytes), as UTF-8 text and as UTF-16 code
// units (encode, fitField; UTF-16 reaches lone surrogates and private-use characters). Every width
// from 0 to a little past the text's length is tried.

#include "FuzzCheck.h"
#include "shared/NaloError.h"

#include <cstring>
#include <string>

using fuzz::show;
namespace big5 = nalo::big5;

namespace {

bool isLeadByte(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    return b >= 0x81 && b <= 0xFE;
}

std::optional<QString> decoded(const QByteArray &bytes)
{
    try {
        return big5::decode(bytes);
    } catch (const nalo::NaloError &error) {
        FUZZ_CHECK(error.number() == nalo::err::InvalidArgument, show(bytes));
        return std::nullopt;
    }
}

// Where the characters of bytes start, reading a lead byte with the byte after it.
QList<qsizetype> characterStarts(const QByteArray &bytes)
{
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < bytes.size(); i += isLeadByte(bytes[i]) ? 2 : 1)
        starts << i;
    starts << bytes.size();
    return starts;
}

void checkCut(const QByteArray &bytes, const QList<qsizetype> &starts, int width, const std::optional<QString> &text)
{
    const QByteArray cut = big5::cutBytes(bytes, width);
    const auto detail = [&] { return show(bytes) + QStringLiteral(" width %1 -> ").arg(width) + show(cut); };
    FUZZ_CHECK(bytes.startsWith(cut), detail());
    if (bytes.size() <= width) {
        FUZZ_CHECK(cut == bytes, detail());
        return;
    }
    // The cut ends on a character boundary, as late as the width allows.
    FUZZ_CHECK(starts.contains(cut.size()), detail());
    FUZZ_CHECK(cut.size() == qMax(width, 0) || (cut.size() == width - 1 && isLeadByte(bytes[width - 1])), detail());
    if (text) {
        // Whole characters of valid Big5 stay valid, and are the start of the text.
        const std::optional<QString> part = decoded(cut);
        FUZZ_CHECK(part && text->startsWith(*part), detail());
    }
}

void checkBytes(const QByteArray &bytes)
{
    const std::optional<QString> text = decoded(bytes);
    if (text) {
        // Encoding what was read and reading it again gives the same text (a few codes of the table
        // read one way only, so the bytes themselves may differ).
        const QByteArray again = big5::encode(*text);
        const std::optional<QString> back = decoded(again);
        FUZZ_CHECK(back && *back == *text,
                   show(bytes) + QStringLiteral(" -> ") + show(*text) + QStringLiteral(" -> ") + show(again));
        FUZZ_CHECK(big5::encodable(*text), show(*text));
        FUZZ_CHECK(text->size() <= bytes.size() && 2 * text->size() >= bytes.size(), show(bytes));
    }
    const QList<qsizetype> starts = characterStarts(bytes);
    for (int width = -1; width <= bytes.size() + 2; ++width)
        checkCut(bytes, starts, width, text);
}

// Read back, a text keeps its characters in order; one without a Big5 form is a "?" instead, or is
// left out (the converter drops invisible formatting characters such as the soft hyphen, the
// zero-width space and a lone surrogate at the end). Never another character in its place.
bool onlyMarkedOrLeftOut(const QString &text, const QString &back)
{
    qsizetype j = 0;
    for (qsizetype i = 0; i < text.size() && j < back.size(); ++i) {
        if (text[i] == back[j] || back[j] == u'?')
            ++j;
    }
    return j == back.size();
}

// Each fitted width encodes the whole text again: try every width of a short text, and the ends
// and a spread of the middle of a long one.
bool worthTrying(int width, int length)
{
    return width <= 40 || width >= length - 3 || width % 7 == 0;
}

void checkText(const QString &text)
{
    const QByteArray bytes = big5::encode(text);
    // Whatever the text, its Big5 form is valid: a character without one becomes "?".
    const std::optional<QString> back = decoded(bytes);
    FUZZ_CHECK(back.has_value(), show(text) + QStringLiteral(" -> ") + show(bytes));
    FUZZ_CHECK(big5::byteLength(text) == bytes.size(), show(text));
    FUZZ_CHECK(big5::encodable(text) == (*back == text), show(text) + QStringLiteral(" read back as ") + show(*back));
    FUZZ_CHECK(onlyMarkedOrLeftOut(text, *back), show(text) + QStringLiteral(" read back as ") + show(*back));

    FUZZ_CHECK(big5::fitField(text, -1).isEmpty(), show(text));
    for (int width = 0; width <= bytes.size() + 2; ++width) {
        if (!worthTrying(width, int(bytes.size())))
            continue;
        const QByteArray field = big5::fitField(text, width);
        const auto detail = [&] { return show(text) + QStringLiteral(" width %1 -> ").arg(width) + show(field); };
        // Exactly the width, valid Big5, the text's own bytes cut by whole characters, then blanks.
        FUZZ_CHECK(field.size() == width, detail());
        FUZZ_CHECK(decoded(field).has_value(), detail());
        const QByteArray kept = big5::cutBytes(bytes, width);
        FUZZ_CHECK(field.startsWith(kept), detail());
        FUZZ_CHECK(field.mid(kept.size()) == QByteArray(width - kept.size(), ' '), detail());
        FUZZ_CHECK(width > bytes.size() || kept.size() >= width - 1, detail());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::requireBig5();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256)
        return 0; // every width is tried: longer inputs only slow the run
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkBytes(bytes);
    checkText(QString::fromUtf8(bytes));
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    checkText(QString::fromStdU16String(units));
    return 0;
}
