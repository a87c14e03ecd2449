#pragma once

#include <QString>

#include <memory>

namespace nalo {

// A lock on a store folder (the file nalosale.lock in it) that tells a restore whether any program has
// the store open: the sales screen and the naloctl jobs hold it shared for as long as they run, a
// restore holds it alone. The folder itself is locked the same way, so a lock file deleted under a
// running job stops no one's lock. Released when the object goes (or the process ends, however it ends).
class StoreFolderLock {
public:
    static inline const QString kFile = QStringLiteral("nalosale.lock");
    enum Mode { Shared, Exclusive };

    // The lock of folder in mode, or nullptr at once when another program's lock stands in the way or
    // the lock file cannot be made (a read-only folder). Never waits.
    static std::unique_ptr<StoreFolderLock> take(const QString &folder, Mode mode);

    // Whether a program holds the lock of folder now; creates nothing, so it suits a check that writes
    // nothing.
    static bool inUse(const QString &folder);

    ~StoreFolderLock();
    StoreFolderLock(const StoreFolderLock &) = delete;
    StoreFolderLock &operator=(const StoreFolderLock &) = delete;

private:
    StoreFolderLock(int fd, int folderFd) : m_fd(fd), m_folderFd(folderFd) {}
    int m_fd;
    int m_folderFd;
};

} // namespace nalo
