#pragma once

#include "data/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The electronic invoice numbers given to this stall, per period, and their use.
namespace nalo::einvoice {

// Numbers come in booklets of 50: a range starts at a multiple of 50 and ends just before one.
constexpr int kBooklet = 50;
// Below this many numbers left in the period the sales screen warns a stall without a rate of its own yet.
constexpr int kFewLeft = 50;
// The days of sales a stall's rate is taken over.
constexpr int kRateDays = 28;

struct NumberRange {
    QString period;  // "11512"
    QString track;   // "AB"
    qint64 from = 0; // first number
    qint64 to = 0;   // last number
    qint64 next = 0; // the next number to give; to + 1 when all are used

    qint64 used() const { return next - from; }
    qint64 left() const { return to - next + 1; }
};

// Why a range cannot be recorded, in Traditional Chinese; nullopt when it can. Checks the period's
// form, the track, the numbers (eight digits, whole booklets), the store profile the range's invoices
// will carry as their seller (sellerProblem) and overlapProblem. Every way numbers arrive checks this.
std::optional<QString> rangeProblem(Connection &connection, const QString &period, const QString &track,
                                    const QString &from, const QString &to);

// A number is unique for ever and tracks come back in later years: a range of the track overlapping
// any range recorded before, of any period, or any number ever issued, is refused with this text;
// nullopt when none does.
std::optional<QString> overlapProblem(Connection &connection, const QString &track, qint64 first, qint64 last);

// Record a range (creating the e-invoice tables of an older store first). Throws NaloError
// (err::InvalidArgument) with rangeProblem's text when it is refused; nothing is then written.
NumberRange addRange(Connection &connection, const QString &period, const QString &track, const QString &from,
                     const QString &to);

// Every recorded range, by period and in the order recorded. Empty when the tables are not there.
QList<NumberRange> ranges(Connection &connection);

// Whether any range is recorded: e-invoices are offered at the counter only then.
bool anyRange(Connection &connection);

// The number the next e-invoice of the period gets, without taking it; nullopt when none is left.
std::optional<QString> peekNumber(Connection &connection, const QString &period);
// Numbers left in the period.
qint64 numbersLeft(Connection &connection, const QString &period);

// Below how many numbers left the stall is warned: two days at its own rate (the e-invoices per day it
// sold on, over the kRateDays before today), or kFewLeft when it sold none then.
qint64 fewLeftMark(Connection &connection, const QDate &today);
// The same mark for a stall that issued this many e-invoices on this many days of sales.
qint64 fewLeftMark(qint64 issued, qint64 days);

// Take the next number of the period: the first range recorded that has one left moves on by one.
// Call it inside the transaction that stores the invoice, so a rollback gives the number back.
// nullopt when the period has no number left.
std::optional<QString> takeNumber(Connection &connection, const QString &period);

// "電子發票 115年11-12月 的號碼已經用完,請向總公司申請新的號碼"
QString noNumberLeftText(const QString &period);

} // namespace nalo::einvoice
