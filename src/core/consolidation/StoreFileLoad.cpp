/*
 * Loads the export files waiting in a folder into 總合銷售檔 and words the outcome for the user.
 * loadStoreFiles lists the qualifying names, cuts each line with StoreLineCutter, binds it to one
 * insert statement and rebuilds 產品銷售表 in the same transaction. After the commit, a loaded file
 * goes to the history step, if one was given, and then takes its ".bak" name, which keeps the next
 * load from picking it up. Problems with single files collect in LoadResult instead of stopping
 * the run, and loadReport turns that result into a message.
 */
#include "consolidation/StoreFileLoad.h"

#include "consolidation/StoreExport.h"
#include "consolidation/StoreLineCutter.h"
#include "data/BulkStatement.h"
#include "shared/Big5.h"
#include "shared/DurableFiles.h"
#include "shared/InputFiles.h"
#include "shared/LineReader.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"
#include "shared/Today.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace nalo::consolidation {

namespace {

// Values go in by position, with no column list, so the order in which StoreLineCutter numbers its
// columns must stay that of the table.
const QString kInsert =
    QStringLiteral("INSERT INTO 總合銷售檔 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Reads errno, so it must be called straight after the failed call, before anything else can
// overwrite it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Thrown out of the load's transaction when files wait but none of them could be loaded: the previous
// load stays.
struct NothingLoaded {};

} // namespace

// Looser than parseStoreFileName: the first characters need not be digits or a real day.
// "2024030nalosale4.txt" has the word at index 7 and is taken here, though it does not parse as a
// store file name.
bool isStoreFileName(const QString &name)
{
    return name.endsWith(QStringLiteral(".txt")) && name.indexOf(QStringLiteral("nalosale"), 7) >= 0;
}

// Exported names begin with the day as yyyyMMdd, so name order also puts the oldest day first, and
// older files get the places of a load before newer ones.
QStringList storeFilesWaiting(const QString &folder)
{
    QStringList names;
    // QDir::System too: a FIFO or a device of a store file's name is refused by the reader, not passed over.
    const QStringList listed =
        QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::System | QDir::CaseSensitive, QDir::Name);
    for (const QString &name : listed)
        if (isStoreFileName(name))
            names << name;
    return names;
}

// The texts are copied into the list and outlive the cutter. loadStoreFiles picks out the number
// columns in the same way, so a change to a column's kind belongs in both.
QVariantList parseStoreLine(const QByteArray &line)
{
    StoreLineCutter cutter;
    cutter.cut(line);
    QVariantList values;
    for (int column = 0; column < kStoreLineColumns; ++column) {
        if (column == kPriceColumn)
            values << cutter.price.variant();
        else if (column == kOrderTotalColumn)
            values << cutter.orderTotal.variant();
        else if (column == kQuantityColumn)
            values << cutter.quantity;
        else
            values << QString::fromUtf8(cutter.text(column));
    }
    return values;
}

QString combinedSalesStatement()
{
    return QStringLiteral("SELECT * FROM 總合銷售檔 ORDER BY rowid");
}

// Grouping is by number and name together, so one 料號 sold under two names gives two rows. Inside
// the load's transaction, both statements stand or fall with the new sales rows.
void rebuildProductSummary(Connection &merge)
{
    merge.execute(QStringLiteral("DELETE FROM 產品銷售表"));
    merge.execute(QStringLiteral(
        "Insert Into 產品銷售表([料號],[商品名稱],[總銷售量]) Select 料號,商品名稱,sum(數量) as 總銷售量 "
        "from 總合銷售檔 where 沖銷欄 ='N'  group by 料號,商品名稱 "));
}

