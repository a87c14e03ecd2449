/*
 * Checks the message files that came with the stores' files and moves each valid one into the SRC
 * folder of the upload client. prepareHandOver makes sure the client's folder can be used and
 * notes the carried folders as pending; handOverPending works through them later, and
 * handOverMessages does the same for folders given directly. A message goes from a copy in staging
 * to a row in 電子發票交付 to a rename into SRC, in that order, so what a crash leaves in staging can be
 * judged by its row. Staging is settled before new folders are taken up.
 */
#include "einvoice/TurnkeyHandOver.h"

#include "data/Schema.h"
#include "einvoice/BoundedXml.h"
#include "einvoice/MigCarry.h"
#include "einvoice/MigOutbox.h"
#include "einvoice/MigRules.h"
#include "einvoice/MigSchemaCheck.h"
#include "shared/DurableFiles.h"
#include "shared/NaloError.h"
#include "shared/OutputFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace nalo::einvoice {

namespace {

// Beside UpCast, below the same root: files still being written stay out of the client's folders,
// and the last step into SRC is a rename.
const QString kStaging = QStringLiteral(".nalo-staging");

// Local time in ISO form, as "2024-05-01T09:30:00"; messageStatuses passes it on unchanged as
// handedOverAt.
QString now()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}

// Asks by file name alone, for callers that have no more than a name; handedOverAs asks by kind,
// number and day.
bool handedOverBefore(Connection &merge, const QString &file)
{
    return merge.value(QStringLiteral("SELECT 1 FROM 電子發票交付 WHERE 檔名 = ?"), {file}).isValid();
}

// The name under which the message of this identity was handed over; empty when it was not. Rows
// recorded before the identity was kept know the number from their name and no day: they match any day.
QString handedOverAs(Connection &merge, const MigVerdict &message)
{
    // Needs a verdict that has a kind, so it is called only after valid(). The same number
    // recorded with another day is another message and gives an empty name.
    return merge
        .value(QStringLiteral(
                   "SELECT 檔名 FROM 電子發票交付 WHERE 訊息別 = ? AND 號碼 = ? AND (日期 = ? OR 日期 IS NULL)"),
               {kindCode(*message.kind), message.number, message.day})
        .toString();
}

// The name in SRC: the identity's, with the day when a message of the same number (another year's)
// went under the plain name.
QString sourceName(Connection &merge, const MigVerdict &message)
{
    // AB12345678 gives F0401_AB12345678.xml the first time. With that name taken, the message of
    // 20240501 becomes F0401_AB12345678_20240501.xml. This must be asked before the message's own
    // row is written, or its own name would look taken.
    const QString plain = messageFileName(*message.kind, message.number);
    return handedOverBefore(merge, plain) ? messageFileName(*message.kind, message.number + u'_' + message.day) : plain;
}

// Into SRC under its own name, replacing a file of that name there (the same message).
void moveIntoSource(const QString &staged, const QString &turnkeyRoot, MigKind kind)
{
    // The staged name is kept, since it is the name in the row and the one by which answers are
    // matched later.
    const QString target = turnkeySourceFolder(turnkeyRoot, kind);
    durable::ensureFolder(target);
    durable::renameDurably(staged, QDir(target).filePath(QFileInfo(staged).fileName()));
}

// A crash may have left files in staging: recorded ones go on into SRC, the others were never handed over.
void settleStaging(Connection &merge, const QString &turnkeyRoot)
{
    const QDir staging(QDir(turnkeyRoot).filePath(kStaging));
    if (!staging.exists())
        return;
    for (const QString &name : staging.entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::System)) {
        const std::optional<MigKind> kind = kindFromCode(name.left(5));
        // A recorded file must go on here: handOverFolder would find its row, count it as handed
        // over before and not stage it again. An unrecorded one can go, because the carried folder
        // is only read, and its message is staged anew from there. Files moved here do not enter
        // the counts of the result.
        if (kind && QFileInfo(staging.filePath(name)).isFile() && !QFileInfo(staging.filePath(name)).isSymLink()
            && handedOverBefore(merge, name))
            moveIntoSource(staging.filePath(name), turnkeyRoot, *kind);
        else
            durable::removeDurably(staging.filePath(name));
    }
}

