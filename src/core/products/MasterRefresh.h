#pragma once

#include "data/Connection.h"
#include "shared/Dialogs.h"
#include "shared/NaloError.h"
#include "shared/Progress.h"

// The product master refresh: 料號主檔 replaced as a whole by the products of pnmaster.txt in the
// working folder, the previous master kept in 料號副檔, and the file renamed pnmaster.bak once loaded.
namespace nalo::products {

struct RefreshCounts {
    qint64 read = 0; // lines of the file
    qint64 used = 0; // rows loaded
    qint64 passedOver() const { return read - used; }
};

enum class RefreshOutcome {
    Loaded, // 料號主檔 holds the file's products, 料號副檔 the old master; the file is pnmaster.bak now
    NoFile, // no pnmaster.txt: nothing was touched
};

struct RefreshResult {
    RefreshOutcome outcome = RefreshOutcome::NoFile;
    RefreshCounts lines;
};

// Whether a new pnmaster.txt waits in the working folder.
bool masterFileWaiting();

// Run the refresh on connection, reporting the lines read of the file's lines to progress. The backup,
// the emptying and the load are one transaction: a used line shorter than 96 characters or a line that
// is not Big5 (err::InvalidArgument), a file gone when it is opened (err::FileNotFound) or a database
// failure throws NaloError, naming the line and why, with 料號主檔, 料號副檔 and pnmaster.txt as they
// were. When pnmaster.txt could not be renamed pnmaster.bak after the load (a folder of that name, a
// folder that cannot be written) it throws err::PathFileAccess before anything changes; a rename that
// fails all the same after the load throws it too (the load stays). The new name is on the disk
// before this returns.
RefreshResult refreshMaster(Connection &connection, Progress &progress);

// Put the rows of 料號副檔 back into 料號主檔, in one transaction; the rows put back. Throws
// NaloError(err::NoCurrentRow) when 料號副檔 is empty (nothing changes then).
qint64 restoreMaster(Connection &connection);

// The boxes of the refresh on the label window.
Message refreshQuestion();     // "   確定更新主檔？           "
Message noMasterFileWarning(); // "           並沒有料號新檔案可供更新          "
// "         檔案更新完成          " and the counts of refreshCountsText.
Message refreshDoneMessage(const RefreshCounts &counts);
// "讀取 1200 行，載入 1198 筆，略過 2 行", as the window and naloctl report a load.
QString refreshCountsText(const RefreshCounts &counts);
// The refresh's own short report of a failure: "其他錯誤發生 Err Code " and the number, titled "Err".
Message refreshFailureReport(const NaloError &error);

} // namespace nalo::products
