#include "utilities/CalculatorWindow.h"

#include "ui_CalculatorWindow.h"

#include "shared/ScreenPlaces.h"
#include "shared/TextFields.h"
#include "utilities/Calculator.h"
#include "utilities/OwnedWindow.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

namespace {

constexpr int twips(int value)
{
    return value / 15;
}

} // namespace

CalculatorWindow::CalculatorWindow(QWidget &main, AmountDue amountDue, int topTwips, Qt::WindowFlags flags)
    : QWidget(nullptr, flags), m_ui(std::make_unique<Ui::CalculatorWindow>()), m_main(main),
      m_amountDue(std::move(amountDue)), m_topTwips(topTwips)
{
    m_ui->setupUi(this);
    nalo::windows::tieToOwner(*this, main);
    Text1 = {m_ui->Text1_0, m_ui->Text1_1, m_ui->Text1_2};
    Label1 = {m_ui->Label1_0, m_ui->Label1_1, m_ui->Label1_2};
    Line1 = m_ui->Line1;

    QPalette rule = Line1->palette();
    rule.setColor(QPalette::Window, Qt::blue);
    Line1->setPalette(rule);

    // A new amount received replaces the old one.
    nalo::ui::selectAllOnFocus(Text1[Received]);
    for (int i = 0; i < int(Text1.size()); ++i) {
        Text1[i]->installEventFilter(this);
        nalo::ui::moveOnWithEnter(Text1[i]);
        Text1[i]->setAccessibleName(Label1[i]->text());
        Label1[i]->setBuddy(Text1[i]);
    }
    main.installEventFilter(this);

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &CalculatorWindow::copyAmountDue);
    Timer1.start();
}

CalculatorWindow::~CalculatorWindow() = default;

void CalculatorWindow::copyAmountDue()
{
    const std::optional<QString> due = m_amountDue();
    // The same text again would only throw away the cashier's cursor and selection.
    if (due && *due != Text1[Due]->text())
        Text1[Due]->setText(*due);
}

QString CalculatorWindow::amountReceived() const
{
    const QString typed = Text1[Received]->text();
    return typed.trimmed().isEmpty() ? QString() : typed;
}

void CalculatorWindow::computeChange()
{
    Text1[Change]->setText(nalo::utilities::changeText(Text1[Received]->text(), Text1[Due]->text()));
}

bool CalculatorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_main) {
        // The sales screen's frame arrives from the window manager after it is shown, and it may be
        // moved: stay beside it until the cashier puts this window somewhere else.
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible()
            && frameGeometry().topLeft() == m_placedAt)
            placeBesideMain();
        return false;
    }
    const int index = int(std::find(Text1.begin(), Text1.end(), watched) - Text1.begin());
    if (index >= int(Text1.size()))
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut && index == Received
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        computeChange();
    return false;
}

void CalculatorWindow::placeBesideMain()
{
    // On a narrow screen it overlaps the sales screen rather than leave the screen.
    const QScreen *screen = m_main.screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), QSize(1 << 20, 1 << 20));
    const QRect frame = nalo::ui::places::beside(available, m_main.frameGeometry(), kFrameSize, twips(m_topTwips));
    move(frame.topLeft()); // a window's position is that of its frame
    m_placedAt = frame.topLeft();
    fitFrameSize();
}

QMargins CalculatorWindow::frameMargins() const
{
    if (const QWindow *window = windowHandle())
        return window->frameMargins();
    return {};
}

void CalculatorWindow::fitFrameSize()
{
    m_margins = frameMargins();
    const QSize client = kFrameSize - QSize(m_margins.left() + m_margins.right(), m_margins.top() + m_margins.bottom());
    if (minimumSize() == maximumSize()) // a window of fixed size stays fixed
        setFixedSize(client);
    else
        resize(client);
}

bool CalculatorWindow::event(QEvent *event)
{
    // The window manager tells the frame's margins only once the window is shown: the outer frame
    // keeps its size, so the inside gives way.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) && frameMargins() != m_margins) {
        // The first margins shift the frame off the place it was given.
        if (m_margins.isNull() || frameGeometry().topLeft() == m_placedAt)
            placeBesideMain();
        else
            fitFrameSize();
    }
    return QWidget::event(event);
}
