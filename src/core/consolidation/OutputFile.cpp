/*
 * Writes a file so that its final name changes only at commit. Every failure, from opening to
 * committing, goes through fail and ends in a NaloError naming the path.
 */
#include "OutputFile.h"

#include "NaloError.h"

#include <QDir>
#include <QFileInfo>

namespace nalo::consolidation {

void ensureFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return;
    if (info.exists() || !QDir().mkpath(folder))
        throw NaloError(err::PathFileAccess, QStringLiteral("無法建立資料夾 %1").arg(info.absoluteFilePath()));
}

OutputFile::OutputFile(const QString &path) : m_path(QFileInfo(path).absoluteFilePath()), m_file(m_path)
{
    // A folder in the file's place would only fail at the rename, after all the work.
    if (QFileInfo(m_path).isDir())
        fail(QStringLiteral("是一個資料夾"));
    if (!m_file.open(QIODevice::WriteOnly))
        fail(m_file.errorString());
}

void OutputFile::write(const QByteArray &bytes)
{
    // A short write counts as a failure too, so a truncated file is not committed.
    if (m_file.write(bytes) != bytes.size())
        fail(m_file.errorString());
}

void OutputFile::commit()
{
    if (!m_file.commit())
        fail(m_file.errorString());
}

// Cancels before throwing, so the pieces already written can no longer be committed.
void OutputFile::fail(const QString &what)
{
    m_file.cancelWriting();
    throw NaloError(err::PathFileAccess, QStringLiteral("無法寫入 %1：%2").arg(QDir::toNativeSeparators(m_path), what));
}

} // namespace nalo::consolidation
