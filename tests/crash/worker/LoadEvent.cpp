// The head office's load: whenever no store file waits, the next round of three is written (round r,
// file f: "<r as six digits>F<f>nalosale2.txt", each line k with 料號 "L<k>" and 發票號碼 "R<r>F<f>"),
// then the files waiting are loaded into 總合銷售檔 and renamed to .bak.

#include "CrashEvents.h"
#include "consolidation/StoreExport.h"
#include "consolidation/StoreFileLoad.h"
#include "data/Connection.h"
#include "shared/NaloError.h"
#include "shared/Progress.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

namespace nalo::crash {

namespace {

constexpr int kFilesPerRound = 3;
constexpr int kLinesPerFile = 2000;

int lastRound()
{
    int round = 0;
    static const QRegularExpression name(QStringLiteral("^([0-9]{6})F[0-9]nalosale2\\.(txt|bak)$"));
    for (const QString &file : QDir::current().entryList(QDir::Files)) {
        const QRegularExpressionMatch match = name.match(file);
        if (match.hasMatch())
            round = std::max(round, match.captured(1).toInt());
    }
    return round;
}

void writeRound(int round)
{
    for (int f = 1; f <= kFilesPerRound; ++f) {
        QSaveFile file(QStringLiteral("%1F%2nalosale2.txt").arg(round, 6, 10, QLatin1Char('0')).arg(f));
        if (!file.open(QIODevice::WriteOnly))
            throw NaloError(err::PathFileAccess, file.errorString());
        QByteArray bytes;
        for (int k = 1; k <= kLinesPerFile; ++k)
            bytes += consolidation::exportRecord({QStringLiteral("L%1").arg(k), QStringLiteral("滑鼠"), 100, 1,
                                                  QString(), QStringLiteral("R%1F%2").arg(round).arg(f), "E", "M", "N",
                                                  QString(), QString(), "2024/03/05", "N", "N", 0, "N", "2"});
        file.write(bytes);
        if (!file.commit())
            throw NaloError(err::PathFileAccess, file.errorString());
    }
}

void loadNext(Connection &)
{
    static Connection merge(kMergeFile);
    if (consolidation::storeFilesWaiting(QStringLiteral(".")).isEmpty())
        writeRound(lastRound() + 1);
    NoProgress progress;
    consolidation::loadStoreFiles(merge, QDir::currentPath(), progress);
}

[[maybe_unused]] const bool registered = registerEvent("load", &loadNext);

} // namespace

} // namespace nalo::crash
