#pragma once

#include <QSqlError>
#include <QString>

#include <optional>

// Why one of the two database files cannot be used for writing, told apart: another program holds it,
// the file, its folder or its disk is read-only, the disk is full. Each has its own message for the
// person at the counter; none of them is "not one of our databases".
namespace nalo::access {

// "門市資料庫" for nalo.mdb, "合併資料庫" for nalomerge.mdb: how the messages name the file.
QString kindOf(const QString &path);

// Why SQLite cannot write path, without trying: a read-only mount, a read-only file, a folder in which
// the -wal and -shm files cannot be made. nullopt when none of these holds.
std::optional<QString> readOnlyCause(const QString &path);

QString lockedMessage(const QString &path);
QString readOnlyMessage(const QString &path, const QString &cause);
QString diskFullMessage(const QString &path);

// The clear message for a failure of SQLite on path, when its cause is one of the above (a lock, a
// read-only file, folder or disk, a full disk); nullopt for any other failure.
std::optional<QString> causeOf(const QString &path, const QSqlError &error);

} // namespace nalo::access
