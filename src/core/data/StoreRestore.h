#pragma once

#include <QDateTime>
#include <QString>

// A backup put back in place of the database it is a copy of, in the working folder.
namespace nalo::backup {

struct Restored {
    QString database; // nalo.mdb or nalomerge.mdb, absolute
    QString kept;     // the file it replaced, kept under a dated name; empty when there was none
    qint64 rows = 0;  // sales in the restored database (銷售主檔, or 總合銷售檔 of nalomerge.mdb)
};

// Restore backupFile (a copy naloctl backup made: nalomerge-... puts back nalomerge.mdb, any other name
// nalo.mdb). Refused while any program has the store folder open (its StoreFolderLock), and when the
// backup fails its integrity check or is not one of our databases of that kind: nothing changes then.
// The current file is kept as <name>-before-restore-yyyyMMdd-HHmmss.mdb of when (its -wal beside it
// when one was left), and the checked copy takes the database's name in one step, so there is no moment
// without a valid database; on the disk before this returns. Throws NaloError: err::FileNotFound,
// err::PathFileAccess (in use, cannot be written), err::InvalidArgument (a broken or foreign backup).
Restored restoreDatabase(const QString &backupFile, const QDateTime &when);

} // namespace nalo::backup
