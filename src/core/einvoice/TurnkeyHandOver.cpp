#include "einvoice/TurnkeyHandOver.h"

#include "data/Schema.h"
#include "einvoice/MigCarry.h"
#include "einvoice/MigRules.h"
#include "einvoice/MigSchemaCheck.h"
#include "shared/DurableFiles.h"
#include "shared/NaloError.h"
#include "shared/OutputFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace nalo::einvoice {

namespace {

const QString kStaging = QStringLiteral(".nalo-staging");

bool handedOverBefore(Connection &merge, const QString &file)
{
    return merge.value(QStringLiteral("SELECT 1 FROM 電子發票交付 WHERE 檔名 = ?"), {file}).isValid();
}

// Into SRC under its own name, replacing a file of that name there (the same message).
void moveIntoSource(const QString &staged, const QString &turnkeyRoot, MigKind kind)
{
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
    for (const QString &name : staging.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
        const std::optional<MigKind> kind = kindFromCode(name.left(5));
        if (kind && handedOverBefore(merge, name))
            moveIntoSource(staging.filePath(name), turnkeyRoot, *kind);
        else
            durable::removeDurably(staging.filePath(name));
    }
}

} // namespace

int HandOverResult::total() const
{
    int sum = 0;
    for (const int count : handedOver)
        sum += count;
    return sum;
}

QString turnkeySourceFolder(const QString &turnkeyRoot, MigKind kind)
{
    return QDir(turnkeyRoot).filePath(QStringLiteral("UpCast/B2SSTORAGE/%1/SRC").arg(kindCode(kind)));
}

QString turnkeyErrorFolder(const QString &turnkeyRoot, MigKind kind)
{
    return QDir(turnkeyRoot).filePath(QStringLiteral("UpCast/B2SSTORAGE/%1/ERR").arg(kindCode(kind)));
}

void ensureHandOverTable(Connection &merge)
{
    schema::ensureTables(merge, schema::handOverTables());
}

QStringList carriedFoldersOf(const QString &folder, const QStringList &loadedFileNames)
{
    QStringList folders;
    for (const QString &name : loadedFileNames) {
        const QString path = QDir(folder).filePath(carriedFolderName(name));
        if (QFileInfo(path).isDir())
            folders << path;
    }
    return folders;
}

HandOverResult handOverMessages(Connection &merge, const QStringList &messageFolders, const QString &turnkeyRoot,
                                const QString &schemaFolder)
{
    HandOverResult result;
    if (messageFolders.isEmpty())
        return result;
    if (turnkeyRoot.isEmpty())
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("nalosale.ini 沒有設定電子發票上傳程式的資料夾（folders/turnkey），訊息沒有交付"));
    if (!QFileInfo(QDir(turnkeyRoot).filePath(QStringLiteral("UpCast"))).isDir())
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("電子發票上傳程式的資料夾 %1 沒有 UpCast，訊息沒有交付").arg(QDir::toNativeSeparators(turnkeyRoot)));
    ensureHandOverTable(merge);
    settleStaging(merge, turnkeyRoot);
    const QString staging = QDir(turnkeyRoot).filePath(kStaging);

    for (const QString &folder : messageFolders) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
            const QString path = dir.filePath(name);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                result.refused << RefusedMessage{path, file.errorString()};
                continue;
            }
            const QByteArray bytes = file.readAll();
            MigVerdict verdict = checkMessage(bytes);
            if (verdict.valid() && kindCode(*verdict.kind) != name.left(5))
                verdict.problems << QStringLiteral("檔名是 %1，內容卻是 %2 訊息").arg(name, kindCode(*verdict.kind));
            if (verdict.valid())
                verdict.problems << schemaProblems(bytes, *verdict.kind, schemaFolder);
            if (!verdict.valid()) {
                result.refused << RefusedMessage{path, verdict.problems.join(QStringLiteral("；"))};
                continue;
            }
            if (handedOverBefore(merge, name)) {
                ++result.alreadyHandedOver;
                continue;
            }
            durable::ensureFolder(staging);
            durable::OutputFile staged(QDir(staging).filePath(name));
            staged.write(bytes);
            staged.commit();
            merge.inTransaction([&] {
                merge.insert(QStringLiteral("INSERT INTO 電子發票交付 VALUES (?, ?, ?, ?)"),
                             {name, kindCode(*verdict.kind), QFileInfo(folder).fileName(),
                              QDateTime::currentDateTime().toString(Qt::ISODate)});
            });
            moveIntoSource(staged.path(), turnkeyRoot, *verdict.kind);
            ++result.handedOver[*verdict.kind];
        }
    }
    return result;
}

HandOverResult handOverLoaded(Connection &merge, const QString &folder, const QStringList &loadedFileNames,
                              const DeviceMap &map)
{
    try {
        return handOverMessages(merge, carriedFoldersOf(folder, loadedFileNames), map.turnkeyFolder(),
                                map.migSchemaFolder());
    } catch (const NaloError &error) {
        HandOverResult result;
        result.failure = error.detail();
        return result;
    }
}

QStringList handOverLines(const HandOverResult &result)
{
    QStringList lines;
    QStringList counts;
    for (const MigKind kind : kAllMigKinds)
        if (const int count = result.handedOver.value(kind))
            counts << QStringLiteral("%1 %2 個").arg(kindCode(kind)).arg(count);
    if (!counts.isEmpty())
        lines << QStringLiteral("已交付電子發票上傳程式：") + counts.join(QStringLiteral("、"));
    if (result.alreadyHandedOver > 0)
        lines << QStringLiteral("%1 個訊息以前已交付，不再交付").arg(result.alreadyHandedOver);
    for (const RefusedMessage &refused : result.refused)
        lines << QStringLiteral("訊息不合規則，沒有交付：%1：%2").arg(QDir::toNativeSeparators(refused.file), refused.reason);
    if (!result.failure.isEmpty())
        lines << result.failure;
    return lines;
}

Message handOverReport(const HandOverResult &result)
{
    return {handOverLines(result).join(u'\n'), QStringLiteral("電子發票交付"),
            result.troubled() ? BoxIcon::Exclamation : BoxIcon::Information};
}

} // namespace nalo::einvoice
