#pragma once

// What the fuzz targets share: a property check that stops the run with the failing values, and
// the reading of an input made of "|"-separated fields.

#include "shared/Big5.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace fuzz {

// A failed property aborts, so libFuzzer keeps the input as a crash file next to the sanitizers' finds.
[[noreturn]] inline void fail(const char *property, const QString &detail, const char *file, int line)
{
    std::fprintf(stderr, "\n*** property failed at %s:%d: %s\n    %s\n", file, line, property,
                 detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(condition, detail)                                                                                  \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::fuzz::fail(#condition, (detail), __FILE__, __LINE__);                                                    \
    } while (false)

// Shows a text with its code points, so invisible or look-alike characters can be told apart.
inline QString show(const QString &text)
{
    QString codes;
    for (const QChar ch : text)
        codes += QStringLiteral(" %1").arg(ch.unicode(), 4, 16, QChar(u'0'));
    return QStringLiteral("\"%1\" [%2 ]").arg(text, codes);
}

inline QString show(const QByteArray &bytes)
{
    return QStringLiteral("[%1]").arg(QString::fromLatin1(bytes.toHex(' ')));
}

// Only the ASCII digits count as digits in the rules (QChar::isDigit takes every script's).
inline bool asciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Every target needs the Big5 converter; without it there is nothing to fuzz.
inline void requireBig5()
{
    if (!nalo::big5::available()) {
        std::fprintf(stderr, "This Qt has no Big5 (950) converter: the fuzz targets cannot run.\n");
        std::exit(1);
    }
}

// The input as UTF-8 text cut at "|" into at least count fields (missing ones are empty).
inline QList<QString> fields(const uint8_t *data, size_t size, int count)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QString> parts = text.split(u'|');
    while (parts.size() < count)
        parts << QString();
    return parts;
}

// A whole number or a double written in the field (C locale, no blanks), or nothing.
template <typename T> std::optional<T> parse(const QString &field)
{
    const std::string text = field.trimmed().toStdString();
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace fuzz
