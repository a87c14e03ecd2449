#pragma once

#include "Connection.h"
#include "StoreInfo.h"

#include <QString>
#include <memory>
#include <optional>

namespace nalo {

// What keeps the program from starting in the working folder, as a message in Traditional Chinese for
// the person at the counter: nalo.mdb missing, not one of our databases, locked or read-only, without
// its profile row; Qt without the Big5 converter. nullopt when the store can open.
std::optional<QString> storeStartProblem();

// The same check; when the store can open, opened receives the read-write connection that the check
// proved can write, for the sales screen to keep.
std::optional<QString> openStore(std::unique_ptr<Connection> &opened);

// The first row of 門市資料表; throws NaloError(err::NoCurrentRow) when the table is empty.
StoreInfo loadStoreInfo(Connection &connection);

// What keeps nalomerge.mdb of the working folder from being used: not a file, not one of our databases,
// read-only. nullopt when it can be used. Reads only; call it where the file is there (a head office).
std::optional<QString> mergeFileProblem();

// Whether this machine is the head office (nalomerge.mdb in the working folder).
bool isHeadOffice();

} // namespace nalo
