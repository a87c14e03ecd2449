#pragma once

#include "data/Connection.h"
#include "shared/Dialogs.h"
#include "shared/Progress.h"
#include "shared/StoreInfo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVariantList>

#include <array>

// The store's daily export file: one fixed-width Big5 record per sales row that was not voided.
namespace nalo::consolidation {

// Bytes of each field of a record, in the column order of 銷售主檔; then CR LF.
inline constexpr std::array<int, 17> kFieldWidths = {13, 20, 8, 4, 8, 10, 1, 1, 1, 16, 8, 10, 1, 1, 8, 1, 1};
inline constexpr int kRecordBytes = 114;
// Fields 3 to 17: the reader cuts them from the end of the line.
inline constexpr int kTailBytes = 79;
inline constexpr int kHeadBytes = 13;

// A text of a record without the blanks at either end (blanks only: a tab is kept). A blank is one
// byte in UTF-8 and in Big5 and never part of a character.
QByteArrayView trimBlanks(QByteArrayView text);

// "20030512A01nalosale2.txt": the day, the store code as stored, "nalosale", the stall code.
QString exportFileName(const StoreInfo &store, const QDate &day);

// The record of one 銷售主檔 row, its seventeen values in table order: texts trimmed of blanks,
// numbers as plain number text, each field cut by bytes to its width (a double-byte character that
// would straddle the end of a field becomes a blank) and padded with blanks, then CR LF. A value
// without any value (null), or a number longer than its field (cut, it would be another amount),
// cannot be written: NaloError(err::InvalidArgument) naming the column.
QByteArray exportRecord(const QVariantList &values);

struct ExportResult {
    QString path; // absolute
    qint64 records = 0;
};

// exportDay: every row of 銷售主檔 not voided (沖銷欄 <> 'Y'), of every day, into the export file of
// day in folder (created when missing), replacing a file of that name. Written whole or not at all:
// after a failure (NaloError, the path in its detail) an earlier file of that name is as it was.
// Progress in rows.
ExportResult exportDay(Connection &store, const StoreInfo &profile, const QDate &day, const QString &folder,
                       Progress &progress);

// "     確定要匯出檔案？        "
Message exportQuestion();
// Six blanks, the full path, "日報表匯出完成     ".
Message exportDoneMessage(const QString &path);

} // namespace nalo::consolidation
