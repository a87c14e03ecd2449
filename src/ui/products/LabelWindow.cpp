#include "products/LabelWindow.h"

#include "ui_LabelWindow.h"

#include "counter/PartLookup.h"
#include "data/StoreCheck.h"
#include "einvoice/StallBooklets.h"
#include "platform/DeviceMap.h"
#include "platform/QtSerialLine.h"
#include "products/LabelRun.h"
#include "products/MasterRefresh.h"
#include "shared/BackgroundJob.h"
#include "shared/NaloError.h"
#include "shared/TextFields.h"
#include "transactions/ModalWindow.h"
#include "utilities/recycle.xpm"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

using namespace nalo;
using namespace nalo::products;

// While a run sends, the window handles its events between characters; a DSR wait is a second of
// events that a click on 取消 ends early.
class LabelWindow::Pace : public SendPace {
public:
    explicit Pace(LabelWindow &window) : m_window(window) {}
    void pump() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
    void waitForPrinter() override
    {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        const QMetaObject::Connection cancel =
            QObject::connect(m_window.cmdCANCEL, &QPushButton::clicked, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
        QObject::disconnect(cancel);
    }
    bool cancelled() const override { return m_window.Cancelflag; }

private:
    LabelWindow &m_window;
};

LabelWindow::LabelWindow(Dialogs &dialogs, SerialLine *line, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::LabelWindow>()), m_dialogs(dialogs),
      m_ownLine(line ? nullptr : std::make_unique<QtSerialLine>()), m_line(line ? *line : *m_ownLine)
{
    m_ui->setupUi(this);
    Ui::LabelWindow &ui = *m_ui;
    Text1 = ui.Text1;
    Text2 = ui.Text2;
    Text3 = ui.Text3;
    Text4 = ui.Text4;
    Label2 = ui.Label2;
    Label4 = ui.Label4;
    Picture2 = ui.Picture2;
    Picture3 = ui.Picture3;
    Progress3 = ui.Progress3;
    Option1 = {ui.Option1_0, ui.Option1_1, ui.Option1_2};
    Option2 = ui.Option2;
    Option3 = ui.Option3;
    Option5 = {ui.Option5_0, ui.Option5_1, ui.Option5_2, ui.Option5_3};
    cmdCANCEL = ui.cmdCANCEL;
    cmdPRINT = ui.cmdPRINT;
    cmdEXIT = ui.cmdEXIT;

    // The name cannot be typed (the look-up fills it), but it is read before every run: dark on its
    // pale box, not the faint grey of a disabled field.
    QPalette name = Text4->palette();
    name.setColor(QPalette::Disabled, QPalette::Text, QColor(0x20, 0x20, 0x20));
    Text4->setPalette(name);

    Picture2->setPixmap(QPixmap(recycle).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Picture2->setCursor(Qt::PointingHandCursor);
    Picture2->installEventFilter(this);
    setWindowIcon(QIcon(QPixmap(recycle)));
    QPalette wait = Picture3->palette();
    wait.setColor(QPalette::Window, Qt::yellow);
    wait.setColor(QPalette::WindowText, Qt::blue);
    Picture3->setPalette(wait);
    QFont waitFont = Picture3->font();
    waitFont.setPointSize(24);
    waitFont.setBold(true);
    Picture3->setFont(waitFont);
    Picture3->hide();
    Progress3->hide();

    Text3->installEventFilter(this);
    // The number the cashier types is the one the retailer codes are made from, and a new number
    // makes the product shown no longer its product.
    connect(Text3, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!text.isEmpty())
            TypedPartNumber = text;
        Pnflag.clear();
        m_wrongLengthTold = false;
    });
    for (int i = 0; i < int(Option1.size()); ++i)
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { onCompany(CompanyOption(i)); });
    for (QRadioButton *port : {Option2, Option3})
        connect(port, &QRadioButton::clicked, this, [this] { Text2->setFocus(); });
    connect(cmdPRINT, &QPushButton::clicked, this, &LabelWindow::print);
    connect(cmdCANCEL, &QPushButton::clicked, this, [this] { Cancelflag = true; });
    connect(cmdEXIT, &QPushButton::clicked, this, &QDialog::close);

    // Window load.
    Cancelflag = false;
    cmdCANCEL->setEnabled(false);
    Cmds = initialCommands();
    setUpAccessibility();
}

LabelWindow::~LabelWindow() = default;

