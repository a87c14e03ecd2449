/*
 * Turns a text into the bar and space widths that draw it as Code 39. elements() frames the text
 * with '*', looks the characters up in pattern() and joins their widths with narrow gaps; a
 * character without a pattern ends in NaloError.
 */
#include "Code39.h"

#include "shared/NaloError.h"

namespace nalo::print::code39 {

namespace {

// Bar, space, bar, ... of each character: 'w' wide, 'n' narrow.
const char *pattern(QChar c)
{
    // Nine elements a character, three of them wide: 3 * 3 + 6 * 1 = 15 modules. Only capitals are
    // listed, so 'a' finds nothing.
    static const struct {
        char c;
        const char *p;
    } table[] = {
        {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"}, {'4', "nnnwwnnnw"},
        {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"}, {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"},
        {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"}, {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"},
        {'F', "nnwnwwnnn"}, {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
        {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"}, {'O', "wnnnwnnwn"},
        {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"}, {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"},
        {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"}, {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"},
        {'Z', "nwwnwnnnn"}, {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'*', "nwnnwnwnn"},
        {'$', "nwnwnwnnn"}, {'/', "nwnwnnnwn"}, {'+', "nwnnnwnwn"}, {'%', "nnnwnwnwn"},
    };
    for (const auto &entry : table)
        if (c == QLatin1Char(entry.c))
            return entry.p;
    return nullptr;
}

} // namespace

QList<int> elements(const QString &text)
{
    QList<int> widths;
    const QString framed = u'*' + text + u'*';
    for (qsizetype i = 0; i < framed.size(); ++i) {
        // '*' is accepted only at the two ends; inside the text it would read as the stop
        // character, so it is refused like an unknown one.
        const char *p = i == 0 || i == framed.size() - 1 || framed[i] != u'*' ? pattern(framed[i]) : nullptr;
        if (!p)
            throw NaloError(err::InvalidArgument, QStringLiteral("Code 39 沒有「%1」這個字元").arg(framed[i]));
        // With the gap a character takes ten entries, so bars stay at even indices, which
        // proofImage() relies on.
        if (i > 0)
            widths << 1; // the gap between characters
        for (int e = 0; e < 9; ++e)
            widths << (p[e] == 'w' ? 3 : 1);
    }
    return widths;
}

} // namespace nalo::print::code39
