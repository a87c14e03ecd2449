#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Today's date, from one place: the clock, or a day that a test or naloctl has set.
namespace nalo::today {

QDate date();
// The day and the clock's time of day from one reading of the clock, to the second: what one event (a
// sale) is stamped with, so its date, its time and its e-invoice period never fall on two sides of
// midnight. A day that is set replaces the clock's date.
QDateTime now();
// The day in Taipei, by which the tax platform counts its deadlines: the fixed day, else the clock's
// day there, whatever the machine's time zone.
QDate taipeiDate();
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
