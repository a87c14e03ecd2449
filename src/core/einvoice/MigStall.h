#pragma once

#include "data/Connection.h"
#include "einvoice/MigCarry.h"
#include "einvoice/MigMessages.h"
#include "einvoice/MigOutbox.h"
#include "platform/DeviceMap.h"
#include "shared/Dialogs.h"
#include "shared/StoreInfo.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// The stall's messages made from what it stores: the issued invoices (電子發票 and their lines of
// 銷售主檔), the voids and allowances recorded with their returns, and the ranges of numbers.
namespace nalo::einvoice {

// The message of a record, from the stored invoice and the store's profile (the seller's address and
// telephone). Throws NaloError(err::NoCurrentRow) when the invoice it concerns is not stored.
QByteArray storedMessage(Connection &store, const StoreInfo &profile, const MigRecord &record);

struct StallMessages {
    QString folder;       // folders/einvoice
    QString schemaFolder; // folders/mig-schema
    static StallMessages of(const DeviceMap &map) { return {map.einvoiceFolder(), map.migSchemaFolder()}; }
};

// The F0401 of an invoice issued at checkout, recorded inside the checkout's transaction.
void recordIssueMessage(Connection &store, const QString &invoice, const QDate &day, const QTime &time);

// The F0501 of a same-day return of an e-invoice, recorded inside the return's transaction.
void recordVoid(Connection &store, const QString &invoice, const QDate &day, const QTime &time);
// This stall's mark in the numbers that must be unique in the company (allowances, blank numbers): a
// different mark for every pair of store and stall codes. A store code of ASCII letters and digits
// keeps the mark it always had, the code and the stall code ("A012", at most 5 characters), so the
// numbers recorded and filed before stay as they were; any other code ("板橋", "A-1") is 7 base-36
// characters made of its Big5 bytes and the stall code, longer than every mark of the first kind.
QString stallMark(const StoreInfo &profile);

// The G0401 of an earlier day's return: one allowance of the lines taken back (their rowids of
// 銷售主檔), recorded with its lines inside the return's transaction. Its number, the stall's mark,
// yyMMdd and a three-digit count of the day (at most 16 characters), is returned.
QString recordAllowance(Connection &store, const StoreInfo &profile, const QString &invoice,
                        const QList<qint64> &takenRowids, const QDate &day, const QTime &time);

// A line of an allowance: its place and name on the invoice, what is taken back, and its share of the
// allowance's untaxed amount and tax.
struct AllowanceLine {
    int place = 0;
    QString name;
    qint64 quantity = 0;
    double price = 0; // tax-inclusive unit price
    qint64 untaxed = 0;
    qint64 tax = 0;
};
// Split the tax on the allowance as a whole (the sum of the lines, as the invoice's own total was
// split), never more than what is left of the invoice's untaxed amount or its tax, and share each out
// over the lines so that they add up to it.
void splitAllowance(QList<AllowanceLine> &lines, qint64 untaxedLeft, qint64 taxLeft);

// Write a recorded message after its event's commit: the event stands whatever happens here. A message
// that is refused or cannot be written is left to the outbox, and the problems come back to be shown
// (empty when the file is written).
QStringList writeRecordedMessage(Connection &store, const StoreInfo &profile, MigKind kind, const QString &number,
                                 const StallMessages &where);

// The allowance slip (折讓證明單) of a recorded allowance, as lines for the receipt printer: the form's
// title, the allowance's number and day, seller, buyer and the original invoice, each line taken back
// with its amount before tax and its tax, the totals and a line for the buyer's signature. The store
// keeps the signed slip. Throws NaloError(err::NoCurrentRow) when the allowance is not recorded.
QStringList allowanceSlipLines(Connection &store, const StoreInfo &profile, const QString &allowanceNumber);

// The box that tells the cashier a message was not written: what is stored stays, the outbox writes it
// once the cause is mended.
Message messageProblemBox(MigKind kind, const QString &number, const QStringList &problems);
// The box of an allowance slip that did not print.
Message slipProblemBox(const QString &allowanceNumber, const QString &why);

// The outbox: every issued invoice without its F0401 record gets one, then every message not yet
// carried that lacks its file is written again (repairOutbox).
OutboxResult runOutbox(Connection &store, const StoreInfo &profile, const StallMessages &where);

// The export's part: the outbox, then the messages carried beside the export file. Nothing (and no
// table made) at a store without e-invoices.
CarryResult carryWithExport(Connection &store, const StoreInfo &profile, const QString &exportPath,
                            const StallMessages &where);

// The lines the export adds to its report: the messages carried and where, each left behind with why.
QStringList carryLines(const CarryResult &carried);

struct BlankResult {
    QList<MigBlank> messages; // one per track of the period with numbers left
    QStringList written;      // files
    QStringList carried;      // numbers of messages carried before: never written again
    QStringList problems;
};

// E0402 for the unused numbers of this stall's ranges of period ("11402"), once the period has ended
// (before today). Throws NaloError(err::InvalidArgument) for a period not ended, or not well formed.
BlankResult writeBlankMessages(Connection &store, const StoreInfo &profile, const QString &period,
                               const StallMessages &where);

} // namespace nalo::einvoice
