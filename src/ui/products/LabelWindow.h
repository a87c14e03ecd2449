#pragma once

#include "data/Connection.h"
#include "platform/SerialLine.h"
#include "products/Labels.h"
#include "shared/Dialogs.h"

#include <QDialog>

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace Ui {
class LabelWindow;
}

// The label window: product labels on the serial label printer, and the product master refresh
// (Picture2). Opened modally from the sales screen. It keeps one connection for its life; the refresh
// runs on a worker thread with a connection of its own while Picture3 and its bar show.
class LabelWindow : public QDialog {
    Q_OBJECT

    std::unique_ptr<Ui::LabelWindow> m_ui;

public:
    // line: the serial line to the printer (a real one when null). Throws nalo::NaloError when
    // nalo.mdb cannot be opened.
    LabelWindow(nalo::Dialogs &dialogs, nalo::SerialLine *line, QWidget *parent = nullptr);
    // On the real serial ports, as the sales screen's menu opens it.
    LabelWindow(nalo::Dialogs &dialogs, QWidget *parent) : LabelWindow(dialogs, nullptr, parent) {}
    ~LabelWindow() override;

    // The menu entry "更新料號主檔": the window, modal over owner until it is closed.
    static void open(QWidget *owner, nalo::Dialogs &dialogs);

    QLineEdit *Text1 = nullptr; // copies per label (always "1")
    QLineEdit *Text2 = nullptr; // labels of a run
    QLineEdit *Text3 = nullptr; // part number
    QLineEdit *Text4 = nullptr; // product name
    QLabel *Label2 = nullptr;   // labels sent
    QLabel *Label4 = nullptr;   // "更新資料庫", the caption of Picture2
    QLabel *Picture2 = nullptr; // the refresh button
    QLabel *Picture3 = nullptr; // "請稍候" while the master loads
    QProgressBar *Progress3 = nullptr;
    enum CompanyOption { GeneralOption = 0 /* 一般分店 */, RodiOption = 1, VozodoOption = 2 };
    std::array<QRadioButton *, 3> Option1{};
    QRadioButton *Option2 = nullptr; // Comm1
    QRadioButton *Option3 = nullptr; // Comm2
    enum SymbologyOption {
        Code128Option = 0,
        Code39Option = 1, // 39碼
        UpcAOption = 2,   // 國際12碼
        Ean13Option = 3,  // 國際13碼
    };
    std::array<QRadioButton *, 4> Option5{};
    QPushButton *cmdCANCEL = nullptr;
    QPushButton *cmdPRINT = nullptr;
    QPushButton *cmdEXIT = nullptr;

    // The window's state.
    nalo::products::LabelCommands Cmds;
    QString Pnflag;           // "Y" found, "N" not found, "0" after a run, empty at first
    QString TypedPartNumber;  // the part number the cashier typed last
    QString RetailerPartCode; // the code retailerCode made last
    bool Cancelflag = false;

    bool isSending() const { return m_sending; }

    // Looks up Text3 and shows its name in Text4.
    void showPartName();
    // The click on Picture2.
    void refreshMaster();

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Pace;

    void setUpAccessibility();
    void onCompany(CompanyOption option);
    void print();
    void finishRun();
    nalo::products::Company company() const;
    nalo::products::Symbology symbology() const;
    void focusText3();
    void placeBusyPicture();
    nalo::Answer tell(const nalo::Message &message);

    nalo::Dialogs &m_dialogs;
    std::unique_ptr<nalo::SerialLine> m_ownLine;
    nalo::SerialLine &m_line;
    nalo::Connection m_connection;
    bool m_sending = false;
    bool m_lookingUp = false;
    bool m_wrongLengthTold = false; // the number in Text3 was refused for its length and not changed since
};