void LabelWindow::open(QWidget *owner, Dialogs &dialogs)
{
    windows::openModal<LabelWindow>(owner, dialogs);
}

void LabelWindow::setUpAccessibility()
{
    Ui::LabelWindow &ui = *m_ui;
    const std::tuple<QWidget *, QLabel *, QString> labelled[] = {
        {Text1, ui.Label1, QStringLiteral("列印份數")},
        {Text2, ui.Label6, QStringLiteral("列印張數")},
        {Text3, ui.Label3_1, ui.Label3_1->text()},
        {Text4, ui.Label3_0, ui.Label3_0->text()},
    };
    for (const auto &[field, label, name] : labelled) {
        field->setAccessibleName(name);
        label->setBuddy(field);
    }
    Label2->setAccessibleName(QStringLiteral("列印進度"));
    for (QGroupBox *group : {ui.Frame1, ui.Frame2, ui.Frame4})
        group->setAccessibleName(group->title());
    for (QAbstractButton *button : findChildren<QAbstractButton *>())
        button->setAccessibleName(button->text().trimmed());
    Picture2->setAccessibleName(Label4->text());
    Picture2->setAccessibleDescription(QStringLiteral("以 pnmaster.txt 更新料號主檔"));
    Picture3->setAccessibleName(Picture3->text());
    Progress3->setAccessibleName(QStringLiteral("料號主檔讀取進度"));
}

Answer LabelWindow::tell(const Message &message)
{
    return m_dialogs.message(message);
}

void LabelWindow::focusText3()
{
    // Set by the program, so it does not empty the field as the cashier's own Tab or click does. A
    // message box that has just closed leaves no window active.
    activateWindow();
    Text3->setFocus(Qt::OtherFocusReason);
}

Company LabelWindow::company() const
{
    if (Option1[RodiOption]->isChecked())
        return Company::Rodi;
    if (Option1[VozodoOption]->isChecked())
        return Company::Vozodo;
    return Company::General;
}

Symbology LabelWindow::symbology() const
{
    if (Option5[Code39Option]->isChecked())
        return Symbology::Code39;
    if (Option5[UpcAOption]->isChecked())
        return Symbology::UpcA;
    return Symbology::Code128;
}

void LabelWindow::showPartName()
{
    // Its boxes take the focus from Text3; that is not the cashier leaving the field.
    m_lookingUp = true;
    const auto done = qScopeGuard([this] { m_lookingUp = false; });
    if (!hasLookupLength(Text3->text())) {
        // The name shown belongs to another number: it must not be printed under this one.
        Text4->clear();
        m_wrongLengthTold = true;
        tell(counter::wrongPartNumberMessage());
        focusText3();
        return;
    }
    std::optional<QString> name;
    try {
        name = findName(m_connection, Text3->text());
    } catch (const NaloError &error) {
        tell(generalErrorReport(error));
        return;
    }
    if (!name) {
        Pnflag = QStringLiteral("N");
        tell(counter::partMissingMessage());
        Text3->clear();
        Text4->clear();
        focusText3();
        return;
    }
    Text4->setText(*name);
    Pnflag = QStringLiteral("Y");
}

void LabelWindow::onCompany(CompanyOption option)
{
    if (Text3->text().isEmpty()) {
        focusText3();
        return;
    }
    // Only a five-character number has a retailer code; a 13-digit one stays as it is for every company.
    if (option == GeneralOption || !convertsForRetailer(TypedPartNumber)) {
        Text3->setText(TypedPartNumber);
    } else {
        RetailerPartCode = retailerCode(TypedPartNumber, company());
        Text3->setText(RetailerPartCode);
    }
}

