/*
 * Answers what day it is, from a day held in g_fixed, else from the NALO_TODAY environment
 * variable, else from the clock. The three readers of the day go through fixedDay(), and the text
 * forms without an argument build on date(), so one set() changes them all.
 */
#include "shared/Today.h"

#include <QDateTime>
#include <QTimeZone>

namespace nalo::today {

namespace {
QDate g_fixed;

QDate fixedDay()
{
    if (g_fixed.isValid())
        return g_fixed;
    // Read anew at each call; text that is not a yyyy-MM-dd date gives an invalid QDate, which
    // callers take as no fixed day.
    if (const QByteArray fixed = qgetenv("NALO_TODAY"); !fixed.isEmpty())
        return QDate::fromString(QString::fromLatin1(fixed), QStringLiteral("yyyy-MM-dd"));
    return QDate();
}

} // namespace

QDate date()
{
    const QDate fixed = fixedDay();
    return fixed.isValid() ? fixed : QDate::currentDate();
}

QDateTime now()
{
    const QDateTime clock = QDateTime::currentDateTime();
    // Rebuilt without milliseconds: 10:15:30.750 becomes 10:15:30.
    const QTime time(clock.time().hour(), clock.time().minute(), clock.time().second());
    const QDate fixed = fixedDay();
    return QDateTime(fixed.isValid() ? fixed : clock.date(), time);
}

QDate taipeiDate()
{
    if (const QDate fixed = fixedDay(); fixed.isValid())
        return fixed;
    return QDateTime::currentDateTime().toTimeZone(QTimeZone(QByteArrayLiteral("Asia/Taipei"))).date();
}

void set(const QDate &day)
{
    g_fixed = day;
}

QString shortText()
{
    return shortText(date());
}

QString shortText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy/MM/dd"));
}

QString digits()
{
    return digits(date());
}

QString digits(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

int rocYear(const QDate &day)
{
    // 2024 gives 113.
    return day.year() - 1911;
}

} // namespace nalo::today
