/*
 * Wraps POSIX sync, rename and removal so that a changed name is followed by a sync of the folder
 * holding it. Syncs share one open-fsync-close helper, whose failures become exceptions worded
 * from errno. A step is reported to the process-wide observer only after it succeeds, so a failed
 * one leaves no report.
 */
#include "shared/DurableFiles.h"

#include "shared/NaloError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace nalo::durable {

namespace {

// Not owned and not locked: the observer must outlive its registration.
Observer *g_observer = nullptr;

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

[[noreturn]] void fail(const QString &what, const QString &path)
{
    // One arg() call fills all three places at once, so a "%1" inside a path is not itself
    // replaced.
    throw NaloError(err::PathFileAccess,
                    QStringLiteral("%1 %2：%3")
                        .arg(what, QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno))));
}

void syncPath(const QString &path, int flags, const QString &what)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        fail(what, path);
    const int synced = ::fsync(fd);
    // close() may change errno, and fail() words its message from it.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (synced != 0)
        fail(what, path);
}

} // namespace

void setObserver(Observer *observer)
{
    g_observer = observer;
}

void note(Step step, const QString &path)
{
    if (g_observer)
        g_observer->step(step, absolute(path));
}

QString folderOf(const QString &path)
{
    return QFileInfo(absolute(path)).absolutePath();
}

void refuseLink(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("%1 是捷徑（符號連結），不寫入：請刪除它或換個名字，再做一次")
                            .arg(QDir::toNativeSeparators(absolute(path))));
}

void syncFile(const QString &path)
{
    syncPath(absolute(path), O_RDONLY, QStringLiteral("無法把檔案寫到磁碟"));
    note(Step::SyncFile, path);
}

void syncFolder(const QString &folder)
{
    syncPath(absolute(folder), O_RDONLY | O_DIRECTORY, QStringLiteral("無法把資料夾的內容寫到磁碟"));
    note(Step::SyncFolder, folder);
}

void renameDurably(const QString &from, const QString &to)
{
    refuseLink(to);
    // rename() replaces a file of the new name in the same step: there is no moment without one.
    if (std::rename(QFile::encodeName(absolute(from)).constData(), QFile::encodeName(absolute(to)).constData()) != 0)
        fail(QStringLiteral("無法改名為"), absolute(to));
    note(Step::Rename, to);
    syncFolder(folderOf(to));
    // Moving a/x to b/y syncs b, then a; a/x to a/y syncs a once.
    if (folderOf(from) != folderOf(to))
        syncFolder(folderOf(from));
}

bool removeDurably(const QString &path)
{
    // exists() follows links and is false for a dangling one, which still has to be removed.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return true;
    if (!QFile::remove(path))
        return false;
    note(Step::Remove, path);
    try {
        syncFolder(folderOf(path));
    } catch (const NaloError &) {
        // The file is already gone here; false means its removal may not have reached the disk.
        return false;
    }
    return true;
}

bool diskFull(const QString &path)
{
    struct statvfs disk {};
    // A failed statvfs() counts as not full.
    return ::statvfs(QFile::encodeName(folderOf(path)).constData(), &disk) == 0 && disk.f_bavail == 0;
}

bool noRoomIn(const QString &folder, int error)
{
    // diskFull() looks at the folder of its path, so any name will do; "x" is never created.
    return error == ENOSPC || error == EDQUOT || diskFull(QDir(folder).filePath(QStringLiteral("x")));
}

} // namespace nalo::durable
