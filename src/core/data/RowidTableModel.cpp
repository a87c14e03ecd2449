/*
 * Shows a table for editing with SQLite's rowid as the key, so that rows can be told apart without
 * a key column of their own. Each edited cell is written at once; setData() watches through
 * updateRowInTable() whether a row really reached the table and only then emits rowWritten().
 */
#include "data/RowidTableModel.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>

namespace nalo {

RowidTableModel::RowidTableModel(QObject *parent, const QSqlDatabase &db, const QString &table)
    : QSqlTableModel(parent, db)
{
    setEditStrategy(QSqlTableModel::OnFieldChange);
    setTable(table);
    // This must follow setTable(), which sets the primary key from the table's own definition and
    // would overwrite this one.
    QSqlIndex key(QStringLiteral("rowid_key"));
    key.append(QSqlField(QStringLiteral("rowid"), QMetaType(QMetaType::LongLong), table));
    setPrimaryKey(key);
}

QString RowidTableModel::selectStatement() const
{
    QString sql = QStringLiteral("SELECT *, rowid FROM ")
                  + database().driver()->escapeIdentifier(tableName(), QSqlDriver::TableName);
    if (!filter().isEmpty())
        sql += QStringLiteral(" WHERE ") + filter();
    return sql + QStringLiteral(" ORDER BY rowid");
}

namespace {
struct Writing {
    int &depth;
    explicit Writing(int &d) : depth(d) { ++depth; }
    ~Writing() { --depth; }
};
} // namespace

bool RowidTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    bool changed = false;
    {
        Writing writing(m_writing);
        m_written = false;
        changed = QSqlTableModel::setData(index, value, role);
    }
    // Emitted once the Writing scope has closed, so that a slot may call refresh(), which declines
    // during a write.
    if (m_written && !isWriting()) {
        m_written = false;
        emit rowWritten();
    }
    return changed;
}

bool RowidTableModel::updateRowInTable(int row, const QSqlRecord &values)
{
    const bool written = QSqlTableModel::updateRowInTable(row, values);
    m_written = m_written || written;
    return written;
}

qint64 RowidTableModel::rowidAt(int row) const
{
    return data(index(row, rowidColumn())).toLongLong();
}

int RowidTableModel::rowOf(qint64 rowid) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (rowidAt(row) == rowid)
            return row;
    return -1;
}

bool RowidTableModel::refresh()
{
    if (isWriting() || !select())
        return false;
    // The model loads rows in batches; fetching them all lets rowCount() and rowOf() cover the
    // whole selection.
    while (canFetchMore())
        fetchMore();
    return true;
}

} // namespace nalo
