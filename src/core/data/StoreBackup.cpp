#include "StoreBackup.h"

#include "Connection.h"
#include "NaloError.h"
#include "StoreCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace nalo::backup {

namespace {

const QString kStamp = QStringLiteral("yyyyMMdd-HHmmss");
const QString kPart = QStringLiteral(".part");

// A power cut right after the rename must not leave a named copy whose pages never reached the disk.
void syncToDisk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("無法把備份 %1 寫到磁碟：%2").arg(path, file.errorString()));
    if (::fsync(file.handle()) != 0)
        throw NaloError(
            err::PathFileAccess,
            QStringLiteral("無法把備份 %1 寫到磁碟：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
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

    const QString stem = source.completeBaseName() + u'-' + when.toString(kStamp);
    QString name = stem + QStringLiteral(".mdb");
    for (int n = 2; QFileInfo::exists(into.filePath(name)) || QFileInfo::exists(into.filePath(name + kPart)); ++n)
        name = stem + QStringLiteral("-%1.mdb").arg(n);
    const QString part = into.filePath(name + kPart);
    const QString copy = into.filePath(name);

    // The copy is made under a name that no check takes for a backup, and named only once it is whole.
    try {
        // VACUUM INTO reads one snapshot of the database: writers go on meanwhile and the copy holds
        // every sale committed before it began, nothing of one committed after.
        Connection connection(source.absoluteFilePath());
        connection.exec(QStringLiteral("VACUUM INTO ?"), {part});
        syncToDisk(part);
        if (!QFile::rename(part, copy))
            throw NaloError(err::PathFileAccess, QStringLiteral("無法把備份命名為 %1").arg(copy));
    } catch (const NaloError &) {
        QFile::remove(part);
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
