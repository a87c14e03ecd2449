#pragma once

#include "data/Connection.h"
#include "data/RowidTableModel.h"
#include "shared/Dialogs.h"

#include <QDialog>

#include <array>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;

namespace Ui {
class VoidRegisterWindow;
}

// 報廢發票登錄: registers voided invoice numbers one at a time and shows the whole register. Keeps its own
// connection to nalo.mdb for its life.
class VoidRegisterWindow : public QDialog {
    Q_OBJECT

    std::unique_ptr<Ui::VoidRegisterWindow> m_ui;

public:
    // Throws nalo::NaloError when nalo.mdb cannot be opened.
    explicit VoidRegisterWindow(nalo::Dialogs &dialogs, QWidget *parent = nullptr);
    ~VoidRegisterWindow() override;

    // Open the window modally over owner (the menu entry "作廢發票登錄"); a store that cannot be opened
    // gets the general report.
    static void open(QWidget *owner, nalo::Dialogs &dialogs);

    QLineEdit *Text1 = nullptr;      // the number to register
    QTableView *DataGrid1 = nullptr; // the register (Adodc1)
    enum CommandButton { ConfirmButton = 0 /* "確 定", the default button */, LeaveButton = 1 /* "離開" */ };
    std::array<QPushButton *, 2> Command1{};
    nalo::RowidTableModel *Adodc1() const { return m_register.get(); }

    Ui::VoidRegisterWindow *form() const { return m_ui.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Leaving the field: the format warning, else the number upper-cased.
    void checkNumber();
    // "確 定", or Enter in the window.
    void registerNumber();
    void showRegister();

    nalo::Dialogs &m_dialogs;
    std::unique_ptr<nalo::Connection> m_connection;
    std::unique_ptr<nalo::RowidTableModel> m_register; // after the connection, so it goes before it
    QString m_warned; // the text last refused on leaving the field, while it stands unchanged
};
