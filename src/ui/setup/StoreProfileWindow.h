#pragma once

#include "data/Connection.h"
#include "setup/StoreProfile.h"
#include "shared/Dialogs.h"

#include <QDialog>

#include <array>
#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class StoreProfileWindow;
}

// 門市資料登錄及修正: the store profile's nine fields and the stall code. "確 定" saves the profile and
// hides the window, which keeps what it shows for the next opening; the close box throws it away, and
// the next opening reads the profile afresh. Keeps its own connection to nalo.mdb for its life.
class StoreProfileWindow : public QDialog {
    Q_OBJECT

    std::unique_ptr<Ui::StoreProfileWindow> m_ui;

public:
    // Reads the profile row; throws nalo::NaloError when nalo.mdb cannot be opened or holds no profile.
    explicit StoreProfileWindow(nalo::Dialogs &dialogs, QWidget *parent = nullptr);
    ~StoreProfileWindow() override;

    // Open the window modally over owner (the menu entry "門市資料登錄及修正"): the one kept since the
    // last "確 定", else a new one; a store that cannot be opened gets the general report.
    static void open(QWidget *owner, nalo::Dialogs &dialogs);

    // The profile's fields by nalo::setup::ProfileField, under their captions: 0 公司名稱, 1 電話, 2 傳真,
    // 3 公司地址, 4 門市經理, 5 門市代號, 6 零找金餘額, 7 攤位代號, 8 統一編號.
    std::array<QLineEdit *, nalo::setup::kProfileFieldCount> Text1{};
    QPushButton *Command1 = nullptr; // "確 定"
    QPushButton *Command2 = nullptr; // "設定攤位代號"

    Ui::StoreProfileWindow *form() const { return m_ui.get(); }

private:
    void confirm();
    void setStallCode();
    // Show why a field is refused and put the focus back into it.
    void refuse(const nalo::setup::ProfileProblem &problem);
    nalo::setup::ProfileTexts texts() const;

    nalo::Dialogs &m_dialogs;
    std::unique_ptr<nalo::Connection> m_connection;
};
