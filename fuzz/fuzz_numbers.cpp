// The numeric value of a text and the plain text of a number.
//
// The input is read as UTF-8 text for numericValue; its value and, when the input is at least eight
// bytes long, its first eight bytes taken as a double feed plainNumber, roundHalfEven and the whole
// number conversions.

#include "FuzzCheck.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <limits>

using fuzz::show;

namespace {

bool isBlank(QChar ch)
{
    return ch == u' ' || ch == u'\t';
}

// The number a text begins with, found another way: the text without its blanks, read by the
// standard library's exact decimal reader. Also hands back the decimal text that was read.
struct Reading {
    double value = 0;
    QString decimal; // the sign, digits and point that were read; empty for no number
    bool outOfRange = false;
};

Reading reference(const QString &text)
{
    QString compact;
    for (const QChar ch : text)
        if (!isBlank(ch))
            compact += ch;
    qsizetype start = 0;
    if (compact.startsWith(u'+'))
        start = 1; // the standard reader takes no "+"
    const QString body = compact.mid(start);
    // Only a digit or a point may follow the sign: no second sign, no "inf" or "nan".
    const QString rest = body.startsWith(u'-') && start == 0 ? body.mid(1) : body;
    if (rest.isEmpty() || !((rest[0] >= u'0' && rest[0] <= u'9') || rest[0] == u'.'))
        return {};
    const std::string ascii = body.toLatin1().toStdString();
    Reading reading;
    const auto [end, error] =
        std::from_chars(ascii.data(), ascii.data() + ascii.size(), reading.value, std::chars_format::fixed);
    if (error == std::errc::invalid_argument)
        return {}; // "." or "-." alone
    reading.outOfRange = error == std::errc::result_out_of_range;
    reading.decimal = QString::fromLatin1(ascii.data(), end - ascii.data());
    return reading;
}

// The plain text of a decimal as people write it: no leading zeros, no trailing fraction zeros,
// no point without a fraction, no sign on zero. Also counts its significant digits.
QString canonical(const QString &decimal, int &significant, int &fractionDigits)
{
    const bool negative = decimal.startsWith(u'-');
    const QString unsignedText = negative ? decimal.mid(1) : decimal;
    const qsizetype point = unsignedText.indexOf(u'.');
    QString whole = point < 0 ? unsignedText : unsignedText.left(point);
    QString fraction = point < 0 ? QString() : unsignedText.mid(point + 1);
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    QString digits = whole + fraction;
    while (digits.startsWith(u'0'))
        digits.remove(0, 1);
    significant = int(digits.size());
    fractionDigits = int(fraction.size());
    if (digits.isEmpty())
        return QStringLiteral("0");
    QString text = (whole.isEmpty() ? QStringLiteral("0") : whole);
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    return negative ? u'-' + text : text;
}

void checkNumericValue(const QString &text)
{
    const double value = nalo::numericValue(text);
    FUZZ_CHECK(!std::isnan(value), show(text));

    // A character that cannot continue a number ends the reading: what follows does not count.
    FUZZ_CHECK(nalo::numericValue(text + QStringLiteral("x9")) == value, show(text));

    const Reading expected = reference(text);
    if (expected.outOfRange) {
        // Beyond the doubles: infinite when too large, (nearly) zero when too small.
        FUZZ_CHECK(std::isinf(value) || std::fabs(value) < std::numeric_limits<double>::min(),
                   show(text) + QStringLiteral(" -> %1").arg(value));
        return;
    }
    FUZZ_CHECK(value == expected.value,
               show(text)
                   + QStringLiteral(" -> %1, expected %2").arg(value, 0, 'g', 17).arg(expected.value, 0, 'g', 17));

    // Up to fifteen significant digits and fifteen decimals a double keeps a decimal exactly, so its
    // plain text is the decimal as written, tidied.
    int significant = 0;
    int fractionDigits = 0;
    const QString tidy = canonical(expected.decimal, significant, fractionDigits);
    if (significant <= 15 && fractionDigits <= 15)
        FUZZ_CHECK(nalo::plainNumber(value) == tidy,
                   show(text) + QStringLiteral(" -> %1, expected %2").arg(nalo::plainNumber(value), tidy));
}

void checkPlainNumber(double value)
{
    if (!std::isfinite(value))
        return; // no amount, price or quantity is infinite or NaN
    const QString text = nalo::plainNumber(value);
    static const QRegularExpression plain(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]*[1-9])?$"));
    const auto detail = [&] { return QStringLiteral("%1 -> %2").arg(value, 0, 'g', 17).arg(show(text)); };
    // Digits, a minus sign and a fraction only when needed: no grouping, blank, exponent or "-0".
    FUZZ_CHECK(plain.match(text).hasMatch() && text != QLatin1String("-0"), detail());

    // It reads back: exactly from ten on (fifteen decimals then give seventeen digits), and to the
    // fifteenth decimal below that.
    const double back = nalo::numericValue(text);
    if (std::fabs(value) >= 10)
        FUZZ_CHECK(back == value, detail());
    else
        FUZZ_CHECK(std::fabs(back - value) <= 1e-15, detail());
}

void checkRounding(double value)
{
    if (std::isfinite(value)) {
        const double rounded = nalo::roundHalfEven(value);
        const auto detail = [&] { return QStringLiteral("%1 -> %2").arg(value, 0, 'g', 17).arg(rounded, 0, 'g', 17); };
        FUZZ_CHECK(rounded == std::trunc(rounded), detail());
        FUZZ_CHECK(std::fabs(rounded - value) <= 0.5, detail());
        if (std::fabs(rounded - value) == 0.5)
            FUZZ_CHECK(std::fmod(rounded, 2) == 0, detail());
    }

    // The whole number conversions give the rounded value when it fits, and an overflow error otherwise.
    const auto check = [value](auto convert, double lowest, double highest, const char *bits) {
        const double rounded = nalo::roundHalfEven(value);
        const bool fits = std::isfinite(rounded) && rounded >= lowest && rounded <= highest;
        const auto detail = [&] {
            return QStringLiteral("toInt%1(%2)").arg(QLatin1String(bits)).arg(value, 0, 'g', 17);
        };
        try {
            const double converted = convert(value);
            FUZZ_CHECK(fits && converted == rounded, detail());
        } catch (const nalo::NaloError &error) {
            FUZZ_CHECK(!fits && error.number() == nalo::err::Overflow, detail());
        }
    };
    check(nalo::toInt16, -32768, 32767, "16");
    check(nalo::toInt32, -2147483648.0, 2147483647.0, "32");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    checkNumericValue(text);
    const double value = nalo::numericValue(text);
    checkPlainNumber(value);
    checkRounding(value);
    if (size >= sizeof(double)) {
        double bits;
        std::memcpy(&bits, data, sizeof bits);
        checkPlainNumber(bits);
        checkRounding(bits);
    }
    return 0;
}