LoadResult loadStoreFiles(Connection &merge, const QString &folder, Progress &progress, const HistoryStep &intoHistory)
{
    const QDir dir(folder);
    LoadResult result;
    // Each file is read once: checked and stored line by line, under a savepoint of its own, so a file
    // with a bad line is taken back whole and gives its place to the next one. Progress in bytes.
    struct Waiting {
        QString name;
        qint64 bytes = 0;
    };
    QList<Waiting> files;
    qint64 total = 0;
    const QStringList waiting = storeFilesWaiting(folder);
    // Opening the files up front finds unreadable ones before the transaction starts. They are
    // left out of files and total but still stand in waiting, which the check for an empty load
    // uses below.
    for (const QString &name : waiting) {
        try {
            const LineReader opens(dir.filePath(name)); // a file that cannot even be opened is reported first
            files << Waiting{name, QFileInfo(dir.filePath(name)).size()};
            total += files.last().bytes;
        } catch (const NaloError &error) {
            result.refused << RefusedFile{name, 0, error.detail()};
        }
    }
    progress.report(0, total);

    qint64 done = 0;
    StoreLineCutter cutter;
    QList<RefusedFile> badFiles;
    try {
        merge.inTransaction([&] {
            // Emptying the table inside the transaction means that a thrown NothingLoaded or a
            // database error brings the previous rows back.
            merge.execute(QStringLiteral("DELETE FROM 總合銷售檔"));
            BulkStatement insert(merge, kInsert);
            for (const Waiting &file : files) {
                // Only loaded files count toward the limit. With 12 files waiting and the third
                // refused, files 1, 2 and 4 to 11 load and the twelfth keeps its ".txt" name.
                if (result.loaded.size() == kFilesPerLoad) {
                    done += file.bytes; // waits for a later load
                    continue;
                }
                merge.execute(QStringLiteral("SAVEPOINT store_file"));
                std::optional<RefusedFile> refused;
                int count = 0;
                try {
                    LineReader reader(dir.filePath(file.name));
                    for (;;) {
                        // What the file and its lines get wrong refuses the file; a failure of the
                        // database below ends the whole load.
                        try {
                            const std::optional<QByteArrayView> line = reader.next();
                            if (!line)
                                break;
                            // Empty lines are skipped and not counted. A file holding nothing else
                            // loads with 0 rows, uses one of the places and is renamed like the
                            // others.
                            if (line->isEmpty())
                                continue;
                            cutter.cut(*line);
                        } catch (const NaloError &error) {
                            // Only err::InvalidArgument, which the cutter raises for a bad line,
                            // carries a line number; another error is reported against the file as
                            // a whole, with 0.
                            const int where = error.number() == err::InvalidArgument ? int(reader.lineNumber()) : 0;
                            refused = RefusedFile{file.name, where, error.detail()};
                            break;
                        }
                        for (int column = 0; column < kStoreLineColumns; ++column) {
                            // Null for columns that are not amounts. A whole amount is bound as an
                            // integer and one with a fraction as a double: "12.00" goes in as 12,
                            // "12.50" as 12.5.
                            const StoredAmount *amount = column == kPriceColumn        ? &cutter.price
                                                         : column == kOrderTotalColumn ? &cutter.orderTotal
                                                                                       : nullptr;
                            if (amount && amount->whole)
                                insert.bind(column + 1, amount->integer);
                            else if (amount)
                                insert.bind(column + 1, amount->real);
                            else if (column == kQuantityColumn)
                                insert.bind(column + 1, qint64(cutter.quantity));
                            else
                                insert.bindUtf8InPlace(column + 1, cutter.text(column));
                        }
                        // The bound texts may be views into the line or the cutter's buffers, so
                        // the row must be run before the next line is read and cut.
                        insert.run();
                        if (++count % 4096 == 0)
                            progress.report(done + std::min(reader.bytesRead(), file.bytes), total);
                    }
                } catch (const NaloError &error) {
                    if (error.number() == err::Database)
                        throw;
                    refused = RefusedFile{file.name, 0, error.detail()}; // opened a moment ago, gone now
                }
                if (refused) {
                    // ROLLBACK TO undoes this file's rows but leaves the savepoint open, so the
                    // RELEASE below is needed on both paths.
                    merge.execute(QStringLiteral("ROLLBACK TO store_file"));
                    badFiles << *refused;
                } else {
                    result.rows += count;
                    result.loaded << LoadedFile{file.name, count, QString(), QString()};
                }
                merge.execute(QStringLiteral("RELEASE store_file"));
                done += file.bytes;
                progress.report(done, total);
            }
            // Broken files alone must not throw away the previous load.
            if (result.loaded.isEmpty() && !waiting.isEmpty())
                throw NothingLoaded();
            rebuildProductSummary(merge);
        });
    } catch (const NothingLoaded &) {
        result.refused << badFiles;
        progress.report(total, total);
        return result;
    }
    result.refused << badFiles;
    progress.report(total, total);

    // Only rows that are committed mark their file as loaded.
    bool renamed = false;
    // A failed step is noted on its own file and the loop goes on. History comes before the
    // rename, because a file it refuses must keep its ".txt" name to be found again.
    for (LoadedFile &loaded : result.loaded) {
        if (intoHistory) {
            try {
                intoHistory(dir.filePath(loaded.name));
            } catch (const NaloError &error) {
                loaded.historyProblem = error.detail();
                continue;
            }
        }
        const QByteArray from = QFile::encodeName(dir.filePath(loaded.name));
        const QByteArray to = QFile::encodeName(dir.filePath(loadedName(loaded.name)));
        // rename() replaces an older file of the new name in the same step.
        if (std::rename(from.constData(), to.constData()) != 0) {
            loaded.renameProblem = systemError();
            continue;
        }
        durable::note(durable::Step::Rename, dir.filePath(loadedName(loaded.name)));
        renamed = true;
    }
    // One sync of the folder puts every new name on the disk: a power cut must not bring back a
    // .txt name that the next load would take again.
    if (renamed) {
        try {
            durable::syncFolder(dir.absolutePath());
        } catch (const NaloError &error) {
            // The sync covers all renames at once, so its failure is put on every renamed file;
            // files with an earlier problem keep that message.
            for (LoadedFile &loaded : result.loaded)
                if (loaded.renameProblem.isEmpty() && loaded.historyProblem.isEmpty())
                    loaded.renameProblem = error.detail();
        }
    }
    return result;
}

