// The history's load: three store files, each in three versions v kept in the folders v0, v1 and v2
// (file f: 1000 + 500 v lines, 發票號碼 "V<v>F<f>", line k with 料號 "L<k>"; written once). Round r
// loads version (r + f) % 3 of file f into the sales history of the folder's nalosale.ini, so every
// round replaces batches that are there. A new run starts at a round of its own.

#include "CrashEvents.h"
#include "consolidation/StoreExport.h"
#include "data/Connection.h"
#include "history/HistoryLoad.h"
#include "platform/DeviceMap.h"
#include "shared/NaloError.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace nalo::crash {

namespace {

QString fileOf(int file, int variant)
{
    return QStringLiteral("v%1/20240305A0%2nalosale2.txt").arg(variant).arg(file);
}

void writeFile(int file, int variant)
{
    QDir().mkpath(QStringLiteral("v%1").arg(variant));
    QSaveFile out(fileOf(file, variant));
    if (!out.open(QIODevice::WriteOnly))
        throw NaloError(err::PathFileAccess, out.errorString());
    QByteArray bytes;
    for (int k = 1; k <= 1000 + 500 * variant; ++k)
        bytes += consolidation::exportRecord({QStringLiteral("L%1").arg(k), QStringLiteral("滑鼠"), 100, 1, QString(),
                                              QStringLiteral("V%1F%2").arg(variant).arg(file), "E", "M", "N", QString(),
                                              QString(), k % 2 ? "2024/03/05" : "2024/04/01", "N", "N", 0, "N", "2"});
    out.write(bytes);
    if (!out.commit())
        throw NaloError(err::PathFileAccess, out.errorString());
}

void loadIntoHistory(Connection &)
{
    static history::PgConnection db(DeviceMap::load().historyDatabase());
    static int round = int(QRandomGenerator::global()->bounded(3));
    ++round;
    for (int f = 1; f <= 3; ++f) {
        const int variant = (round + f) % 3;
        if (!QFileInfo::exists(fileOf(f, variant)))
            writeFile(f, variant);
        const history::BatchResult result = history::loadBatch(db, fileOf(f, variant));
        if (result.outcome == history::BatchOutcome::Refused)
            throw NaloError(err::InvalidArgument, result.reason);
    }
}

[[maybe_unused]] const bool registered = registerEvent("history-load", &loadIntoHistory);

} // namespace

} // namespace nalo::crash
