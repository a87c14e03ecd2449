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
    // A folder in the file's place would only fail at the rename, after all the work.
    if (QFileInfo(m_path).isDir())
        fail(QStringLiteral("是一個資料夾"));
    if (!m_file.open(QIODevice::WriteOnly))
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
}

void OutputFile::commit()
{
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
    const QString why = durable::noRoomIn(durable::folderOf(m_path), error) ? QStringLiteral("磁碟已滿，請清出磁碟空間再試一次")
                                                                           : what;
    throw NaloError(err::PathFileAccess, QStringLiteral("無法寫入 %1：%2").arg(QDir::toNativeSeparators(m_path), why));
}

} // namespace nalo::durable
