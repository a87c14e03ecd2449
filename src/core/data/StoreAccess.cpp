/*
 * Turns a failed or doubtful write to a database file into a message for the user. readOnlyCause
 * asks the file system alone, so it can run before SQLite opens anything; causeOf starts from an
 * SQLite error and calls it to find what lies behind the vaguer codes. Nothing is kept between
 * calls, so each answer reflects the disk at that moment.
 */
#include "data/StoreAccess.h"

#include "data/Connection.h"
#include "shared/DurableFiles.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/statvfs.h>
#include <unistd.h>

namespace nalo::access {

namespace {

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// A failed statvfs counts as not read-only, leaving the verdict to the access checks.
bool readOnlyMount(const QString &path)
{
    struct statvfs disk {};
    return ::statvfs(QFile::encodeName(folderOf(path)).constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY);
}

} // namespace

QString kindOf(const QString &path)
{
    // Any other file name, whatever its folder, gets the store's label.
    return QFileInfo(path).fileName() == kMergeFile ? QStringLiteral("合併資料庫") : QStringLiteral("門市資料庫");
}

std::optional<QString> readOnlyCause(const QString &path)
{
    const QString folder = folderOf(path);
    if (readOnlyMount(path))
        return QStringLiteral("它所在的磁碟 (%1) 是唯讀掛載的").arg(QDir::toNativeSeparators(folder));
    // A file not yet made is judged by its folder alone.
    if (QFileInfo::exists(path) && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return QStringLiteral("這個檔案是唯讀的");
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("它所在的資料夾 %1 是唯讀的（要在那裡建立 -wal 與 -shm 檔）")
            .arg(QDir::toNativeSeparators(folder));
    return std::nullopt;
}

QString lockedMessage(const QString &path)
{
    return QStringLiteral("%1 %2 正被另一個程式使用而鎖住。\n請先結束使用它的程式，再試一次。").arg(kindOf(path), path);
}

QString readOnlyMessage(const QString &path, const QString &cause)
{
    return QStringLiteral("%1 %2 無法寫入：%3。\n請檢查這個檔案與它所在資料夾的寫入權限，以及磁碟是否以唯讀掛載。")
        .arg(kindOf(path), path, cause);
}

QString diskFullMessage(const QString &path)
{
    return QStringLiteral("%1 %2 所在的磁碟已滿，無法寫入。\n請清出磁碟空間（例如移走舊的備份），再試一次。")
        .arg(kindOf(path), path);
}

std::optional<QString> causeOf(const QString &path, const QSqlError &error)
{
    // Extended codes keep the primary one in the low byte: 261 & 0xff is 5, a lock. Text that is
    // no number gives 0 and ends in nullopt.
    const int code = error.nativeErrorCode().toInt() & 0xff; // the primary code of an extended one
    switch (code) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return lockedMessage(path);
    case 13: // SQLITE_FULL: of this file's disk, or of another a statement wrote to (VACUUM INTO)
        return durable::diskFull(path) ? std::optional(diskFullMessage(path)) : std::nullopt;
    case 8:  // SQLITE_READONLY
    case 10: // SQLITE_IOERR
    case 14: // SQLITE_CANTOPEN
        if (const std::optional<QString> cause = readOnlyCause(path))
            return readOnlyMessage(path, *cause);
        if (durable::diskFull(path))
            return diskFullMessage(path);
        // Codes 10 and 14 have other causes too, so without evidence they stay unexplained.
        if (code == 8)
            return readOnlyMessage(path, QStringLiteral("SQLite 以唯讀開啟了它"));
        return std::nullopt;
    default: return std::nullopt;
    }
}

} // namespace nalo::access
