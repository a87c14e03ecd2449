#pragma once

#include "consolidation/StoreFileName.h"
#include "data/Connection.h"
#include "shared/Dialogs.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// At the head office: the e-invoice's deadlines, told on the days before they pass (and once passed,
// until done), by the day in Taipei, the platform's day.
namespace nalo::consolidation {

struct Deadline {
    QDate due;           // the last day
    bool urgent = false; // a fault to mend now: due today or passed (a date of the calendar only reminds)
    QString text;        // one line, naming the day
    QString remedy;
};

// Every store file in folder, waiting (".txt") or loaded (".bak"), read back; in name order.
QList<StoreFileName> storeFilesIn(const QString &folder);

// Each stall whose last store file in folder is older than yesterday's: the messages of the days it
// has not sent may pass their deadline (the end of the second day after the sale) unseen. Urgent once
// the day before yesterday is missing too: its messages are due today. A stall silent for more than
// kSilentDays is taken to be closed and not named.
inline constexpr int kSilentDays = 30;
QList<Deadline> lateStallFiles(const QString &folder, const QDate &today);

// The messages handed over and not accepted by the platform by the end of the day after the event they
// tell (an issue, a void, an allowance), one deadline per day: told on that last day and after it.
// Their state comes from the upload client's and the platform's answers read so far.
QList<Deadline> unacceptedMessages(Connection &merge, const QDate &today);

// Each stall with fewer numbers of today's period left than two days at its own rate (its F0401 per
// day it sold on, over the kRateDays before today; kFewLeft without any), as the booklet ledger
// follows its exports; due the day they run out at that rate, urgent when not a day's worth is left.
QList<Deadline> stallsRunningLow(Connection &merge, const QDate &today);

// The dates of the calendar: the blank numbers of the last period (told from the 1st of the odd month
// while the booklet ledger holds any of that period not used up or reported blank; urgent from the 7th,
// when the platform mails its reminder; due the 10th); the business-tax filing on the 15th of the odd
// month, after which a void of the last period needs the tax office's approval number; the 20th of the
// even month, when the platform allocates the next period from this period's booklet count (told from
// the 11th).
QList<Deadline> calendarDeadlines(Connection &merge, const QDate &today);

// All of the above: the messages, the stalls' files, the stalls running low, then the calendar; nothing at a head office that
// has neither booklets nor messages handed over.
QList<Deadline> headOfficeDeadlines(Connection &merge, const QString &folder, const QDate &today);

// "期限：" lines of a report, one per deadline, with what to do.
QStringList deadlineLines(const QList<Deadline> &deadlines);
// The same as a box for the head office's window.
Message deadlineReport(const QList<Deadline> &deadlines);

} // namespace nalo::consolidation
