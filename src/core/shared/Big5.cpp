#include "Big5.h"

#include "NaloError.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace nalo::big5 {

namespace {
constexpr const char *kCodec = "windows-950-2000";

QStringEncoder makeEncoder()
{
    return QStringEncoder(kCodec, QStringConverter::Flag::Stateless);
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
} // namespace

bool isAscii(QByteArrayView bytes)
{
    for (const char byte : bytes)
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    return true;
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
        throw NaloError(err::InvalidArgument, QStringLiteral("系統沒有 Big5 (950) 字碼轉換"));
    return encoder.encode(text);
}

bool encodable(const QString &text)
{
    // Encode character by character: the converter writes "?" for what it cannot map, so a "?" in
    // the output that was not a "?" in the input marks a character without Big5 form.
    const QByteArray bytes = encode(text);
    return bytes.count('?') == text.count(u'?') && decode(bytes) == text;
}

struct Decoder::Converter {
    QStringDecoder decoder{kCodec, QStringConverter::Flag::Stateless};
};

Decoder::Decoder() : m_converter(std::make_unique<Converter>())
{
    if (!m_converter->decoder.isValid())
        throw NaloError(err::InvalidArgument, QStringLiteral("系統沒有 Big5 (950) 字碼轉換"));
}

Decoder::~Decoder() = default;

QString Decoder::decode(const QByteArray &bytes, const QString &where)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder &decoder = m_converter->decoder;
    decoder.resetState();
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        // resetState() does not clear the error of an ICU converter: a fresh one for the next text.
        m_converter = std::make_unique<Converter>();
        const QString place = where.isEmpty() ? QString() : where + QStringLiteral(": ");
        throw NaloError(err::InvalidArgument, place + QStringLiteral("含有不是 Big5 的位元組"));
    }
    return text;
}

QString decode(const QByteArray &bytes, const QString &where)
{
    thread_local Decoder decoder;
    return decoder.decode(bytes, where);
}

int byteLength(const QString &text)
{
    return int(encode(text).size());
}

QByteArray cutBytes(const QByteArray &bytes, int width)
{
    if (width <= 0)
        return QByteArray();
    if (bytes.size() <= width)
        return bytes;
    // Walk whole characters so a lead byte is never taken without its trail byte.
    int position = 0;
    while (position < bytes.size()) {
        const int step = isLeadByte(static_cast<unsigned char>(bytes[position])) ? 2 : 1;
        if (position + step > width)
            break;
        position += step;
    }
    return bytes.left(position);
}

QByteArray fitField(const QString &text, int width)
{
    QByteArray field = cutBytes(encode(text), width);
    field.append(QByteArray(width - field.size(), ' '));
    return field;
}

} // namespace nalo::big5