Message loadQuestion()
{
    return {QStringLiteral("   確定載入新檔案嗎？           "), QStringLiteral("載入檔案?"), BoxIcon::Question,
            BoxButtons::YesNo};
}

// Which lists are empty decides the opening line: both empty means the table was cleared, only
// refusals means the previous load stayed. A refusal, rename problem or history problem changes
// the icon to an exclamation mark.
Message loadReport(const LoadResult &result)
{
    QStringList lines;
    bool trouble = !result.refused.isEmpty();
    if (result.loaded.isEmpty() && result.refused.isEmpty())
        lines << QStringLiteral("   沒有要載入的門市檔案，門市合併銷售檔已清空   ");
    if (result.loaded.isEmpty() && !result.refused.isEmpty())
        lines << QStringLiteral("沒有載入任何門市檔案，門市合併銷售檔仍是上次載入的資料。");
    if (!result.loaded.isEmpty()) {
        lines << QStringLiteral("已載入 %1 個門市檔案，共 %2 筆：").arg(result.loaded.size()).arg(result.rows);
        for (const LoadedFile &loaded : result.loaded)
            lines << QStringLiteral("  %1　%2 筆").arg(loaded.name).arg(loaded.lines);
    }
    if (!result.refused.isEmpty()) {
        lines << QStringLiteral("下列檔案沒有載入（整個檔案都沒有載入，檔名不變）：");
        for (const RefusedFile &refused : result.refused)
            lines << (refused.line > 0
                          ? QStringLiteral("  %1 第 %2 行：%3").arg(refused.name).arg(refused.line).arg(refused.reason)
                          : QStringLiteral("  %1：%2").arg(refused.name, refused.reason));
    }
    QStringList renames;
    for (const LoadedFile &loaded : result.loaded)
        if (!loaded.renameProblem.isEmpty())
            renames << QStringLiteral("  %1 → %2：%3").arg(loaded.name, loadedName(loaded.name), loaded.renameProblem);
    if (!renames.isEmpty()) {
        trouble = true;
        lines << QStringLiteral("下列檔案已載入，但無法改名，下次載入會再載入一次：") << renames;
    }
    QStringList history;
    for (const LoadedFile &loaded : result.loaded)
        if (!loaded.historyProblem.isEmpty())
            history << QStringLiteral("  %1：%2").arg(loaded.name, loaded.historyProblem);
    if (!history.isEmpty()) {
        trouble = true;
        lines << QStringLiteral("下列檔案已載入，但沒有存入銷售歷史，檔名不變，下次載入會再載入一次：") << history;
    }
    return {lines.join(u'\n'), QStringLiteral("載入結果"), trouble ? BoxIcon::Exclamation : BoxIcon::Information};
}

QStringList LoadResult::loadedNames() const
{
    QStringList names;
    for (const LoadedFile &file : loaded)
        names << file.name;
    return names;
}

} // namespace nalo::consolidation
