#pragma once

#include "consolidation/StoreFileLoad.h"
#include "consolidation/StoreLineCutter.h"
#include "history/PgConnection.h"
#include "platform/DeviceMap.h"
#include "shared/Progress.h"

#include <QDate>

#include <QList>
#include <QString>
#include <QStringList>

// Store files into the head office's sales history: one batch per file, passed over when its bytes are
// those of the batch already there. A stall's file holds every day it sold, so each store, stall and
// sale date keeps the rows of the newest file (by the day in its name) that carried it: a file replaces
// exactly the dates it carries, and never those a newer file holds.
namespace nalo::history {

enum class BatchOutcome {
    Added,     // a file not in the history before
    Replaced,  // the batch of that file held other bytes: its rows were replaced
    Unchanged, // the same bytes as the batch there: nothing done
    Refused,   // the file was not loaded (reason, line)
};

struct BatchResult {
    QString name; // the file's name, as given
    BatchOutcome outcome = BatchOutcome::Refused;
    int rows = 0; // rows of the file
    int line = 0; // the line refused; 0 when the file as a whole was
    QString reason;
    int keptNewer = 0;   // sale dates passed over: a newer file of the stall holds them
    QString sha256;      // of the file's bytes, when it could be read
    QStringList differs; // files of the same batch in the same load, with other bytes
};

// A sale date as the store file holds it, "2024/03/05" (blanks around allowed); invalid otherwise.
QDate saleDate(QByteArrayView text);

// One cut line as a row of COPY's text format, without the batch number in front: the line number,
// then the seventeen columns tab-separated (texts with the backslash, tab, CR and LF escaped; the
// amounts as their texts; the sale date as given, ISO), ending in a line feed.
void appendCopyRow(QByteArray &out, const consolidation::StoreLineCutter &cutter, qint64 line, const QDate &saleDate);

// The batch a file name belongs to: a store file's name (consolidation::parseStoreFileName), its ".bak"
// (a loaded file) taken as ".txt". Empty when the name is not that of a store file.
QString batchName(const QString &fileName);

// Load one store file into the history: read and checked whole (the program's own reader: bytes cut,
// then decoded from Big5 by its table; the sale date a date), then in one transaction, under a lock of
// its store and stall: for each of its sale dates that no newer file holds and whose rows changed, the
// rows held before deleted and the file's copied in (COPY FROM STDIN), with the day and month sums. A file that cannot be read, or with a line
// that cannot, is Refused and nothing of it is loaded. Throws NaloError(err::Database) when the server
// fails or goes away: nothing of the file is then loaded either.
BatchResult loadBatch(PgConnection &db, const QString &path);

// loadBatch for many files in up to sessions sessions of their own, in parallel. One result per path,
// in the order given; a file that met a server failure is Refused with it. The files of one batch (its
// ".txt" and ".bak") are loaded in the order given, the last one's bytes staying, whatever sessions is;
// when their bytes differ, each result names the others (differs). Progress in files done.
QList<BatchResult> loadBatches(const QString &connection, const QStringList &paths, int sessions, Progress &progress);

// The head office load's step into the history of the folder's nalosale.ini (map), or none when no
// history is set. It opens its session at the first file; a file it cannot take (refused, or the
// server failing) throws NaloError with why, so the load keeps the file's name.
consolidation::HistoryStep historyStep(const DeviceMap &map);

} // namespace nalo::history
