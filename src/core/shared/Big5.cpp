#include "shared/Big5.h"

#include "shared/NaloError.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <cstring>

namespace nalo::big5 {

namespace {
constexpr const char *kCodec = "windows-950-2000";

QStringEncoder makeEncoder()
{
    return QStringEncoder(kCodec, QStringConverter::Flag::Stateless);
}

// Checked where Big5 is first needed, not at start-up: opening ICU costs the program a megabyte and more
// before its first window is painted.
NaloError noConverter()
{
    return NaloError(err::InvalidArgument,
                     QStringLiteral("這個 Qt 沒有 Big5 (字碼頁 950) 的字碼轉換（需要以 ICU 建置的 Qt），"
                                    "無法讀寫發票、報表與資料檔"));
}

bool isLeadByte(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

// Opening the converter costs several times converting a short text, and an export converts millions
// of fields: each thread keeps one.
QStringEncoder &threadEncoder()
{
    thread_local QStringEncoder encoder = makeEncoder();
    return encoder;
}

// Code page 950 keeps the ASCII range as it is.
bool isAsciiText(const QString &text)
{
    for (const QChar ch : text)
        if (ch.unicode() >= 0x80)
            return false;
    return true;
}
constexpr quint64 kTopBits = 0x8080808080808080ULL;

quint64 wordAt(const char *bytes)
{
    quint64 word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Where the first byte above ASCII stands, or the size when there is none. Eight bytes a step: a load
// asks this of every field of a million lines.
qsizetype firstAbove(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i + 8 <= bytes.size() && !(wordAt(bytes.data() + i) & kTopBits))
        i += 8;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i;
}

// Where the last byte above ASCII at or after from stands, or from when there is none.
qsizetype lastAbove(QByteArrayView bytes, qsizetype from)
{
    qsizetype end = bytes.size();
    while (end - 8 >= from && !(wordAt(bytes.data() + end - 8) & kTopBits))
        end -= 8;
    while (end > from && static_cast<unsigned char>(bytes[end - 1]) < 0x80)
        --end;
    return end > from ? end - 1 : from;
}

// ASCII bytes as UTF-16 at out; returns the end. A plain loop the compiler turns into vector steps.
QChar *widenAscii(QChar *out, QByteArrayView ascii)
{
    char16_t *wide = reinterpret_cast<char16_t *>(out);
    const auto *bytes = reinterpret_cast<const unsigned char *>(ascii.data());
    for (qsizetype i = 0; i < ascii.size(); ++i)
        wide[i] = bytes[i];
    return out + ascii.size();
}
} // namespace

bool isAscii(QByteArrayView bytes)
{
    return firstAbove(bytes) == bytes.size();
}

bool available()
{
    return makeEncoder().isValid() && QStringDecoder(kCodec, QStringConverter::Flag::Stateless).isValid();
}

QByteArray encode(const QString &text)
{
    if (isAsciiText(text))
        return text.toLatin1();
    QStringEncoder &encoder = threadEncoder();
    if (!encoder.isValid())
        throw noConverter();
    return encoder.encode(text);
}

bool hasControlCharacter(QStringView text)
{
    for (const QChar ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return true;
    return false;
}

bool encodable(const QString &text)
{
    // Encode character by character: the converter writes "?" for what it cannot map, so a "?" in
    // the output that was not a "?" in the input marks a character without Big5 form.
    try {
        const QByteArray bytes = encode(text);
        return bytes.count('?') == text.count(u'?') && decode(bytes) == text;
    } catch (const NaloError &) {
        return false; // without a converter nothing can be printed
    }
}

struct Decoder::Converter {
    QStringDecoder decoder{kCodec, QStringConverter::Flag::Stateless};
    QStringEncoder utf8{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

Decoder::Decoder() : m_converter(std::make_unique<Converter>())
{
    if (!m_converter->decoder.isValid())
        throw noConverter();
}

Decoder::~Decoder() = default;

QStringView Decoder::decodeView(QByteArrayView bytes, const QString &where)
{
    // Only the part from the first to the last byte above ASCII goes through the converter: the ASCII
    // before it is whole characters, and so is the ASCII after the last such byte and the one byte that
    // may be its trail byte. In a record that is the name, not the whole line.
    const qsizetype first = firstAbove(bytes);
    const qsizetype end = std::min(bytes.size(), lastAbove(bytes, first) + 2);

    QStringDecoder &decoder = m_converter->decoder;
    decoder.resetState();
    m_utf16.resize(first + decoder.requiredSpace(end - first) + (bytes.size() - end));
    QChar *out = m_utf16.data();
    out = widenAscii(out, bytes.first(first));
    out = decoder.appendToBuffer(out, bytes.sliced(first, end - first));
    if (decoder.hasError()) {
        // resetState() does not clear the error of an ICU converter: a fresh one for the next text.
        m_converter = std::make_unique<Converter>();
        const QString place = where.isEmpty() ? QString() : where + QStringLiteral(": ");
        throw NaloError(err::InvalidArgument, place + QStringLiteral("含有不是 Big5 的位元組"));
    }
    out = widenAscii(out, bytes.sliced(end));
    return QStringView(m_utf16.constData(), out - m_utf16.constData());
}

QString Decoder::decode(QByteArrayView bytes, const QString &where)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    return decodeView(bytes, where).toString();
}

void Decoder::decodeToUtf8(QByteArrayView bytes, QByteArray &utf8, const QString &where)
{
    if (isAscii(bytes)) {
        utf8.resize(bytes.size());
        std::memcpy(utf8.data(), bytes.data(), bytes.size());
        return;
    }
    const QStringView text = decodeView(bytes, where);
    QStringEncoder &encoder = m_converter->utf8;
    utf8.resize(encoder.requiredSpace(text.size()));
    utf8.truncate(encoder.appendToBuffer(utf8.data(), text) - utf8.data());
}

QString decode(QByteArrayView bytes, const QString &where)
{
    thread_local Decoder decoder;
    return decoder.decode(bytes, where);
}

int byteLength(const QString &text)
{
    return int(encode(text).size());
}

namespace {

// How many of the Big5 bytes fit width without splitting a double-byte character.
qsizetype fittingLength(QByteArrayView bytes, int width)
{
    if (width <= 0)
        return 0;
    if (bytes.size() <= width)
        return bytes.size();
    // Walk whole characters so a lead byte is never taken without its trail byte.
    qsizetype position = 0;
    while (position < bytes.size()) {
        const int step = isLeadByte(static_cast<unsigned char>(bytes[position])) ? 2 : 1;
        if (position + step > width)
            break;
        position += step;
    }
    return position;
}

} // namespace

QByteArray cutBytes(const QByteArray &bytes, int width)
{
    return bytes.left(fittingLength(bytes, width));
}

QByteArray fitField(const QString &text, int width)
{
    QByteArray field = cutBytes(encode(text), width);
    field.append(QByteArray(width - field.size(), ' '));
    return field;
}

namespace {

// The Big5 of every character of the Basic Multilingual Plane as the converter writes it, made once
// from the converter itself: an export converts a million names, and a look-up costs a small part of
// a call to the converter. An entry holds the bytes (first byte lowest) and their number above them.
constexpr quint32 kNotInTable = 0xFFFFFFFFu; // a surrogate, or a form longer than two bytes

struct Big5Table {
    bool valid = false;
    std::array<quint32, 0x10000> entries{};
};

std::unique_ptr<Big5Table> makeTable()
{
    auto table = std::make_unique<Big5Table>();
    QStringEncoder encoder = makeEncoder();
    if (!encoder.isValid())
        return table;
    // Each character after an "a", so that none is taken as the start of a text.
    char16_t text[2] = {u'a', 0};
    char bytes[16];
    for (quint32 code = 0; code < 0x10000; ++code) {
        if (code >= 0xD800 && code < 0xE000) {
            table->entries[code] = kNotInTable;
            continue;
        }
        text[1] = char16_t(code);
        encoder.resetState();
        const char *end = encoder.appendToBuffer(bytes, QStringView(text, 2));
        const qsizetype size = end - bytes - 1;
        if (encoder.hasError() || size < 0 || size > 2 || bytes[0] != 'a') {
            encoder = makeEncoder();
            table->entries[code] = kNotInTable;
            continue;
        }
        quint32 entry = quint32(size) << 16;
        for (qsizetype i = 0; i < size; ++i)
            entry |= quint32(static_cast<unsigned char>(bytes[1 + i])) << (8 * i);
        table->entries[code] = entry;
    }
    table->valid = true;
    return table;
}

const Big5Table &big5Table()
{
    static const std::unique_ptr<Big5Table> table = makeTable();
    return *table;
}

// UTF-8 to Big5 through the table, into out (room for utf8.size() bytes: no character takes more in
// Big5 than in UTF-8); the end, or nullptr for a text the table does not cover (a character past the
// Basic Multilingual Plane, bytes that are not UTF-8), which then goes through the converter.
char *encodeByTable(QByteArrayView utf8, char *out)
{
    const Big5Table &table = big5Table();
    if (!table.valid)
        return nullptr;
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype size = utf8.size();
    const auto continuation = [&](qsizetype at) { return at < size && (bytes[at] & 0xC0) == 0x80; };
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        quint32 code;
        if (lead < 0x80) {
            *out++ = char(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead < 0xE0 && continuation(i + 1)) {
            code = (lead & 0x1Fu) << 6 | (bytes[i + 1] & 0x3Fu);
            i += 2;
        } else if (lead >= 0xE0 && lead < 0xF0 && continuation(i + 1) && continuation(i + 2)) {
            code = (lead & 0x0Fu) << 12 | (bytes[i + 1] & 0x3Fu) << 6 | (bytes[i + 2] & 0x3Fu);
            if (code < 0x800) // an overlong form
                return nullptr;
            i += 3;
        } else {
            return nullptr;
        }
        const quint32 entry = table.entries[code];
        if (entry == kNotInTable)
            return nullptr;
        out[0] = char(entry & 0xFF);
        out[1] = char((entry >> 8) & 0xFF);
        out += entry >> 16;
    }
    return out;
}

} // namespace

void FieldWriter::fit(QByteArrayView utf8, char *field, int width)
{
    QByteArrayView big5 = utf8; // ASCII is the same in both
    if (!isAscii(utf8)) {
        m_big5.resize(utf8.size());
        if (const char *end = encodeByTable(utf8, m_big5.data()))
            big5 = QByteArrayView(m_big5.constData(), end - m_big5.constData());
        else
            big5 = throughConverter(utf8);
    }
    const qsizetype taken = fittingLength(big5, width);
    std::memcpy(field, big5.data(), taken);
    std::memset(field + taken, ' ', width - taken);
}

QByteArrayView FieldWriter::throughConverter(QByteArrayView utf8)
{
    m_utf16.resize(m_fromUtf8.requiredSpace(utf8.size()));
    const QChar *end = m_fromUtf8.appendToBuffer(m_utf16.data(), utf8);
    const QStringView text(m_utf16.constData(), end - m_utf16.constData());
    // Only from the first character above ASCII to the one after the last goes through the
    // converter (a surrogate meets its neighbour as it would in the whole text); the ASCII around it
    // is copied.
    qsizetype first = 0;
    while (first < text.size() && text[first].unicode() < 0x80)
        ++first;
    qsizetype last = text.size() - 1;
    while (last > first && text[last].unicode() < 0x80)
        --last;
    const qsizetype spanEnd = std::min(text.size(), last + 2);
    QStringEncoder &encoder = threadEncoder();
    if (!encoder.isValid())
        throw noConverter();
    m_big5.resize(first + encoder.requiredSpace(spanEnd - first) + (text.size() - spanEnd));
    char *out = m_big5.data();
    for (qsizetype i = 0; i < first; ++i)
        *out++ = char(text[i].unicode());
    out = encoder.appendToBuffer(out, text.sliced(first, spanEnd - first));
    for (qsizetype i = spanEnd; i < text.size(); ++i)
        *out++ = char(text[i].unicode());
    return QByteArrayView(m_big5.constData(), out - m_big5.constData());
}

} // namespace nalo::big5