// The messages of one carried folder, each handed over once.
void handOverFolder(Connection &merge, const QString &folder, const QString &turnkeyRoot, const QString &schemaFolder,
                    HandOverResult &result)
{
    const QDir dir(folder);
    const QString staging = QDir(turnkeyRoot).filePath(kStaging);
    // isDir() follows links, so a link to a folder has to be asked about separately.
    if (QFileInfo(folder).isSymLink() || !QFileInfo(folder).isDir()) {
        result.refused << RefusedMessage{folder, QFileInfo(folder).isSymLink()
                                                     ? QStringLiteral("訊息資料夾是捷徑（符號連結），不交付")
                                                     : QStringLiteral("找不到訊息資料夾")};
        return;
    }
    // Links and devices are listed too: each is refused by name rather than passed over unseen.
    const QStringList names = dir.entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        QByteArray bytes;
        try {
            bytes = readBoundedXml(path, kMessageBounds, false);
        } catch (const NaloError &error) {
            // One bad file is listed by its path and the rest of the folder goes on.
            result.refused << RefusedMessage{path, error.detail()};
            continue;
        }
        MigVerdict verdict = checkMessage(bytes);
        // Each check stands behind valid(), because it reads a kind that only a valid verdict is
        // sure to have; a problem added by one step also keeps the later steps from running.
        if (verdict.valid() && kindCode(*verdict.kind) != name.left(5))
            verdict.problems << QStringLiteral("檔名是 %1，內容卻是 %2 訊息").arg(name, kindCode(*verdict.kind));
        // The number becomes part of a file name, so slashes, dots and blanks are kept out and the
        // length stays between 1 and 40.
        static const QRegularExpression safeNumber(QStringLiteral("^[0-9A-Za-z_]{1,40}$"));
        if (verdict.valid() && !safeNumber.match(verdict.number).hasMatch())
            verdict.problems << QStringLiteral("訊息號碼「%1」不能用在檔名").arg(verdict.number);
        if (verdict.valid())
            verdict.problems << schemaProblems(bytes, *verdict.kind, schemaFolder);
        if (!verdict.valid()) {
            result.refused << RefusedMessage{path, verdict.problems.join(QStringLiteral("；"))};
            continue;
        }
        // A file already recorded under this name is a plain repeat, as when a folder is gone
        // through again after an interruption, and is only counted. The same message under a
        // different name is refused.
        if (const QString before = handedOverAs(merge, verdict); !before.isEmpty()) {
            if (before == name)
                ++result.alreadyHandedOver;
            else
                result.refused << RefusedMessage{path,
                                                 QStringLiteral("與已交付的 %1 是同一個訊息（%2 %3），重複的不再交付")
                                                     .arg(before, kindCode(*verdict.kind), verdict.number)};
            continue;
        }
        // The copy is complete before the row exists, and the row exists before the move. With the
        // row last, a crash after the move would hand the message over again; with the row first,
        // a crash could leave a row without a file.
        durable::ensureFolder(staging);
        durable::OutputFile staged(QDir(staging).filePath(sourceName(merge, verdict)));
        staged.write(bytes);
        staged.commit();
        merge.inTransaction([&] {
            merge.insert(
                QStringLiteral(
                    "INSERT INTO 電子發票交付 (檔名, 訊息別, 來源, 交付時間, 號碼, 日期) VALUES (?, ?, ?, ?, ?, ?)"),
                {QFileInfo(staged.path()).fileName(), kindCode(*verdict.kind), QFileInfo(folder).fileName(), now(),
                 verdict.number, verdict.day});
        });
        moveIntoSource(staged.path(), turnkeyRoot, *verdict.kind);
        ++result.handedOver[*verdict.kind];
    }
}

// Whether messages came: a carried folder with anything in it.
bool anyMessages(const QStringList &folders)
{
    // Only names are looked at and no file is opened, so a folder holding nothing but bad messages
    // counts as well.
    for (const QString &folder : folders)
        if (!QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::System).isEmpty())
            return true;
    return false;
}

// The ending is added here, so callers pass a problem without a full stop.
[[noreturn]] void refuse(const QString &problem)
{
    throw NaloError(err::PathFileAccess, problem + QStringLiteral("，訊息沒有交付"));
}

} // namespace

// Messages refused or handed over before are not in the sum.
int HandOverResult::total() const
{
    int sum = 0;
    for (const int count : handedOver)
        sum += count;
    return sum;
}

namespace {

// The client's storage messages go through B2SSTORAGE; the blank numbers (E0402) through its numbering
// messages' group, B2PMESSAGE.
QString turnkeyFolder(const QString &turnkeyRoot, MigKind kind, const char *which)
{
    // A F0401 message with "SRC" gives UpCast/B2SSTORAGE/F0401/SRC below the root.
    const QString group = kind == MigKind::E0402 ? QStringLiteral("B2PMESSAGE") : QStringLiteral("B2SSTORAGE");
    return QDir(turnkeyRoot)
        .filePath(QStringLiteral("UpCast/%1/%2/%3").arg(group, kindCode(kind), QLatin1String(which)));
}

} // namespace