void LabelWindow::print()
{
    if (m_sending)
        return;
    if (Text3->text().isEmpty()) {
        Text4->clear();
        focusText3();
        return;
    }
    // Only a number that was looked up and found is printed, under its own name.
    if (Pnflag != QLatin1String("Y")) {
        // A wrong length told on leaving the field is not told twice.
        if (!(m_wrongLengthTold && !hasLookupLength(Text3->text())))
            showPartName();
        if (Pnflag != QLatin1String("Y")) {
            if (Pnflag == QLatin1String("N"))
                Text3->clear();
            focusText3();
            return;
        }
    }
    // What a run needs before anything is sent: a number of labels and a name to print.
    const std::optional<int> count = labelCount(Text2->text());
    if (!count) {
        tell(labelCountRefusal());
        Text2->setFocus();
        Text2->selectAll();
        return;
    }
    const std::optional<NameLines> name = splitName(Text4->text());
    if (!name) {
        tell(emptyNameRefusal());
        focusText3();
        return;
    }
    if (Text3->text().trimmed().size() == 5 && !Option1[GeneralOption]->isChecked()) {
        RetailerPartCode = retailerCode(TypedPartNumber, company());
        Text3->setText(RetailerPartCode);
    }

    Cmds[0] = sizeCommand();
    Cancelflag = false;
    m_sending = true;
    // One port serves the whole run: the choice is fixed while it sends.
    const int port = Option3->isChecked() ? 2 : 1;
    for (QWidget *w : std::initializer_list<QWidget *>{cmdPRINT, cmdEXIT, m_ui->Frame2, Picture2})
        w->setEnabled(false);
    cmdCANCEL->setEnabled(true);
    try {
        m_line.open(DeviceMap::load().com(port), kLabelPortSettings, true);
    } catch (const NaloError &error) {
        finishRun();
        tell(portRefusal(QStringLiteral("COM%1").arg(port), error.detail()));
        return;
    }

    setRunCommands(Cmds, Text3->text(), symbology(), *name, Text1->text());
    Pace pace(*this);
    try {
        sendLabels(m_line, pace, Cmds, *count, [this](int label) { Label2->setText(QString::number(label)); });
    } catch (const NaloError &error) {
        m_line.close();
        finishRun();
        tell(generalErrorReport(error));
        return;
    }
    m_line.close();
    finishRun();
}

void LabelWindow::finishRun()
{
    m_sending = false;
    for (QWidget *w : std::initializer_list<QWidget *>{cmdPRINT, cmdEXIT, m_ui->Frame2, Picture2})
        w->setEnabled(true);
    cmdCANCEL->setEnabled(false);
    Pnflag = QStringLiteral("0");
}

void LabelWindow::refreshMaster()
{
    if (m_sending)
        return;
    if (tell(refreshQuestion()) != Answer::Yes)
        return;
    if (!masterFileWaiting()) {
        tell(noMasterFileWarning());
        return;
    }
    RefreshResult result;
    placeBusyPicture();
    try {
        result = ui::runInBackground<RefreshResult>({this, Picture3, Progress3, {}}, [](Progress &progress) {
            Connection own;
            return products::refreshMaster(own, progress);
        });
    } catch (const NaloError &error) {
        tell(refreshFailureReport(error));
        return;
    }
    tell(result.outcome == RefreshOutcome::NoFile ? noMasterFileWarning() : refreshDoneMessage(result.lines));
    // The head office's booklet file travels with pnmaster.txt and is taken with it.
    try {
        Connection own;
        if (const std::optional<Message> told =
                einvoice::bookletsAndSelfCheckMessage(own, loadStoreInfo(own), QDir::currentPath(), false))
            tell(*told);
    } catch (const NaloError &error) {
        tell(generalErrorReport(error));
    }
}

void LabelWindow::placeBusyPicture()
{
    QRect picture = Picture3->geometry();
    picture.moveCenter(rect().center());
    Picture3->setGeometry(picture);
    QRect bar = Progress3->geometry();
    bar.setWidth(picture.width());
    bar.moveTopLeft(picture.bottomLeft() + QPoint(0, 4));
    Progress3->setGeometry(bar);
}

void LabelWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeBusyPicture();
}

bool LabelWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Picture2) {
        if (!Picture2->isEnabled())
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            Picture2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            Picture2->setFrameStyle(QFrame::NoFrame);
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && Picture2->rect().contains(mouse->position().toPoint()))
                QTimer::singleShot(0, this, &LabelWindow::refreshMaster);
        }
        return false;
    }
    if (watched == Text3) {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // The cashier coming back to the field starts a new number; the program putting the focus
            // there after a message leaves the number to be corrected.
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason)
                Text3->clear();
        } else if (ui::leavesField(event)) {
            // The product shown already belongs to the number (a code that retailerCode made included).
            if (Text3->text().isEmpty())
                Text4->clear();
            else if (Pnflag != QLatin1String("Y") && !m_lookingUp)
                showPartName();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LabelWindow::closeEvent(QCloseEvent *event)
{
    // A run that sends holds the port: it ends by its own end or by 取消.
    if (m_sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void LabelWindow::reject()
{
    if (!m_sending)
        QDialog::reject();
}
