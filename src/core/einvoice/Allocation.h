#pragma once

#include "data/Connection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// At the head office: the numbers the tax platform allocated to the company for a period, imported
// from the platform's CSV download or from the E0501 message the upload client downloads, and split
// into booklets of 50 in the booklet ledger (發票本 of nalomerge.mdb).
namespace nalo::einvoice {

// 發票類別 of the general tax computation: the only kind the stalls issue.
inline const QString kGeneralTaxType = QStringLiteral("07");

// The states of a booklet in the ledger.
namespace booklet {
inline const QString Free = QStringLiteral("未配發");
inline const QString Given = QStringLiteral("已配發");
inline const QString InUse = QStringLiteral("使用中");
inline const QString UsedUp = QStringLiteral("已用完");
inline const QString Returned = QStringLiteral("已退回");
inline const QString Blank = QStringLiteral("已申報空白");
} // namespace booklet

struct AllocatedRange {
    QString ban;
    QString type;   // "07"
    QString period; // "11512"
    QString track;  // "AB"
    QString begin;  // eight digits, as written
    QString end;
    QString booklets; // as written: the CSV has none, so it is computed there
    QString where;    // "第 3 行" or "第 2 個 InvoiceAssignNo"
};

// The ranges of a file, CSV or E0501 (told apart by their first character). Throws
// NaloError(err::InvalidArgument) naming the line or element when the file is not of either form.
// The ranges are not checked here.
QList<AllocatedRange> readAllocation(const QByteArray &bytes);

// Why the range cannot be part of the company's numbers, or an empty text.
QString allocatedRangeProblem(const AllocatedRange &range, const QString &companyBan);

struct AllocationImport {
    QString file;
    bool sameFile = false; // imported before: nothing changed
    int ranges = 0;        // newly recorded
    int booklets = 0;
    int alreadyThere = 0; // ranges recorded before from another file (the CSV and the E0501 of one allocation)
};

// Import a file's ranges into the ledger, all or nothing: every check of each range (the company's BAN,
// type 07, a real period, whole booklets, the booklet count), no range overlapping another of the file or
// any range ever imported (in any period: the platform gives track letters again), and the file kept in
// 配號檔. A range equal to one imported before is passed over. Throws NaloError(err::InvalidArgument)
// with every problem found when the file is refused; nothing is stored then.
AllocationImport importAllocation(Connection &merge, const QString &path, const QString &companyBan);
AllocationImport importAllocationBytes(Connection &merge, const QByteArray &bytes, const QString &name,
                                       const QString &companyBan);

struct AllocationFolderImport {
    QList<AllocationImport> imported; // new files only
    QStringList problems;             // "file：why"
};

// The E0501 files below folder (the upload client's download folder; any depth), each imported once.
// A refused file is named with its reason and the others go on.
AllocationFolderImport importAllocationFolder(Connection &merge, const QString &folder, const QString &companyBan);

// The lines of a report of the folder's import.
QStringList allocationLines(const AllocationFolderImport &result);

} // namespace nalo::einvoice
