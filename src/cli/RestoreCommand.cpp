/*
 * Replaces the store database in the current folder with the backup file named on the command
 * line. The command resolves the path, passes the current time and reports the outcome;
 * backup::restoreDatabase does the replacing and tells of a failure by throwing NaloError.
 */
#include "Cli.h"
#include "data/StoreRestore.h"
#include "shared/NaloError.h"

#include <QDir>
#include <QFileInfo>

namespace nalo::cli {

int runRestore(const QStringList &arguments)
{
    const CommandLine line{
        QStringLiteral("restore"),
        QStringLiteral("備份檔"),
        QStringLiteral(
            "以 naloctl backup 做的備份檔取代目前資料夾的門市資料庫 nalo.mdb（nalomerge-… 的備份取代\n"
            "nalomerge.mdb）。銷售程式或其他 naloctl 工作開著門市時不還原。備份先檢查（integrity_check 與\n"
            "本系統的資料表），原來的檔案保留為 nalo-before-restore-yyyyMMdd-HHmmss.mdb，任何時候都有完整的資料庫。"),
        {}};
    QCommandLineParser parser;
    if (const std::optional<int> done = parse(parser, line, arguments))
        return *done;
    if (parser.positionalArguments().size() != 1)
        return fail(QStringLiteral("restore 要一個備份檔參數\n請看 naloctl restore --help"), kUsage);
    // A relative name is resolved against the current folder, so the success message shows the
    // full path.
    const QString backupFile = QDir::current().absoluteFilePath(parser.positionalArguments().first());
    try {
        const backup::Restored restored = backup::restoreDatabase(backupFile, QDateTime::currentDateTime());
        out() << QStringLiteral("已還原 %1 ← %2（%3 筆銷售資料）\n")
                     .arg(QFileInfo(restored.database).fileName(), backupFile)
                     .arg(restored.rows);
        // An empty kept means there is no file name to report, so the line is left out.
        if (!restored.kept.isEmpty())
            out() << QStringLiteral("原來的檔案保留為 %1\n").arg(restored.kept);
    } catch (const NaloError &e) {
        return fail(QStringLiteral("沒有還原（錯誤 %1）：%2").arg(e.number()).arg(e.detail()));
    }
    out().flush();
    return kDone;
}

} // namespace nalo::cli
