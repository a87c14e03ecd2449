#include "shared/OutputFile.h"

#include "shared/DurableFiles.h"
#include "shared/NaloError.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace nalo::durable {

void ensureFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return;
    if (info.exists() || !QDir().mkpath(folder))
        throw NaloError(err::PathFileAccess, QStringLiteral("無法建立資料夾 %1").arg(info.absoluteFilePath()));
    // The new folder's name, in its parent, must be on the disk as well as the file it will hold.
    durable::syncFolder(durable::folderOf(info.absoluteFilePath()));
}

OutputFile::OutputFile(const QString &path) : m_path(QFileInfo(path).absoluteFilePath()), m_file(m_path)
{
    // QSaveFile would write through a link to its target, or create the file a dangling one names.
    durable::refuseLink(m_path);
    // A folder in the file's place would only fail at the rename, after all the work.
    if (QFileInfo(m_path).isDir())
        fail(QStringLiteral("是一個資料夾"));
    // Unbuffered: each write() reaches the file or fails there. Buffered, the last bytes would only go
    // at commit(), whose failed flush Qt 6.4 does not report: an empty file would take the name.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(m_file.errorString());
}

void OutputFile::restrictToOwner()
{
    if (::fchmod(m_file.handle(), S_IRUSR | S_IWUSR) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
}

void OutputFile::write(const QByteArray &bytes)
{
    if (m_file.write(bytes) != bytes.size())
        fail(m_file.errorString());
    m_written += bytes.size();
}

void OutputFile::commit()
{
    // Every byte must be in the file before it takes the name: the file's own size says so, whatever
    // the layers above reported.
    struct stat written {};
    if (!m_file.flush() || ::fstat(m_file.handle(), &written) != 0)
        fail(m_file.errorString());
    if (written.st_size != m_written) {
        errno = ENOSPC;
        fail(QStringLiteral("只寫入 %1 / %2 位元組").arg(qint64(written.st_size)).arg(m_written));
    }
    // QSaveFile syncs the file before it takes the name; the name itself is on the disk only once
    // the folder is synced.
    if (!m_file.commit())
        fail(m_file.errorString());
    durable::note(durable::Step::Commit, m_path);
    durable::syncFolder(durable::folderOf(m_path));
}

void OutputFile::fail(const QString &what)
{
    const int error = errno;
    m_file.cancelWriting();
    // A full disk often comes back from the commit as "Unknown error": say what it is.
    const QString why =
        durable::noRoomIn(durable::folderOf(m_path), error) ? QStringLiteral("磁碟已滿，請清出磁碟空間再試一次") : what;
    throw NaloError(err::PathFileAccess, QStringLiteral("無法寫入 %1：%2").arg(QDir::toNativeSeparators(m_path), why));
}

} // namespace nalo::durable
