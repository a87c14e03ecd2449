#pragma once

#include "data/Connection.h"
#include "shared/Dialogs.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class SalesScreen;

namespace Ui {
class BarcodeQueryWindow;
}

// The barcode query "產品條碼查詢": the old barcode of a new one, from 新產品編號. It stands beside the
// sales screen from start-up, not modal. Cheap to make: its connection opens at the first query and
// is kept for the window's life (a failed open is reported and tried again at the next query).
class BarcodeQueryWindow : public QDialog {
    Q_OBJECT
    std::unique_ptr<Ui::BarcodeQueryWindow> m_ui;

public:
    // Under the window it stands beside (the calculator, or the sales screen without one).
    void placeBeside();
    explicit BarcodeQueryWindow(nalo::Dialogs &dialogs, QWidget *parent = nullptr);
    ~BarcodeQueryWindow() override;

    // Start-up: shown beside the shown sales screen, below the calculator there, without taking the
    // focus from the sales screen. The window goes when closed, or with the sales screen.
    static BarcodeQueryWindow *showBeside(SalesScreen &main, nalo::Dialogs &dialogs);

    QLabel *Label1 = nullptr;        // "新條碼", the caption of Text1
    QLineEdit *Text1 = nullptr;      // the new barcode typed
    QLabel *Label2 = nullptr;        // "舊條碼", the caption of lblMessage
    QLabel *lblMessage = nullptr;    // the answer: the old barcode, or why there is none
    QPushButton *Command1 = nullptr; // "查詢"
    QPushButton *Command2 = nullptr; // "離開"

    // The click on Command1 (or Enter).
    void query();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Whether it still stands where it was put (the cashier has not moved it), so it follows its anchor.
    bool followsAnchor() const;

protected:
private:
    void selectTyped();

    nalo::Dialogs &m_dialogs;
    std::unique_ptr<nalo::Connection> m_connection;
    QPointer<QWidget> m_anchor;
    bool m_belowAnchor = false; // under the calculator, or right of the sales screen
    QPoint m_placedAt{-1, -1};  // where it was put last; the cashier moving it ends the following
    QMargins m_margins;         // the frame's margins when it was placed
    QElapsedTimer m_shown;      // since it was first shown: the window manager settles the frames meanwhile
};
