#pragma once

#include "counter/CounterTypes.h"
#include "data/Connection.h"
#include "data/RowidTableModel.h"
#include "shared/Dialogs.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class KeyBurstDropper;
class QPushButton;
class QTableView;

// The lines of the sale in progress on the sales screen: DataGrid1 over 臨時銷售檔, re-read every two
// seconds by Timer2, and the list-edit mode switched by Command3, in which the cashier corrects
// quantities, prices and names in the grid.
class SaleGrid : public QWidget {
    Q_OBJECT
public:
    explicit SaleGrid(QWidget *parent = nullptr);

    // Show lines (臨時銷售檔 on connection; the window keeps both, the lines going first) and start
    // Timer2; a cell takes what the entry row takes for the invoice kind that invoiceKind gives.
    void attach(nalo::Connection &connection, nalo::RowidTableModel &lines, nalo::Dialogs &dialogs,
                std::function<nalo::counter::InvoiceKind()> invoiceKind);

    QTableView *DataGrid1 = nullptr;
    QPushButton *Command3 = nullptr; // "表單修改" / "取消表單修改"
    QTimer Timer2;
    nalo::RowidTableModel *Adodc1() const { return m_lines; }

    // Re-read the lines now (the tick of Timer2), keeping the current line. Passed over while a cell
    // is being edited or written.
    void refresh();
    bool listEditOn() const;
    void toggleListEdit();

    // Re-read the lines and make the line just added (its rowid) the current one, the one that
    // "移除 一筆" deletes.
    void showNewLine(qint64 rowid);

    // "移除 一筆": delete the current line and move to the next one (the previous after the last);
    // throws NaloError(err::NoCurrentRow) when the sale has no line.
    void removeCurrentLine();
    // After a line was added or removed: Timer2 runs again whatever the mode.
    void restartTimer();

signals:
    void listEditChanged(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onRowWritten();
    void showLater(const nalo::Message &message);

    nalo::Connection *m_connection = nullptr;
    nalo::Dialogs *m_dialogs = nullptr;
    nalo::RowidTableModel *m_lines = nullptr;
    KeyBurstDropper *m_dropper = nullptr;
};
