#pragma once

#include "data/Connection.h"
#include "platform/DeviceMap.h"
#include "shared/BackgroundJob.h"
#include "shared/Dialogs.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

namespace Ui {
class HeadOfficeWindow;
}

// The head office's merge window "檔案匯出轉換表": the stores' files loaded into 總合銷售檔 when it opens,
// the combined table in its grid, and "確 定", which writes the day's invoice list and accounting
// transfer file.
class HeadOfficeWindow : public QDialog {
    Q_OBJECT
public:
    // Opens the window's connection to nalomerge.mdb and shows the whole combined table; throws
    // nalo::NaloError when the file cannot be opened.
    explicit HeadOfficeWindow(nalo::Dialogs &dialogs, QWidget *parent = nullptr);
    ~HeadOfficeWindow() override;

    // The opening: the load question, the load (or, declined, the summary rebuilt) under the opener's
    // picture, the report of the files loaded and refused; then the window, or null when it cannot
    // open (reported).
    static std::unique_ptr<HeadOfficeWindow> open(QWidget &opener, const nalo::ui::BusyView &openerBusy,
                                                  nalo::Dialogs &dialogs);
    // The menu entry at the head office: open() and the window modally.
    static void openFor(QWidget &opener, const nalo::ui::BusyView &openerBusy, nalo::Dialogs &dialogs);

    enum CheckBox { TransferBox = 0 /* "轉MRG (*.MRG檔)" */, ListBox = 1 /* "轉發票明細表(*.INO)" */ };
    enum CommandButton { ConfirmButton = 0 /* "確 定" */, LeaveButton = 1 /* "離開" */ };
    std::array<QCheckBox *, 2> Check1{};
    std::array<QPushButton *, 2> Command1{};
    QLineEdit *Text1 = nullptr;      // the load's information text
    QDateEdit *DateField = nullptr;  // the day converted, today at the start
    QTableView *DataGrid1 = nullptr; // the combined table (Adodc1)
    QLabel *Picture1 = nullptr;      // the picture, with its bar, while "確 定" converts
    QSqlQueryModel *Adodc1() const { return m_rows.get(); }

    // "確 定": the checked files for the day in the date field, then the completion message (or what
    // kept the transfer file from being written). With a sales history set it first asks whether to
    // convert a period from the history instead: then the first and last day, and every day of it
    // that has sales.
    void convert();

private:
    void convertPeriod(const nalo::DeviceMap &map);
    void showRows(const QString &statement, const QVariantList &binds = {});

    std::unique_ptr<Ui::HeadOfficeWindow> m_ui;
    nalo::Dialogs &m_dialogs;
    std::unique_ptr<nalo::Connection> m_connection;
    std::unique_ptr<QSqlQueryModel> m_rows; // after the connection, so it goes before it
    nalo::ui::BusyView m_busy;
};
