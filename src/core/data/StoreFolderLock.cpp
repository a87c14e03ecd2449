#include "data/StoreFolderLock.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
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
    const int fd = ::open(lockPath(folder).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, (mode == Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<StoreFolderLock>(new StoreFolderLock(fd));
}

bool StoreFolderLock::inUse(const QString &folder)
{
    const int fd = ::open(lockPath(folder).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false; // no lock file: nothing has held it
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

StoreFolderLock::~StoreFolderLock()
{
    ::close(m_fd);
}

} // namespace nalo
