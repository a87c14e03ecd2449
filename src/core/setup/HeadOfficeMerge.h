#pragma once

#include "consolidation/EinvoiceDeadlines.h"
#include "consolidation/StoreFileLoad.h"
#include "data/Connection.h"
#include "einvoice/HeadOfficeDay.h"
#include "einvoice/TurnkeyHandOver.h"
#include "platform/DeviceMap.h"
#include "shared/Progress.h"

#include <QList>
#include <QString>

// The head office's daily merge, the one sequence that the head office window and naloctl merge run.
namespace nalo::setup {

struct MergeDay {
    consolidation::LoadResult load;
    einvoice::HandOverResult handOver;
    einvoice::EinvoiceDay einvoice;
    QList<consolidation::Deadline> deadlines;
};

// The store files waiting in folder are loaded into merge (with the sales history of map, when set); the
// e-invoice messages they carried are handed over, the numbers and answers that came are followed, and the
// deadlines of the day in Taipei are told. Throws NaloError as loadStoreFiles does, before anything is
// changed (prepareHandOver refuses a load whose messages have nowhere to go).
MergeDay mergeStoreFiles(Connection &merge, const QString &folder, Progress &progress, const DeviceMap &map);

} // namespace nalo::setup
