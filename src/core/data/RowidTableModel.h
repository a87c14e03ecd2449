#pragma once

#include <QSqlTableModel>

namespace nalo {

// A table shown and edited in a grid, keyed on SQLite's rowid rather than on its values: identical
// lines (the same part twice) are changed and deleted one at a time, and a row that another
// connection changed is still found. The rowid is the last column of the model and is hidden by views.
class RowidTableModel : public QSqlTableModel {
    Q_OBJECT
public:
    RowidTableModel(QObject *parent, const QSqlDatabase &db, const QString &table);

    int rowidColumn() const { return columnCount() - 1; }
    qint64 rowidAt(int row) const;
    int rowOf(qint64 rowid) const;

    // Re-read the table and fetch every row (so no read stays open on the connection); true when it
    // succeeded. Refused (false) while the model is writing: a re-select under its own submit would
    // pull the rows out from under the write.
    bool refresh();
    bool isWriting() const { return m_writing > 0; }

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // A row changed through the model (a grid edit) has been written to the table. Emitted once the
    // write has returned, never from inside it.
    void rowWritten();

protected:
    QString selectStatement() const override;
    bool updateRowInTable(int row, const QSqlRecord &values) override;

private:
    int m_writing = 0;
    bool m_written = false;
};

} // namespace nalo
