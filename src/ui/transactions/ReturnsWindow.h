#pragma once

#include "data/Connection.h"
#include "platform/DeviceMap.h"
#include "shared/Dialogs.h"
#include "shared/NaloError.h"
#include "transactions/SalesReturn.h"

#include <QDialog>

#include <array>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;

namespace Ui {
class ReturnsWindow;
}

// 銷貨退回登記: the cashier types the invoice number, sees its lines and takes the invoice back with one
// confirmation. Keeps its own connection to nalo.mdb for its life.
class ReturnsWindow : public QDialog {
    Q_OBJECT

    std::unique_ptr<Ui::ReturnsWindow> m_ui;

public:
    // Throws nalo::NaloError when nalo.mdb cannot be opened or listed.
    explicit ReturnsWindow(nalo::Dialogs &dialogs, QWidget *parent = nullptr);
    ~ReturnsWindow() override;

    // Open the window modally over owner (the menu entry "銷貨退回"); a store that cannot be opened
    // gets the general report.
    static void open(QWidget *owner, nalo::Dialogs &dialogs);

    QLineEdit *Text1 = nullptr;      // the invoice number
    QLineEdit *Text2 = nullptr;      // a card number; nothing reads it
    QTableView *DataGrid1 = nullptr; // the invoice's lines (Adodc1)
    enum CommandButton { ConfirmButton = 0 /* "確定" */, LeaveButton = 1 /* "離開" */ };
    std::array<QPushButton *, 2> Command1{};
    nalo::transactions::ReturnListing *Adodc1() const { return m_listing.get(); }

    Ui::ReturnsWindow *form() const { return m_ui.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Leaving the number field: list the invoice.
    void lookUp();
    // "確定": the question, the return, and the listing of what is left.
    void confirm();
    // The allowance slip of an earlier day's e-invoice return, on the receipt printer; false when it did
    // not print (the cashier has been told).
    bool printSlip(const nalo::DeviceMap &map, const QString &allowance);
    void showListing();
    // 3021 ends quietly; any other failure gets the general report.
    void report(const nalo::NaloError &error);

    nalo::Dialogs &m_dialogs;
    std::unique_ptr<nalo::Connection> m_connection;
    std::unique_ptr<nalo::transactions::ReturnListing> m_listing; // after the connection, so it goes before it
};
