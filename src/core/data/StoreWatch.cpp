/*
 * Detects outside commits by comparing SQLite's data_version with the value last seen; that number
 * is comparable only within one connection, so m_connection must outlive the watch.
 */
#include "data/StoreWatch.h"

namespace nalo {

namespace {

qint64 dataVersion(Connection &connection)
{
    return connection.value(QStringLiteral("PRAGMA data_version")).toLongLong();
}

} // namespace

StoreWatch::StoreWatch(Connection &connection) : m_connection(connection), m_version(dataVersion(connection)) {}

bool StoreWatch::changed()
{
    const qint64 version = dataVersion(m_connection);
    if (version == m_version)
        return false;
    m_version = version;
    return true;
}

} // namespace nalo
