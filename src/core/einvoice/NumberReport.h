#pragma once

#include "data/Connection.h"
#include "shared/StoreInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The numbers come back: each day's export carries, per range of the stall, the next number it would
// issue (numbers.txt in the export's .einvoice folder), and the head office's booklet ledger follows it.
//   NALO-NUMBERS 1
//   BAN 12345675
//   STORE A01
//   STALL 2
//   DAY 20250305
//   RANGE 11404 AB 12345600 12345649 12345603      (period track first last next)
namespace nalo::einvoice {

inline const QString kNumberReportFile = QStringLiteral("numbers.txt");

struct ReportedRange {
    QString period;
    QString track;
    qint64 from = 0;
    qint64 to = 0;
    qint64 next = 0;
};

struct NumberReport {
    QString ban;
    QString store;
    QString stall;
    QString day; // yyyyMMdd
    QList<ReportedRange> ranges;
};

QByteArray numberReportBytes(const NumberReport &report);
// Throws NaloError(err::InvalidArgument) naming the line that is out of form.
NumberReport readNumberReport(const QByteArray &bytes);

// The stall's report of the day into carriedFolder (created when missing); nothing at a stall without
// numbers. Throws NaloError(err::PathFileAccess) when it cannot be written.
void writeNumberReport(Connection &store, const StoreInfo &profile, const QString &carriedFolder, const QString &day);

struct LedgerUpdate {
    int booklets = 0;     // ledger rows moved on
    QStringList problems; // "folder：why"
};

// At the head office, for each carried folder: the ledger's booklets of that stall follow its report
// (used up, in use, untouched), and the stall's last reported day is kept. A report older than one
// already read changes nothing; numbers not given to that stall are named.
LedgerUpdate followNumberReports(Connection &merge, const QStringList &carriedFolders, const QString &companyBan);

} // namespace nalo::einvoice
