#include "products/BarcodeQueryWindow.h"

#include "ui_BarcodeQueryWindow.h"

#include "counter/SalesScreen.h"
#include "products/BarcodeQuery.h"
#include "shared/NaloError.h"
#include "shared/ScreenPlaces.h"
#include "shared/WindowParts.h"
#include "utilities/OwnedWindow.h"
#include "utilities/StartupCalculator.h"
#include "utilities/recycle.xpm"

#include <QScreen>
#include <QWindow>

using namespace nalo;

namespace {

void setColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

BarcodeQueryWindow::BarcodeQueryWindow(Dialogs &dialogs, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::BarcodeQueryWindow>()), m_dialogs(dialogs)
{
    m_ui->setupUi(this);
    Label1 = m_ui->Label1;
    Text1 = m_ui->Text1;
    Label2 = m_ui->Label2;
    lblMessage = m_ui->lblMessage;
    Command1 = m_ui->Command1;
    Command2 = m_ui->Command2;
    setWindowIcon(QIcon(QPixmap(recycle)));

    for (QLabel *heading : {Label1, Label2}) {
        setColour(heading, Qt::blue);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
    }
    setColour(lblMessage, Qt::red);

    ui::nameByLabel(Text1, Label1);
    lblMessage->setAccessibleDescription(Label2->text());
    ui::nameByCaption(this);

    connect(Command1, &QPushButton::clicked, this, &BarcodeQueryWindow::query);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
}

BarcodeQueryWindow::~BarcodeQueryWindow() = default;

BarcodeQueryWindow *BarcodeQueryWindow::showBeside(SalesScreen &main, Dialogs &dialogs)
{
    auto *window = new BarcodeQueryWindow(dialogs);
    windows::tieToOwner(*window, main);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    // The form's own size: measuring the layout's fonts here would cost the start-up a millisecond.
    // The calculator follows the sales screen when the window manager places it; this one follows the
    // calculator.
    if (StartupCalculator *calculator = windows::openWindow<StartupCalculator>()) {
        window->m_anchor = calculator;
        window->m_belowAnchor = true;
    } else {
        window->m_anchor = &main;
    }
    window->m_anchor->installEventFilter(window);
    window->placeBeside();
    window->show();
    return window;
}

void BarcodeQueryWindow::placeBeside()
{
    if (!m_anchor)
        return;
    // On a small screen it stays on the screen, over the sales screen if it must.
    const QScreen *display = m_anchor->screen();
    const QRect available = display ? display->availableGeometry() : QRect(QPoint(), QSize(1 << 20, 1 << 20));
    const QRect anchor = m_anchor->frameGeometry();
    const QRect frame = m_belowAnchor ? ui::places::below(available, anchor, frameGeometry().size())
                                      : ui::places::beside(available, anchor, frameGeometry().size(), 0);
    move(frame.topLeft());
    m_placedAt = frame.topLeft();
    if (const QWindow *window = windowHandle())
        m_margins = window->frameMargins();
}

bool BarcodeQueryWindow::event(QEvent *event)
{
    // The window manager tells the frame's margins only once the window is shown, and they move the
    // frame off its place: it is placed again with them.
    const QEvent::Type type = event->type();
    const QWindow *window = windowHandle();
    if (type == QEvent::Show && !m_shown.isValid())
        m_shown.start();
    if (window && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)
        && window->frameMargins() != m_margins && (m_margins.isNull() || followsAnchor()))
        placeBeside();
    return QDialog::event(event);
}

bool BarcodeQueryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_anchor && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && followsAnchor())
        placeBeside();
    return QDialog::eventFilter(watched, event);
}

bool BarcodeQueryWindow::followsAnchor() const
{
    // While the window manager puts the frames on (the first seconds) its moves are not the cashier's.
    constexpr qint64 kSettlingMs = 3000;
    return (m_shown.isValid() && m_shown.elapsed() < kSettlingMs) || frameGeometry().topLeft() == m_placedAt;
}

void BarcodeQueryWindow::query()
{
    const QString barcode = Text1->text();
    if (!products::hasBarcodeLength(barcode)) {
        m_dialogs.message(products::wrongBarcodeMessage());
        selectTyped();
        return;
    }
    try {
        if (!m_connection) {
            m_connection = std::make_unique<Connection>();
            // The answer's large type is first needed now: a font of its own at start-up costs the
            // sales screen part of its start.
            QFont large = lblMessage->font();
            large.setBold(true);
            large.setPointSizeF(large.pointSizeF() * 1.5);
            lblMessage->setFont(large);
        }
        const products::OldBarcode found = products::oldBarcode(*m_connection, barcode);
        if (!found.found) {
            lblMessage->setText(products::kBarcodeNotFound);
        } else if (found.old) {
            lblMessage->setText(*found.old);
        } else {
            lblMessage->clear();
            m_dialogs.message(products::noOldBarcodeMessage(barcode));
        }
    } catch (const NaloError &error) {
        // A store that cannot be read now may be readable at the next query.
        m_connection.reset();
        m_dialogs.message(generalErrorReport(error));
    }
    lblMessage->setAccessibleName(lblMessage->text());
    selectTyped();
}

void BarcodeQueryWindow::selectTyped()
{
    activateWindow();
    Text1->setFocus(Qt::OtherFocusReason);
    Text1->selectAll();
}
