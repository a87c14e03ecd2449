/*
 * Runs one merge in the order its steps depend on: prepareHandOver goes first so that a refusal
 * comes before the load changes anything, and the e-invoice step needs the names of the files
 * loaded.
 */
#include "setup/HeadOfficeMerge.h"

#include "history/HistoryLoad.h"
#include "shared/Today.h"

namespace nalo::setup {

MergeDay mergeStoreFiles(Connection &merge, const QString &folder, Progress &progress, const DeviceMap &map)
{
    MergeDay day;
    einvoice::prepareHandOver(merge, folder, consolidation::storeFilesWaiting(folder), map);
    day.load = consolidation::loadStoreFiles(merge, folder, progress, history::historyStep(map));
    day.handOver = einvoice::handOverPending(merge, map);
    day.einvoice = einvoice::einvoiceDayAfterLoad(merge, folder, day.load.loadedNames(), map);
    day.deadlines = consolidation::headOfficeDeadlines(merge, folder, today::taipeiDate());
    return day;
}

} // namespace nalo::setup
