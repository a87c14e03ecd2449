#pragma once

#include "data/Connection.h"
#include "shared/StoreInfo.h"

#include <QString>
#include <memory>
#include <optional>

namespace nalo {

// What keeps the program from starting in the working folder, as a message in Traditional Chinese for
// the person at the counter: nalo.mdb missing, not one of our databases, locked or read-only, without
// its profile row. nullopt when the store can open. (A Qt without the Big5 converter is told where Big5
// is first needed.)
std::optional<QString> storeStartProblem();

// The same check; when the store can open, opened receives the read-write connection that the check
// proved can write (a write rolled back), for the sales screen to keep. A lock, a read-only file,
// folder or disk and a full disk each have their own message.
std::optional<QString> openStore(std::unique_ptr<Connection> &opened);

// The check of a job that only reads (the export, the conversion, naloctl doctor): nalo.mdb there, ours,
// readable and with its profile row. Takes no write lock, so it never waits for a program that writes.
std::optional<QString> storeReadProblem();

// What keeps nalo.mdb from being written, found without writing or locking: a read-only file, folder or
// disk, a full disk. nullopt when nothing does.
std::optional<QString> storeWriteProblem();

// The first row of 門市資料表; throws NaloError(err::NoCurrentRow) when the table is empty.
StoreInfo loadStoreInfo(Connection &connection);

// What keeps nalomerge.mdb of the working folder from being used: not a file, not one of our databases,
// read-only, on a full disk. nullopt when it can be used. Reads only and takes no lock; call it where the
// file is there (a head office).
std::optional<QString> mergeFileProblem();

// What keeps the database file at path from being one of ours, read-only: not a file, not SQLite, not
// our application id or tables (those of nalomerge.mdb when merge, else of nalo.mdb). nullopt when it is.
std::optional<QString> databaseFileProblem(const QString &path, bool merge);

// Whether this machine is the head office (nalomerge.mdb in the working folder).
bool isHeadOffice();

} // namespace nalo
