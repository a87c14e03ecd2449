#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Copies of the store's databases taken while the program may be selling: each copy is one consistent
// moment of the file (a sale is in it whole or not at all), whatever other connections write meanwhile.
namespace nalo::backup {

// The default folder of the copies, inside the store folder.
inline const QString kFolder = QStringLiteral("backup");

struct Copy {
    QString source; // the database file copied, absolute
    QString copy;   // the copy, absolute
    qint64 bytes = 0;
};

// Copy one database file into folder (made when missing) as <name>-yyyyMMdd-HHmmss.mdb of when, with
// "-2", "-3"... when that name is taken. The copy appears under its name only once it is whole and on
// disk, name included; a copy that fails removes what it wrote, and the .part files of earlier copies
// that were killed part way (untouched for a quarter of an hour) go too. Throws NaloError: err::FileNotFound when file is missing, err::PathFileAccess when the folder
// or the copy cannot be written, err::Database when the database cannot be read.
Copy backUpDatabase(const QString &file, const QString &folder, const QDateTime &when);

// The databases of the working folder to copy: nalo.mdb, and nalomerge.mdb at a head office.
QStringList storeDatabases();

// When the newest copy of nalo.mdb in folder was taken, read from its name; nullopt when there is none.
std::optional<QDateTime> lastBackup(const QString &folder);

} // namespace nalo::backup
