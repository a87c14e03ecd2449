/*
 * Shows a frameless window with the program's version, contact details and an animation. showFor()
 * brings an open box to the front or builds one centred on its owner. With no title bar to drag, a
 * press on the body stores the grabbed point and later moves shift the window by it. The event
 * filter keeps the mouse events of the two address labels out of that dragging and turns a left
 * release on them into opening the address.
 */
#include "utilities/AboutBox.h"

#include "ui_AboutBox.h"

#include "utilities/About.h"
#include "utilities/OpenAddress.h"
#include "utilities/OwnedWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMovie>

using namespace nalo;

namespace {

const QColor kHeading(64, 64, 64);

// Changes a copy of the label's own palette, so its other colours stay as they were.
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

AboutBox::AboutBox(QWidget &owner, Dialogs &dialogs, const QString &programFolder)
    : QFrame(nullptr, Qt::Window | Qt::FramelessWindowHint), m_ui(std::make_unique<Ui::AboutBox>()), m_dialogs(dialogs)
{
    m_ui->setupUi(this);
    // The frame is constructed without a parent, so this call is what links it to owner.
    windows::tieToOwner(*this, owner);
    // The order must match LabelIndex: lbl_2 at index 2 is MailAddress, which is underlined and
    // opens the mail address when clicked.
    lbl = {m_ui->lbl_0, m_ui->lbl_1, m_ui->lbl_2, m_ui->lbl_3, m_ui->lbl_4, m_ui->lbl_5};
    Label1 = m_ui->Label1;
    Gif1 = m_ui->Gif1;
    cmdOK = m_ui->cmdOK;

    const utilities::AboutContact &contact = utilities::aboutContact();
    Label1->setText(contact.programmer);
    lbl[MailAddress]->setText(contact.email);
    lbl[SiteAddress]->setText(contact.site);
    m_ui->lblVersion->setText(QStringLiteral("版本 ") + utilities::programVersion());

    QFont heading = lbl[Heading]->font();
    heading.setBold(true);
    // Scales the form's own size: a 10 point font becomes 14 point.
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    lbl[Heading]->setFont(heading);
    setTextColour(lbl[Heading], kHeading);
    setTextColour(Label1, Qt::blue);
    for (QLabel *address : {lbl[MailAddress], lbl[SiteAddress]}) {
        setTextColour(address, Qt::blue);
        QFont underlined = address->font();
        underlined.setUnderline(true);
        address->setFont(underlined);
        address->setCursor(Qt::PointingHandCursor);
        address->installEventFilter(this);
    }

    // The captions describe the values beside them.
    const std::pair<QLabel *, QLabel *> captioned[] = {
        {Label1, lbl[ProgrammerCaption]}, {lbl[MailAddress], lbl[MailCaption]}, {lbl[SiteAddress], lbl[SiteCaption]}};
    for (const auto &[value, caption] : captioned) {
        // Copies the text as it is now, so the values must be set before this loop.
        value->setAccessibleName(value->text());
        value->setAccessibleDescription(caption->text());
    }
    Gif1->setAccessibleName(QStringLiteral("原子動畫"));
    cmdOK->setAccessibleName(cmdOK->text());
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);

    // A missing or unreadable file leaves the picture empty.
    m_movie = new QMovie(utilities::atomGifPath(programFolder), QByteArray(), this);
    // The movie is a child of the box either way, so movie() returns an object even when the file
    // could not be read.
    if (m_movie->isValid()) {
        Gif1->setMovie(m_movie);
        m_movie->start();
    }
}

AboutBox::~AboutBox() = default;

AboutBox *AboutBox::showFor(QWidget &owner, Dialogs &dialogs)
{
    // An open box keeps its place and its first owner and dialogs; the arguments of this call are
    // not used for it.
    if (AboutBox *open = windows::openWindow<AboutBox>()) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto *box = new AboutBox(owner, dialogs, QCoreApplication::applicationDirPath());
    // Comes before the centring, which needs the final size. A 300 by 200 box over an owner
    // centred at (500, 400) gets its top left corner at (351, 301).
    box->adjustSize();
    QRect frame(QPoint(), box->size());
    frame.moveCenter(owner.frameGeometry().center());
    box->move(frame.topLeft());
    box->show();
    box->activateWindow();
    // With the focus on OK, the space bar closes the box at once.
    box->cmdOK->setFocus();
    return box;
}

void AboutBox::open(const QString &address)
{
    if (!openAddress(address))
        m_dialogs.message({QStringLiteral("無法開啟 %1\n請確認這台電腦已設定預設的郵件程式和瀏覽器。").arg(address),
                           QStringLiteral("關於NaloPOS"), BoxIcon::Exclamation});
}

bool AboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // The two addresses take their own presses: a click opens them, and they do not drag the box.
    if (watched == lbl[MailAddress] || watched == lbl[SiteAddress]) {
        // A label ignores presses and Qt would hand them to the box, where they would set m_grab;
        // returning true stops them here.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
            || event->type() == QEvent::MouseMove)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            auto *label = static_cast<QLabel *>(watched);
            // The label pressed also receives the release when the pointer has left it, so the
            // position is tested: on a label 120 pixels wide, a release at x = 130 opens nothing.
            if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint()))
                open(label == lbl[MailAddress] ? utilities::contactMailUrl() : utilities::contactSiteUrl());
            // Releases of other buttons, or outside the label, are swallowed too.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void AboutBox::keyPressEvent(QKeyEvent *event)
{
    // A QFrame does not close on Escape by itself, as a QDialog does.
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QFrame::keyPressEvent(event);
}

void AboutBox::mousePressEvent(QMouseEvent *event)
{
    // Presses on child widgets that ignore them arrive here too, with the position converted to
    // the box's coordinates.
    m_grab = event->position().toPoint();
    event->accept();
}

// Without a frame, the window's position is also the origin of m_grab. Grabbed at (40, 30) with
// the pointer now at (640, 430) on the screen, the box moves to (600, 400). The buttons must equal
// the left one exactly, so holding a second button pauses the drag.
void AboutBox::mouseMoveEvent(QMouseEvent *event)
{
    // The pressed point stays under the pointer: the box follows it exactly, whatever the order in
    // which the window manager reports the moves.
    if (event->buttons() == Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_grab);
    event->accept();
}
