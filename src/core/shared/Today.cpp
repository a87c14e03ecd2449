#include "shared/Today.h"

namespace nalo::today {

namespace {
QDate g_fixed;
}

QDate date()
{
    if (g_fixed.isValid())
        return g_fixed;
    if (const QByteArray fixed = qgetenv("NALO_TODAY"); !fixed.isEmpty()) {
        const QDate day = QDate::fromString(QString::fromLatin1(fixed), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            return day;
    }
    return QDate::currentDate();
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
    return day.year() - 1911;
}

} // namespace nalo::today
