/*
 * Copies the databases of the current store folder into a backup folder, one after another. The
 * shared parse() deals with help and wrong options first, then the optional folder argument is
 * resolved and backup::backUpDatabase makes each copy. The first copy that fails ends the run with
 * an error, and copies already made stay where they are.
 */
#include "Cli.h"
#include "data/StoreBackup.h"
#include "shared/NaloError.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace nalo::cli {

int runBackup(const QStringList &arguments)
{
    const CommandLine line{
        QStringLiteral("backup"),
        QStringLiteral("[資料夾]"),
        QStringLiteral(
            "把目前資料夾的門市資料庫 nalo.mdb（總公司另有 nalomerge.mdb）備份到資料夾（預設是門市資料夾裡的\n"
            "backup，沒有就建立），檔名帶日期與時間，例如 nalo-20240315-213000.mdb。程式正在使用時也可以\n"
            "備份：備份是某一刻完整的資料庫。以 naloctl restore 備份檔 還原。"),
        {}};
    QCommandLineParser parser;
    if (const std::optional<int> done = parse(parser, line, arguments))
        return *done;
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1)
        return fail(QStringLiteral("backup 最多一個資料夾參數\n請看 naloctl backup --help"), kUsage);
    // An absolute argument is taken as it is; a relative one, like the default folder, is resolved
    // against the current folder.
    const QString into = QDir::current().absoluteFilePath(folders.isEmpty() ? backup::kFolder : folders.first());

    // One moment names every file of the run, so a store's and its head office's copies pair up.
    const QDateTime when = QDateTime::currentDateTime();
    for (const QString &file : backup::storeDatabases()) {
        try {
            const backup::Copy copy = backup::backUpDatabase(file, into, when);
            out() << QStringLiteral("已備份 %1 → %2（%3）\n")
                         .arg(QFileInfo(copy.source).fileName(), copy.copy, QLocale::c().formattedDataSize(copy.bytes));
            // Flushed per file, so the line of a finished copy is out before the next copy starts
            // or an error goes to stderr.
            out().flush();
        } catch (const NaloError &e) {
            if (e.number() == err::FileNotFound)
                return fail(QStringLiteral("資料夾 %1 沒有門市資料庫 %2：請在門市資料夾執行 naloctl backup")
                                .arg(QDir::currentPath(), QFileInfo(file).fileName()));
            return fail(QStringLiteral("無法備份 %1：%2").arg(file, e.detail()));
        }
    }
    return kDone;
}

} // namespace nalo::cli
