#pragma once

#include <QDate>
#include <QString>

// Today's date, from one place: the clock, or a day that a test or naloctl has set.
namespace nalo::today {

QDate date();
// Fix the day (an invalid date returns to the clock).
void set(const QDate &day);

// The short-date text in which the day columns are written and compared: yyyy/MM/dd.
QString shortText();
QString shortText(const QDate &day);
// The eight digits yyyymmdd that file names use.
QString digits();
QString digits(const QDate &day);
// Republic of China year: the year minus 1911.
int rocYear(const QDate &day);

} // namespace nalo::today
