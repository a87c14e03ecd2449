#include "data/StoreRestore.h"

#include "data/Connection.h"
#include "data/StoreCheck.h"
#include "data/StoreFolderLock.h"
#include "shared/DurableFiles.h"
#include "shared/InputFiles.h"
#include "shared/NaloError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <unistd.h>

namespace nalo::backup {

namespace {

// Every message of PRAGMA integrity_check; "ok" when the file is sound.
QString integrityOf(Connection &connection)
{
    QStringList messages;
    QSqlQuery query = connection.exec(QStringLiteral("PRAGMA integrity_check"));
    while (query.next())
        messages << query.value(0).toString();
    return messages.join(u'\n');
}

// The copy checked as the database it will be: sound, and ours of that kind. Returns its sales.
qint64 checkCopy(const QString &copy, const QString &backupFile, bool merge)
{
    qint64 rows = 0;
    {
        Connection connection(copy);
        QString integrity;
        try {
            integrity = integrityOf(connection);
        } catch (const NaloError &error) {
            integrity = error.detail(); // too damaged to be checked
        }
        if (integrity != QStringLiteral("ok"))
            throw NaloError(
                err::InvalidArgument,
                QStringLiteral("備份 %1 已損壞（integrity_check：%2），沒有還原").arg(backupFile, integrity));
        if (const std::optional<QString> problem = databaseFileProblem(copy, merge))
            throw NaloError(err::InvalidArgument, QStringLiteral("備份 %1 不能還原：%2").arg(backupFile, *problem));
        rows = connection
                   .value(merge ? QStringLiteral("SELECT count(*) FROM 總合銷售檔")
                                : QStringLiteral("SELECT count(*) FROM 銷售主檔"))
                   .toLongLong();
    }
    // The last connection has folded its WAL back into the copy: the copy is one whole file.
    QFile::remove(copy + QStringLiteral("-wal"));
    QFile::remove(copy + QStringLiteral("-shm"));
    return rows;
}

// The current database as one whole file (its WAL checkpointed), kept under another name beside it.
// A hard link keeps it without copying, and the database keeps its name until the backup replaces it.
QString keepCurrent(const QString &database, const QString &kept)
{
    if (!QFileInfo::exists(database))
        return QString();
    try {
        Connection connection(database);
        connection.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const NaloError &) {
        // A broken database is kept as it is, with its -wal beside it.
    }
    if (::link(QFile::encodeName(database).constData(), QFile::encodeName(kept).constData()) != 0) {
        if (!QFile::copy(database, kept))
            throw NaloError(err::PathFileAccess, QStringLiteral("無法把目前的 %1 保留為 %2").arg(database, kept));
        durable::syncFile(kept);
    }
    // The backup must not meet the current database's journal: it goes with the kept file.
    const QString wal = database + QStringLiteral("-wal");
    if (QFileInfo(wal).size() > 0)
        durable::renameDurably(wal, kept + QStringLiteral("-wal"));
    QFile::remove(wal);
    QFile::remove(database + QStringLiteral("-shm"));
    durable::syncFolder(durable::folderOf(kept));
    return kept;
}

} // namespace

Restored restoreDatabase(const QString &backupFile, const QDateTime &when)
{
    input::requireRegularFile(backupFile);
    const QDir here = QDir::current();
    const bool merge = QFileInfo(backupFile).fileName().startsWith(QStringLiteral("nalomerge"));
    const QString database = here.absoluteFilePath(merge ? kMergeFile : kStoreFile);

    const std::unique_ptr<StoreFolderLock> lock = StoreFolderLock::take(here.path(), StoreFolderLock::Exclusive);
    if (!lock)
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("門市資料夾 %1 正在使用中（銷售畫面或 naloctl 的工作開著門市資料庫）：\n"
                                       "請先結束銷售程式與其他工作，再還原。")
                            .arg(QDir::toNativeSeparators(here.path())));

    const QString part = database + QStringLiteral(".restore-part");
    for (const QString &stale : {part, part + QStringLiteral("-wal"), part + QStringLiteral("-shm")})
        QFile::remove(stale);
    Restored restored;
    restored.database = database;
    try {
        if (!QFile::copy(backupFile, part))
            throw NaloError(err::PathFileAccess,
                            QStringLiteral("無法把備份 %1 複製到 %2").arg(backupFile, here.path()));
        restored.rows = checkCopy(part, backupFile, merge);
        durable::syncFile(part);
        const QString stem = QFileInfo(database).completeBaseName();
        restored.kept = keepCurrent(database, here.absoluteFilePath(stem + QStringLiteral("-before-restore-")
                                                                    + when.toString(QStringLiteral("yyyyMMdd-HHmmss"))
                                                                    + QStringLiteral(".mdb")));
        durable::renameDurably(part, database);
    } catch (const NaloError &) {
        QFile::remove(part);
        throw;
    }
    return restored;
}

} // namespace nalo::backup
