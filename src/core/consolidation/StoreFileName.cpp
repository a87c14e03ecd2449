/*
 * Builds a store's export file name from its parts, takes such a name apart again, and gives the
 * name a file carries once it is loaded.
 */
#include "consolidation/StoreFileName.h"

namespace nalo::consolidation {

namespace {

const QString kWord = QStringLiteral("nalosale");
constexpr int kDayDigits = 8;

bool isControl(QChar ch)
{
    return ch.category() == QChar::Other_Control;
}

} // namespace

QString storeFileName(const StoreFileName &parts)
{
    return parts.day.toString(QStringLiteral("yyyyMMdd")) + parts.store + kWord + parts.stall + QStringLiteral(".txt");
}

std::optional<StoreFileName> parseStoreFileName(const QString &name)
{
    if (!name.endsWith(QStringLiteral(".txt")) && !name.endsWith(QStringLiteral(".bak")))
        return std::nullopt;
    // Read from both ends: the store code between may hold anything printable, "nalosale" included.
    const qsizetype stallAt = name.size() - 5;
    const qsizetype wordAt = stallAt - kWord.size();
    // For "20030512A01nalosale2.txt" (24 characters) stallAt is 19 and wordAt 11, which leaves
    // "A01" as the store. A name that is too short makes wordAt small or negative, and the first
    // test stops it before it is sliced.
    if (wordAt < kDayDigits || QStringView(name).sliced(wordAt, kWord.size()) != kWord)
        return std::nullopt;
    for (int i = 0; i < kDayDigits; ++i)
        if (name[i] < u'0' || name[i] > u'9')
            return std::nullopt;
    StoreFileName parts;
    // Eight digits can still be no day: "20030231" gives an invalid QDate, which the check below
    // turns away.
    parts.day = QDate::fromString(name.left(kDayDigits), QStringLiteral("yyyyMMdd"));
    parts.store = name.mid(kDayDigits, wordAt - kDayDigits);
    parts.stall = name.mid(stallAt, 1);
    if (!parts.day.isValid() || parts.stall[0].isSpace() || isControl(parts.stall[0]) || parts.stall[0].isSurrogate())
        return std::nullopt;
    for (const QChar ch : parts.store)
        if (isControl(ch))
            return std::nullopt;
    return parts;
}

QString loadedName(const QString &name)
{
    return name.chopped(3) + QStringLiteral("bak");
}

} // namespace nalo::consolidation
