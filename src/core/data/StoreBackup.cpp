#include "data/StoreBackup.h"

#include "data/Connection.h"
#include "data/StoreAccess.h"
#include "data/StoreCheck.h"
#include "shared/DurableFiles.h"
#include "shared/NaloError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace nalo::backup {

namespace {

const QString kStamp = QStringLiteral("yyyyMMdd-HHmmss");
const QString kPart = QStringLiteral(".part");

// What VACUUM INTO leaves of a copy that was never finished: the copy under its working name and its
// journal.
QStringList partFiles(const QString &part)
{
    return {part, part + QStringLiteral("-journal")};
}

void removeParts(const QString &part)
{
    for (const QString &file : partFiles(part))
        QFile::remove(file);
}

// A backup killed part way (a power cut, kill -9) leaves its .part files behind; a .part that nothing has
// written to for this long is no backup still running.
constexpr qint64 kStaleSeconds = 15 * 60;

void removeStaleParts(const QDir &into, const QDateTime &now)
{
    static const QRegularExpression ours(
        QStringLiteral("^nalo(merge)?-\\d{8}-\\d{6}(-\\d+)?\\.mdb\\.part(-journal)?$"));
    for (const QFileInfo &file : into.entryInfoList({QStringLiteral("nalo*.part*")}, QDir::Files | QDir::Hidden)) {
        if (ours.match(file.fileName()).hasMatch() && file.lastModified().secsTo(now) > kStaleSeconds)
            QFile::remove(file.absoluteFilePath());
    }
}

} // namespace

Copy backUpDatabase(const QString &file, const QString &folder, const QDateTime &when)
{
    const QFileInfo source(file);
    if (!source.isFile())
        throw NaloError(err::FileNotFound, QStringLiteral("找不到資料庫檔案 %1").arg(source.absoluteFilePath()));
    const QDir into(QDir(folder).absolutePath());
    if (!QDir().mkpath(into.path()) || !QFileInfo(into.path()).isDir())
        throw NaloError(err::PathFileAccess, QStringLiteral("無法建立備份資料夾 %1").arg(into.path()));

    removeStaleParts(into, QDateTime::currentDateTime());

    const QString stem = source.completeBaseName() + u'-' + when.toString(kStamp);
    QString name = stem + QStringLiteral(".mdb");
    // A link of either name is taken too (even one that leads nowhere): the copy never goes through one.
    const auto taken = [&](const QString &candidate) {
        return QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink();
    };
    for (int n = 2; taken(into.filePath(name)) || taken(into.filePath(name + kPart)); ++n)
        name = stem + QStringLiteral("-%1.mdb").arg(n);
    const QString part = into.filePath(name + kPart);
    const QString copy = into.filePath(name);

    // The copy is made under a name that no check takes for a backup, and named only once it is whole.
    try {
        // VACUUM INTO reads one snapshot of the database: writers go on meanwhile and the copy holds
        // every sale committed before it began, nothing of one committed after.
        Connection connection(source.absoluteFilePath());
        connection.exec(QStringLiteral("VACUUM INTO ?"), {part});
        // A power cut right after the rename must not leave a named copy whose pages, or whose name,
        // never reached the disk.
        durable::syncFile(part);
        durable::renameDurably(part, copy);
    } catch (const NaloError &error) {
        removeParts(part);
        if (durable::noRoomIn(into.path(), 0))
            throw NaloError(err::PathFileAccess,
                            QStringLiteral("備份資料夾 %1 所在的磁碟已滿，請清出磁碟空間（例如移走舊的備份）再試一次")
                                .arg(QDir::toNativeSeparators(into.path())));
        throw;
    }
    return {source.absoluteFilePath(), copy, QFileInfo(copy).size()};
}

QStringList storeDatabases()
{
    const QDir here = QDir::current();
    QStringList files{here.absoluteFilePath(kStoreFile)};
    if (isHeadOffice())
        files << here.absoluteFilePath(kMergeFile);
    return files;
}

std::optional<QDateTime> lastBackup(const QString &folder)
{
    static const QRegularExpression copyName(QStringLiteral("^nalo-(\\d{8}-\\d{6})(?:-\\d+)?\\.mdb$"));
    std::optional<QDateTime> newest;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("nalo-*.mdb")}, QDir::Files)) {
        const QRegularExpressionMatch match = copyName.match(name);
        if (!match.hasMatch())
            continue;
        const QDateTime taken = QDateTime::fromString(match.captured(1), kStamp);
        if (taken.isValid() && (!newest || taken > *newest))
            newest = taken;
    }
    return newest;
}

} // namespace nalo::backup
