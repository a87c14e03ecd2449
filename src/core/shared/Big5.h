#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <memory>

// Text in the Traditional Chinese double-byte code page (Big5, Microsoft's table 950). Every file,
// printer and serial stream of the program goes through here.
namespace nalo::big5 {

// False when this Qt has no converter for the code page (built without ICU).
bool available();

// Unicode to Big5. A character without a Big5 form becomes "?" (one byte); the converter leaves out,
// rather than marks, the invisible formatting characters without one (soft hyphen, zero-width space
// and joiners, direction marks, variation selectors) and a lone surrogate at the end of the text.
QByteArray encode(const QString &text);

// Whether every character of text has a Big5 form (for texts typed to be printed or exported).
bool encodable(const QString &text);

// Whether text holds a C0 control character (U+0000 to U+001F: tab, line end, form feed, ESC) or DEL.
// No text the program stores may: a printer takes it as a command, the export's readers refuse it.
bool hasControlCharacter(QStringView text);

// Big5 to Unicode. Throws NaloError(err::InvalidArgument) on an invalid or dangling byte; where names
// the record in the message ("pnmaster.txt 第 12 行").
QString decode(QByteArrayView bytes, const QString &where = QString());

// decode() for a file of many records: one converter for all of them, and buffers kept from record to
// record. Not for use on two threads.
class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;
    QString decode(QByteArrayView bytes, const QString &where = QString());
    // The same text as UTF-8, into utf8 (replaced; its storage is reused, so a load that decodes a field
    // a line allocates nothing for it).
    void decodeToUtf8(QByteArrayView bytes, QByteArray &utf8, const QString &where = QString());
    // The text in a buffer of the decoder's own, which holds until its next call.
    QStringView decodeView(QByteArrayView bytes, const QString &where = QString());

private:
    struct Converter;
    std::unique_ptr<Converter> m_converter;
    QString m_utf16;
};

// Whether every byte is ASCII, which Big5 keeps as it is (so such bytes need no converting).
bool isAscii(QByteArrayView bytes);

// Bytes the text takes in Big5.
int byteLength(const QString &text);

// The text as a field of exactly width bytes: padded with blanks on the right, cut on the right by
// bytes; a double-byte character that would be split becomes a blank.
QByteArray fitField(const QString &text, int width);

// Cut Big5 bytes to at most width bytes without splitting a double-byte character.
QByteArray cutBytes(const QByteArray &bytes, int width);

// fitField() for a file of many records, from UTF-8 straight into place: exactly width bytes at field.
// Buffers kept from record to record; a text above ASCII goes through a table of the converter's
// forms, made once, and only one the table does not cover (past the Basic Multilingual Plane, or not
// UTF-8) through the converter. Not for use on two threads.
class FieldWriter {
public:
    void fit(QByteArrayView utf8, char *field, int width);

private:
    QByteArrayView throughConverter(QByteArrayView utf8);

    // As QString::fromUtf8 reads it: a byte order mark at the start is kept.
    QStringDecoder m_fromUtf8{QStringConverter::Utf8,
                              QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom};
    QString m_utf16;
    QByteArray m_big5;
};

} // namespace nalo::big5
