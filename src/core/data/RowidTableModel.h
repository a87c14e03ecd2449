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

    // Re-read the table; true when it succeeded.
    bool refresh();

signals:
    // A row changed through the model (a grid edit) has been written to the table.
    void rowWritten();

protected:
    QString selectStatement() const override;
    bool updateRowInTable(int row, const QSqlRecord &values) override;
};

} // namespace nalo
