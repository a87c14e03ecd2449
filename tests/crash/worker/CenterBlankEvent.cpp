// The head office's period close: the platform's allocation of period n (two tracks, two booklets each)
// is imported into the ledger, then the period's blank numbers (every booklet, none given) are reported
// to the upload client's folder. A period the last run left unreported is reported first.

#include "CenterBlankEvent.h"
#include "CrashEvents.h"
#include "einvoice/Allocation.h"
#include "shared/Today.h"

namespace nalo::crash {

namespace {

void importAndReport(Connection &)
{
    today::set(QDate(2200, 1, 1));
    Connection merge(kMergeFile);
    finishBlankReport(merge);
    const int n = merge.value(QStringLiteral("SELECT count(*) FROM 配號檔")).toInt();
    einvoice::importAllocationBytes(merge, allocationFile(n), QStringLiteral("alloc%1.csv").arg(n), kCenterBan);
    finishBlankReport(merge);
}

[[maybe_unused]] const bool registered = registerEvent("center-blank", &importAndReport);

} // namespace

} // namespace nalo::crash