// resendMessage uses it too, so first and repeated hand-overs land in the same folder.
QString turnkeySourceFolder(const QString &turnkeyRoot, MigKind kind)
{
    return turnkeyFolder(turnkeyRoot, kind, "SRC");
}

// The refused files lie deeper, in folders by date and hour, so a search has to go down from here.
QString turnkeyErrorFolder(const QString &turnkeyRoot, MigKind kind)
{
    return turnkeyFolder(turnkeyRoot, kind, "ERR");
}

void ensureHandOverTable(Connection &merge)
{
    schema::ensureTables(merge, schema::handOverTables());
    // A head-office file from before the identity was kept: the number comes from each row's name.
    const QStringList columns = schema::table(kHandOverTable).columnNames();
    QStringList present;
    merge.forEach(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {kHandOverTable},
                  [&](const QSqlQuery &q) { present << q.value(0).toString(); });
    // Once the columns are complete, later calls end here.
    if (present.size() == columns.size())
        return;
    // Columns and numbers go in together. If the new columns were kept alone, the next call would
    // return above and the numbers would stay empty.
    merge.inTransaction([&] {
        for (const QString &column : columns)
            if (!present.contains(column))
                merge.execute(QStringLiteral("ALTER TABLE 電子發票交付 ADD COLUMN %1 TEXT").arg(column));
        // substr counts from 1. F0401_AB12345678.xml has 20 characters: starting at the 7th skips
        // "F0401_", and 20 - 10 = 10 characters leave out ".xml", which gives AB12345678. The day
        // stays NULL.
        merge.execute(
            QStringLiteral("UPDATE 電子發票交付 SET 號碼 = substr(檔名, 7, length(檔名) - 10) WHERE 號碼 IS NULL"));
    });
}

// Gives nullopt when the folder can be used. It is more than a question: it creates the staging
// folder that the hand-over then writes to.
std::optional<QString> turnkeyProblem(const QString &turnkeyRoot)
{
    if (turnkeyRoot.isEmpty())
        return QStringLiteral("nalosale.ini 沒有設定電子發票上傳程式的資料夾（folders/turnkey）");
    const QString shown = QDir::toNativeSeparators(QFileInfo(turnkeyRoot).absoluteFilePath());
    // UpCast is looked for and not created, so a wrong folder in the settings shows up here
    // instead of filling with messages no client takes.
    if (!QFileInfo(QDir(turnkeyRoot).filePath(QStringLiteral("UpCast"))).isDir())
        return QStringLiteral("電子發票上傳程式的資料夾 %1 沒有 UpCast").arg(shown);
    const QString staging = QDir(turnkeyRoot).filePath(kStaging);
    try {
        durable::ensureFolder(staging);
    } catch (const NaloError &error) {
        return QStringLiteral("電子發票上傳程式的資料夾 %1 不能寫入：%2").arg(shown, error.detail());
    }
    // A staging folder that is already there says nothing about writing, so the permission is
    // asked for on its own.
    if (::access(QFile::encodeName(staging).constData(), W_OK) != 0)
        return QStringLiteral("電子發票上傳程式的資料夾 %1 不能寫入：%2")
            .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    return std::nullopt;
}

QStringList carriedFoldersOf(const QString &folder, const QStringList &storeFileNames)
{
    QStringList folders;
    for (const QString &name : storeFileNames) {
        const QString path = QDir(folder).absoluteFilePath(carriedFolderName(name));
        // A link is kept, even one that leads nowhere, so that handOverFolder refuses it by name.
        // A store file without a message folder is passed over.
        if (QFileInfo(path).isDir() || QFileInfo(path).isSymLink())
            folders << path;
    }
    return folders;
}

HandOverResult handOverMessages(Connection &merge, const QStringList &messageFolders, const QString &turnkeyRoot,
                                const QString &schemaFolder)
{
    HandOverResult result;
    if (const std::optional<QString> problem = turnkeyProblem(turnkeyRoot)) {
        if (messageFolders.isEmpty())
            return result; // nothing came, and nothing can have been left in staging
        refuse(*problem);
    }
    // The table comes before settleStaging, which looks up its rows.
    ensureHandOverTable(merge);
    settleStaging(merge, turnkeyRoot);
    for (const QString &folder : messageFolders)
        handOverFolder(merge, folder, turnkeyRoot, schemaFolder, result);
    return result;
}

