#pragma once

#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class SalesScreen;

namespace Ui {
class CalculatorWindow;
}

// What the two change calculators share: the amount due copied from the sales screen every second,
// the amount received, the change, and a place just right of the sales screen. The two windows
// differ only in their frames and how far down they stand.
class CalculatorWindow : public QWidget {
    Q_OBJECT
public:
    // Put the frame just right of the sales screen's frame, on its screen.
    void placeBesideMain();
    ~CalculatorWindow() override;

    // "收款", "售價", "餘額" and their captions.
    std::array<QLineEdit *, 3> Text1{};
    std::array<QLabel *, 3> Label1{};
    QFrame *Line1 = nullptr;
    QTimer Timer1; // copies the amount due

    // What a tick of Timer1 does.
    void copyAmountDue();

    // The outer frame of both windows: 1770 by 1665 twips.
    static constexpr QSize kFrameSize{1770 / 15, 1665 / 15};

protected:
    // topTwips: how far below the sales screen's top edge the frame stands. The window goes when
    // closed, or with the sales screen that it reads.
    CalculatorWindow(SalesScreen &main, int topTwips, Qt::WindowFlags flags);

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void computeChange();
    QMargins frameMargins() const;
    void fitFrameSize();

    std::unique_ptr<Ui::CalculatorWindow> m_ui;
    SalesScreen &m_main;
    int m_topTwips;
    QPoint m_placedAt{-1, -1}; // frame position it was last put at; the user moving it ends the following
    QMargins m_margins;        // frame margins when the size was last fitted
};
