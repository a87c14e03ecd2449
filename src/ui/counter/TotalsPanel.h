#pragma once

#include "data/Connection.h"
#include "shared/Dialogs.h"

#include <QFrame>
#include <QTimer>

#include <array>
#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class TotalsPanel;
}

// The day's totals on the sales screen: nine figures in a rounded light-cyan frame, read once the panel
// has first been painted, and recomputed by Timer4 three seconds after it starts, which then stops
// itself; "更新" starts it again.
class TotalsPanel : public QFrame {
    Q_OBJECT
public:
    explicit TotalsPanel(QWidget *parent = nullptr);
    ~TotalsPanel() override;

    // Read the figures on the window's connection after the first paint; Timer4 starts.
    void attach(nalo::Connection &connection, nalo::Dialogs &dialogs);

    // The figures: 0 刷卡金額, 1 總銷售額, 2 現金結餘, 3 現銷金額, 4 成交訂單, 5 有效發票, 6 刷卡單,
    // 7 訂單金額, 8 作廢發票.
    std::array<QLabel *, 9> Label4{};
    QPushButton *Command4 = nullptr; // "更新"
    QLabel *EinvoiceCount = nullptr; // the day's e-invoices, shown where the stall issues them
    QTimer Timer4;

    // Recompute the figures now (the tick of Timer4).
    void refresh();
    // Start Timer4 when it is stopped (after a checkout or a reprint).
    void startTimer();
    Ui::TotalsPanel *form() const { return m_ui.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setFigure(int label, const QString &text);

    std::unique_ptr<Ui::TotalsPanel> m_ui;
    nalo::Connection *m_connection = nullptr;
    nalo::Dialogs *m_dialogs = nullptr;
    QList<QLabel *> m_einvoiceLabels;
};
