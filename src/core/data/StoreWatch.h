#pragma once

#include "data/Connection.h"

// Whether another program or window has committed to the store since the last look: SQLite's
// data_version of the connection, one pragma and no read of any table, so the sales screen can ask at
// every sale and reload what naloctl changed (the profile, the ranges) only when something was.
namespace nalo {

class StoreWatch {
public:
    explicit StoreWatch(Connection &connection);

    // True when another connection committed since the last call (or since construction). This
    // connection's own commits do not count.
    bool changed();

private:
    Connection &m_connection;
    qint64 m_version = 0;
};

} // namespace nalo
