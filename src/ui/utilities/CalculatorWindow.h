#pragma once

#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;

namespace Ui {
class CalculatorWindow;
}

// What the two change calculators share: the amount due copied from the sales screen every second,
// the amount received, the change, and a place just right of the sales screen. The two windows
// differ only in their frames and how far down they stand.
class CalculatorWindow : public QWidget {
    Q_OBJECT
public:
    // The text the "售價" field takes on a tick, or nothing while it keeps what it shows.
    using AmountDue = std::function<std::optional<QString>()>;

    // Put the frame just right of the sales screen's frame, on its screen.
    void placeBesideMain();
    ~CalculatorWindow() override;

    // The amount received as typed, or an empty text when nothing but blanks is typed.
    QString amountReceived() const;

    // The fields of Text1 and their captions in Label1.
    enum Field { Received = 0 /* 收款 */, Due = 1 /* 售價 */, Change = 2 /* 餘額 */ };
    std::array<QLineEdit *, 3> Text1{};
    std::array<QLabel *, 3> Label1{};
    QFrame *Line1 = nullptr;
    QTimer Timer1; // copies the amount due

    // What a tick of Timer1 does.
    void copyAmountDue();

    // The outer frame of both windows: 1770 by 1665 twips.
    static constexpr QSize kFrameSize{1770 / 15, 1665 / 15};

protected:
    // main: the sales screen it stands beside and whose amount due it copies; topTwips: how far below
    // main's top edge the frame stands. The window goes when closed, or with main, whose amount it reads.
    CalculatorWindow(QWidget &main, AmountDue amountDue, int topTwips, Qt::WindowFlags flags);

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void computeChange();
    QMargins frameMargins() const;
    void fitFrameSize();

    std::unique_ptr<Ui::CalculatorWindow> m_ui;
    QWidget &m_main;
    AmountDue m_amountDue;
    int m_topTwips;
    QPoint m_placedAt{-1, -1}; // frame position it was last put at; the user moving it ends the following
    QMargins m_margins;        // frame margins when the size was last fitted
};