// Paths are stored in absolute form, so a later run from another working directory still finds the
// folders. The folders are noted in one transaction, all or none.
void recordPendingHandOver(Connection &merge, const QStringList &messageFolders)
{
    ensureHandOverTable(merge);
    merge.inTransaction([&] {
        for (const QString &folder : messageFolders)
            merge.execute(QStringLiteral("INSERT OR IGNORE INTO 電子發票待交付 VALUES (?, ?)"),
                          {QFileInfo(folder).absoluteFilePath(), now()});
    });
}

void prepareHandOver(Connection &merge, const QString &folder, const QStringList &waitingFileNames,
                     const DeviceMap &map)
{
    const QStringList folders = carriedFoldersOf(folder, waitingFileNames);
    // Without a message the client's folder is not needed, so a load that brings none goes on even
    // when that folder is not set up.
    if (!anyMessages(folders))
        return;
    if (const std::optional<QString> problem = turnkeyProblem(map.turnkeyFolder()))
        throw NaloError(
            err::PathFileAccess,
            QStringLiteral(
                "門市檔案帶來了電子發票訊息，但%1。這次沒有載入任何檔案（檔名不變）："
                "請在 nalosale.ini 設定好 folders/turnkey（電子發票上傳程式的資料夾，其中要有 UpCast），再載入一次。")
                .arg(*problem));
    recordPendingHandOver(merge, folders);
}

HandOverResult handOverPending(Connection &merge, const QString &turnkeyRoot, const QString &schemaFolder)
{
    HandOverResult result;
    // A NaloError from here on, refuse() included, ends up in failure instead of reaching the
    // caller, and the counts gathered so far stay in the result.
    try {
        ensureHandOverTable(merge);
        QStringList pending;
        // The list is read to its end before the work starts, because the loop below deletes from
        // the same table.
        merge.forEach(QStringLiteral("SELECT 資料夾 FROM 電子發票待交付 ORDER BY rowid"), {},
                      [&](const QSqlQuery &q) { pending << q.value(0).toString(); });
        if (const std::optional<QString> problem = turnkeyProblem(turnkeyRoot)) {
            if (!pending.isEmpty())
                refuse(*problem + QStringLiteral("，%1 個資料夾的訊息等著交付").arg(pending.size()));
            return result;
        }
        settleStaging(merge, turnkeyRoot);
        for (const QString &folder : pending) {
            handOverFolder(merge, folder, turnkeyRoot, schemaFolder, result);
            // Removed only after the whole folder was gone through. After an interruption the
            // folder is still pending, and the next run counts its finished messages as handed
            // over before. Refused messages are in the result and do not keep the folder pending.
            merge.execute(QStringLiteral("DELETE FROM 電子發票待交付 WHERE 資料夾 = ?"), {folder});
        }
    } catch (const NaloError &error) {
        result.failure = error.detail() + QStringLiteral("；沒交付的訊息下次載入或 naloctl einvoice handover 時再交付");
    }
    return result;
}

HandOverResult handOverPending(Connection &merge, const DeviceMap &map)
{
    return handOverPending(merge, map.turnkeyFolder(), map.migSchemaFolder());
}

QStringList handOverLines(const HandOverResult &result)
{
    QStringList lines;
    QStringList counts;
    // The order of kAllMigKinds fixes the order in the text; value() gives 0 for a kind that is
    // not in the map, and that kind is left out.
    for (const MigKind kind : kAllMigKinds)
        if (const int count = result.handedOver.value(kind))
            counts << QStringLiteral("%1 %2 個").arg(kindCode(kind)).arg(count);
    if (!counts.isEmpty())
        lines << QStringLiteral("已交付電子發票上傳程式：") + counts.join(QStringLiteral("、"));
    if (result.alreadyHandedOver > 0)
        lines << QStringLiteral("%1 個訊息以前已交付，不再交付").arg(result.alreadyHandedOver);
    for (const RefusedMessage &refused : result.refused)
        lines << QStringLiteral("訊息不合規則，沒有交付：%1：%2")
                     .arg(QDir::toNativeSeparators(refused.file), refused.reason);
    if (!result.failure.isEmpty())
        lines << result.failure;
    return lines;
}

// The text is empty when nothing was handed over, refused or failed; troubled() alone decides the
// icon.
Message handOverReport(const HandOverResult &result)
{
    return {handOverLines(result).join(u'\n'), QStringLiteral("電子發票交付"),
            result.troubled() ? BoxIcon::Exclamation : BoxIcon::Information};
}

} // namespace nalo::einvoice
