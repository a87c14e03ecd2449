/*
 * Creates a new store database in the current folder and, for a head office, the merge database
 * beside it. runInit goes from parsing through profile checks and file checks to creation, so
 * nothing is written until the input has passed. The two files succeed or fail together: if the
 * second cannot be made, the first is removed again.
 */
#include "Cli.h"
#include "ProfileOptions.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"
#include "shared/StoreInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nalo::cli {

namespace {

CommandLine initLine()
{
    CommandLine line{QStringLiteral("init"), QString(),
                     QStringLiteral("在目前的資料夾建立門市資料庫 nalo.mdb，含資料表、索引與一筆門市資料。\n"
                                    "已經有 nalo.mdb（或加 --head-office 時已經有 nalomerge.mdb）就不做，不會覆寫。"),
                     profileOptions(true)};
    line.options.append(
        QCommandLineOption(QStringLiteral("head-office"), QStringLiteral("總公司：另建合併資料庫 nalomerge.mdb")));
    return line;
}

void removeDatabase(const QString &path)
{
    // SQLite keeps its write-ahead log and shared memory in files named after the database, so a
    // half-made database can leave up to three files. Removing one that does not exist does
    // nothing.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace

int runInit(const QStringList &arguments)
{
    const CommandLine line = initLine();
    QCommandLineParser parser;
    if (const std::optional<int> done = parse(parser, line, arguments))
        return *done;
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("init 不接受參數「%1」；門市資料庫建在目前的資料夾\n請看 naloctl init --help")
                        .arg(parser.positionalArguments().join(u' ')),
                    kUsage);

    setup::ProfileTexts texts;
    // Set before profileFromOptions runs, so that it receives petty cash 0 and stall code 2 as its
    // starting texts.
    texts[setup::PettyCash] = QStringLiteral("0");
    texts[setup::StallCode] = QStringLiteral("2");
    texts = profileFromOptions(parser, texts);
    // Must come before storeInfoFrom, which converts the texts into typed fields.
    if (const std::optional<QString> problem = profileProblem(texts))
        return fail(*problem, kUsage);
    const StoreInfo profile = setup::storeInfoFrom(texts);
    const bool headOffice = parser.isSet(QStringLiteral("head-office"));

    const QDir folder = QDir::current();
    const QString store = folder.absoluteFilePath(kStoreFile);
    const QString merge = folder.absoluteFilePath(kMergeFile);
    // Both refusals before either file is made, so a refusal leaves nothing half done.
    for (const QString &path : headOffice ? QStringList{store, merge} : QStringList{store})
        if (QFileInfo::exists(path))
            return fail(QStringLiteral("%1 已經存在，不會覆寫").arg(path));
    if (!QFileInfo(folder.absolutePath()).isWritable())
        return fail(QStringLiteral("資料夾 %1 無法寫入").arg(folder.absolutePath()));

    try {
        schema::createStoreFile(store, profile, texts[setup::Manager]);
    } catch (const NaloError &e) {
        // Deleting is acceptable only because the check above found no file of this name; moving
        // that check would put an existing database at risk.
        removeDatabase(store);
        return fail(QStringLiteral("無法建立 %1：%2").arg(store, e.detail()));
    }
    if (headOffice) {
        try {
            schema::createMergeFile(merge);
        } catch (const NaloError &e) {
            removeDatabase(merge);
            // The store database was complete by now, but if it stayed, the next init would stop
            // at the existing file.
            removeDatabase(store);
            return fail(QStringLiteral("無法建立 %1：%2").arg(merge, e.detail()));
        }
    }

    out() << QStringLiteral("已建立門市資料庫 %1\n").arg(store)
          << QStringLiteral("  店別：%1　攤位代號：%2　門市代號：%3　零用金餘額：%4\n")
                 .arg(profile.店別, profile.攤位代號, profile.地區等級, plainNumber(profile.零用金餘額));
    if (headOffice)
        out() << QStringLiteral("已建立總公司合併資料庫 %1\n").arg(merge);
    out().flush();
    return kDone;
}

} // namespace nalo::cli
