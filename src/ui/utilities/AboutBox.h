#pragma once

#include "shared/Dialogs.h"

#include <QFrame>
#include <QPoint>

#include <array>
#include <memory>

class QLabel;
class QMovie;
class QPushButton;

namespace Ui {
class AboutBox;
}

// The About box: the program, its version and its makers, with an animation. It has no title bar
// and is moved by dragging its body with the left button.
class AboutBox : public QFrame {
    Q_OBJECT
public:
    // programFolder: where the program file is, which holds Atom1.gif. The box goes when closed, or
    // with owner.
    AboutBox(QWidget &owner, nalo::Dialogs &dialogs, const QString &programFolder);
    ~AboutBox() override;

    // The menu entry: the open box comes to the front, else a new one opens over owner.
    static AboutBox *showFor(QWidget &owner, nalo::Dialogs &dialogs);

    // lbl by index; Label1 the programmer, Gif1 the animation, cmdOK "OK".
    enum LabelIndex {
        Heading = 0,     // "關於NaloPOS"
        MailCaption = 1, // "Email："
        MailAddress = 2,
        ProgrammerCaption = 3, // "程式設計："
        SiteCaption = 4,       // "我的個人網站："
        SiteAddress = 5,
    };
    std::array<QLabel *, 6> lbl{};
    QLabel *Label1 = nullptr;
    QLabel *Gif1 = nullptr;
    QPushButton *cmdOK = nullptr;
    QMovie *movie() const { return m_movie; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void open(const QString &address);

    std::unique_ptr<Ui::AboutBox> m_ui;
    nalo::Dialogs &m_dialogs;
    QMovie *m_movie = nullptr;
    QPoint m_grab; // where the body was pressed, in window coordinates
};
