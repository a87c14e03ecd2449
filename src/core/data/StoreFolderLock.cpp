#include "data/StoreFolderLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nalo {

namespace {

QByteArray lockPath(const QString &folder)
{
    return QFile::encodeName(QDir(folder).absoluteFilePath(StoreFolderLock::kFile));
}

} // namespace

std::unique_ptr<StoreFolderLock> StoreFolderLock::take(const QString &folder, Mode mode)
{
    const int operation = (mode == Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    // The folder itself is locked too: a lock file deleted under a running job (and made again by the
    // next program) would otherwise let a restore through while that job still writes.
    // Where the file system cannot lock a folder, the lock file alone serves, as it always did.
    int folderFd =
        ::open(QFile::encodeName(QDir(folder).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0 && ::flock(folderFd, operation) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(folderFd);
        if (taken)
            return nullptr;
        folderFd = -1;
    }
    const QByteArray path = lockPath(folder);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (folderFd >= 0)
            ::close(folderFd);
        return nullptr;
    }
    // The file locked must still be the one at the name: one replaced meanwhile locks nothing anyone sees.
    struct stat locked {};
    struct stat named {};
    if (::flock(fd, operation) != 0 || ::fstat(fd, &locked) != 0 || ::stat(path.constData(), &named) != 0
        || locked.st_dev != named.st_dev || locked.st_ino != named.st_ino) {
        ::close(fd);
        if (folderFd >= 0)
            ::close(folderFd);
        return nullptr;
    }
    return std::unique_ptr<StoreFolderLock>(new StoreFolderLock(fd, folderFd));
}

bool StoreFolderLock::inUse(const QString &folder)
{
    const auto held = [](int fd) {
        if (fd < 0)
            return false; // no lock file: nothing has held it
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return locked;
    };
    return held(::open(QFile::encodeName(QDir(folder).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
           || held(::open(lockPath(folder).constData(), O_RDONLY | O_CLOEXEC));
}

StoreFolderLock::~StoreFolderLock()
{
    ::close(m_fd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

} // namespace nalo
