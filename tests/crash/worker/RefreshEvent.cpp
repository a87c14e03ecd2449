// The master refresh: masters 0 and 1 (RefreshMasters.h) are loaded in turn. A pnmaster.txt left by the
// last run is loaded as it is; otherwise the master that 料號主檔 does not hold is put there first.

#include "CrashEvents.h"
#include "RefreshMasters.h"
#include "products/MasterFile.h"
#include "products/MasterRefresh.h"
#include "shared/NaloError.h"

#include <QFile>
#include <QSaveFile>

namespace nalo::crash {

namespace {

void refreshNext(Connection &store)
{
    if (!QFile::exists(products::kMasterFile)) {
        const QString first =
            store.value(QStringLiteral("SELECT 商品名稱 FROM 料號主檔 ORDER BY rowid LIMIT 1")).toString();
        QSaveFile file(products::kMasterFile);
        if (!file.open(QIODevice::WriteOnly))
            throw NaloError(err::PathFileAccess, file.errorString());
        file.write(masterFile(first.startsWith(QStringLiteral("甲")) ? 1 : 0));
        if (!file.commit())
            throw NaloError(err::PathFileAccess, file.errorString());
    }
    NoProgress progress;
    products::refreshMaster(store, progress);
}

[[maybe_unused]] const bool registered = registerEvent("refresh", &refreshNext);

} // namespace

} // namespace nalo::crash
