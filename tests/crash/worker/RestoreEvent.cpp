// The restore: two backups, one void in A and two in B (made on the first run into backups/), are put
// back in turn over nalo.mdb; the files each restore kept are removed before the next.

#include "CrashEvents.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "data/StoreRestore.h"
#include "shared/NaloError.h"
#include "shared/StoreInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace nalo::crash {

namespace {

QString backupWithVoids(int voids)
{
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("backups/nalo-%1.mdb").arg(voids));
    if (QFile::exists(path))
        return path;
    const QString part = path + QStringLiteral(".making");
    QFile::remove(part);
    QDir().mkpath(QStringLiteral("backups"));
    StoreInfo profile;
    profile.店別 = QStringLiteral("還原測試店");
    profile.地區等級 = QStringLiteral("A01");
    profile.攤位代號 = QStringLiteral("2");
    schema::createStoreFile(part, profile);
    {
        Connection copy(part);
        for (int v = 1; v <= voids; ++v)
            copy.execute(QStringLiteral("INSERT INTO 做廢發票 VALUES (?, '2024/03/15')"),
                         {QStringLiteral("RS%1").arg(v, 8, 10, QLatin1Char('0'))});
    }
    if (!QFile::rename(part, path))
        throw NaloError(err::PathFileAccess, path);
    return path;
}

void restoreNext(Connection &)
{
    const QString a = backupWithVoids(1);
    const QString b = backupWithVoids(2);
    for (const QString &kept : QDir::current().entryList({QStringLiteral("nalo-before-restore-*")}, QDir::Files))
        QFile::remove(kept);
    qint64 voids = 0;
    {
        Connection store(kStoreFile);
        voids = store.value(QStringLiteral("SELECT count(*) FROM 做廢發票")).toLongLong();
    }
    backup::restoreDatabase(voids == 1 ? b : a, QDateTime::currentDateTime());
}

[[maybe_unused]] const bool registered = registerEvent("restore", &restoreNext);

} // namespace

} // namespace nalo::crash
