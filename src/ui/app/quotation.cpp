/*
 * Runs the cashier's main window: entering sale lines, checkout, printing and reprinting invoices,
 * and the day's totals. Clicks on the main buttons go through onCommand1 to runAction, which turns
 * exceptions into a message box; focus and key events of the entry fields go through eventFilter
 * to the field checks. Timers read the running total, the lines and the day's figures back from
 * the database, so the screen follows the tables. Payment, invoice kind and order mode switch
 * fields on and off, and the deposit mode also halts the total's timer. A checkout stores, prints
 * and then resets, in that order.
 */
#include "quotation.h"

#include "ui_quotation.h"

#include "DailyTotals.h"
#include "DeviceMap.h"
#include "FieldRules.h"
#include "InvoiceNumber.h"
#include "InvoicePrint.h"
#include "NaloError.h"
#include "Numbers.h"
#include "PartLookup.h"
#include "Reprint.h"
#include "SaleLines.h"
#include "SharedRecords.h"
#include "StoreCheck.h"
#include "Today.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

using namespace nalo;
using namespace nalo::counter;

namespace {

const QColor kYellow(255, 255, 192);  // the fields a sale needs
const QColor kRed(255, 0, 0);         // price below cost
const QColor kGreen(0, 255, 0);       // price above double the cost
const QColor kGrey(192, 192, 192);    // window background
const QColor kHint(224, 224, 224);    // the faint cost hint
const QColor kPanel(224, 255, 255);   // the totals panel
const QColor kNameBox(230, 230, 230); // product name box

const QString kListEditOff = QStringLiteral("表單修改");
const QString kListEditOn = QStringLiteral("取消表單修改");
const QString kPrintCaption = QStringLiteral("列印發票");
const QString kConfirmCaption = QStringLiteral("確  定");

// Changes a copy of the widget's own palette, so its other colours stay as they are.
void setBase(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

Message exitQuestion()
{
    return {QStringLiteral("   確定要結束？           "), QStringLiteral("結束程式?"), BoxIcon::Question, BoxButtons::YesNo};
}

Message gridWarning()
{
    return {QStringLiteral("        要修正資料請先點\"表單修改鍵\"      "), QStringLiteral("錯誤"), BoxIcon::Stop};
}

Message serverOnlyMessage()
{
    return {QStringLiteral("   本程式必須在伺服器端執行         "), QStringLiteral("執行錯誤"), BoxIcon::Stop};
}

} // namespace

quotation::quotation(Dialogs &dialogs, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint),
      m_ui(std::make_unique<Ui::quotation>()), m_dialogs(dialogs)
{
    // The order of the steps matters: setUpControls fills the control lists that the later steps
    // index, the model needs the open connection, and the timers start last, when all that their
    // slots use is in place.
    m_ui->setupUi(this);
    setUpControls();
    setUpMenus();

    // The window's bound sources: the lines of the sale in progress (an unfinished sale of an earlier
    // run included) and their running total.
    m_connection = std::make_unique<Connection>();
    m_lines = new RowidTableModel(this, m_connection->database(), QStringLiteral("臨時銷售檔"));
    m_ui->DataGrid1->setModel(m_lines);
    connect(m_lines, &RowidTableModel::rowWritten, this, &quotation::onGridRowWritten);
    refreshGrid();
    refreshTotal();

    // Has to be loaded before the first Timer4 tick, because refreshTotals takes 零用金餘額 from it.
    shared().storeInfo = loadStoreInfo(*m_connection);

    setUpAccessibility();

    // Timer1 reads the running total every second and Timer2 the lines every two. Timer4 tries the
    // day's figures after three seconds and stops itself once they have been read.
    Timer1.setInterval(1000);
    Timer2.setInterval(2000);
    Timer4.setInterval(3000);
    connect(&Timer1, &QTimer::timeout, this, &quotation::refreshTotal);
    connect(&Timer2, &QTimer::timeout, this, &quotation::refreshGrid);
    connect(&Timer4, &QTimer::timeout, this, &quotation::refreshTotals);
    Timer1.start();
    Timer2.start();
    Timer4.start();
}

// The model is a child of the window, and QObject deletes children only after the members are
// gone. Left to that, it would outlive m_connection.
quotation::~quotation()
{
    // The model goes before the connection it reads through.
    delete m_lines;
    m_lines = nullptr;
}

void quotation::setUpControls()
{
    Ui::quotation &ui = *m_ui;
    // The position in each list is the index that the handlers switch on and that names such as
    // PartNumber and Quantity stand for, so the order must stay as it is.
    Text1 = {ui.Text1_0, ui.Text1_1, ui.Text1_2, ui.Text1_3, ui.Text1_4, ui.Text1_5, ui.Text1_6, ui.Text1_7};
    Command1 = {ui.Command1_0, ui.Command1_1, ui.Command1_2, ui.Command1_3, ui.Command1_4, ui.Command1_5};
    Option1 = {ui.Option1_0, ui.Option1_1, ui.Option1_2, ui.Option1_3, ui.Option1_4};
    Check1 = {ui.Check1_0, ui.Check1_1};
    Label4 = {ui.Label4_0, ui.Label4_1, ui.Label4_2, ui.Label4_3, ui.Label4_4,
              ui.Label4_5, ui.Label4_6, ui.Label4_7, ui.Label4_8};
    Text2 = ui.Text2;
    Label5 = ui.Label5;
    Label6 = ui.Label6;
    Command2 = ui.Command2;
    Command3 = ui.Command3;
    Command4 = ui.Command4;

    QPalette window = palette();
    window.setColor(QPalette::Window, kGrey);
    setPalette(window);
    ui.centralwidget->setAutoFillBackground(true);

    QFont banner = ui.Banner->font();
    banner.setPointSize(26);
    banner.setBold(true);
    banner.setItalic(true);
    ui.Banner->setFont(banner);
    QPalette bannerPalette = ui.Banner->palette();
    bannerPalette.setColor(QPalette::WindowText, Qt::blue);
    ui.Banner->setPalette(bannerPalette);

    QPalette hint = Label6->palette();
    hint.setColor(QPalette::WindowText, kHint);
    Label6->setPalette(hint);

    Label5->setAutoFillBackground(true);
    QPalette nameBox = Label5->palette();
    nameBox.setColor(QPalette::Window, kNameBox);
    Label5->setPalette(nameBox);

    ui.Shape1->setAutoFillBackground(true);
    QPalette panel = ui.Shape1->palette();
    panel.setColor(QPalette::Window, kPanel);
    ui.Shape1->setPalette(panel);
    ui.Shape1->setStyleSheet(QStringLiteral("QFrame#Shape1 { background: rgb(224,255,255); border: 2px solid gray; "
                                            "border-radius: 12px; }"));

    for (int field : {InvoiceSerial, PartNumber, Quantity, Price, InvoicePrefix})
        setBase(Text1[field], kYellow);
    setBase(Text1[OrderNumber], Qt::white);

    m_ui->DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ui->DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ui->DataGrid1->verticalHeader()->setDefaultSectionSize(24);

    // eventFilter recognises a field by its place in Text1 and passes that index on to the focus
    // and key handlers.
    for (int i = 0; i < int(Text1.size()); ++i)
        Text1[i]->installEventFilter(this);
    for (int i = 0; i < int(Command1.size()); ++i)
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { onCommand1(i); });
    for (int i = 0; i < int(Option1.size()); ++i)
        connect(Option1[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // toggled is also emitted by the button that goes off; only the one going on is
            // handled, so a change of choice runs onOption once.
            if (on)
                onOption(i);
        });
    for (int i = 0; i < int(Check1.size()); ++i)
        connect(Check1[i], &QCheckBox::toggled, this, [this, i](bool on) { onCheck(i, on); });
    connect(Command2, &QPushButton::clicked, this, &quotation::setInvoiceNumber);
    connect(Command3, &QPushButton::clicked, this, &quotation::toggleListEdit);
    // Only restarts the timer: the figures are read at its next tick, three seconds later.
    connect(Command4, &QPushButton::clicked, this, [this] { Timer4.start(); });

    // The cost hint shows over Label6 and goes over the background, the frames, Command2 and "結  束".
    for (QWidget *w : std::initializer_list<QWidget *>{Label6, ui.centralwidget, ui.Frame1_0, ui.Frame1_1, Command2,
                                                        Command1[1]}) {
        // Without tracking, Qt delivers mouse moves only while a button is held down.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    // Start values: cash, the cash-register invoice, no order, quantity 1, no invoice number yet.
    Option1[3]->setChecked(true);
    Option1[0]->setChecked(true);
    Text1[Quantity]->setText(QStringLiteral("1"));
    Text1[OrderNumber]->setEnabled(false);
    ui.Label1_1->setEnabled(false);
    Text1[CardNumber]->setEnabled(false);
    ui.Label2_0->setEnabled(false);
    ui.Picture1->setVisible(false);
}

void quotation::setUpMenus()
{
    Ui::quotation &ui = *m_ui;
    connect(ui.actionExit, &QAction::triggered, this, &quotation::exitProgram);
    ui.actionCompact->setEnabled(false);
    ui.actionTestPage->setVisible(false);
    ui.actionTestPage->setEnabled(false);
    // Windows that are not part of this version yet stay disabled.
    for (QAction *action : {ui.actionStores, ui.actionExportData, ui.actionUpdateMaster, ui.actionCalculator,
                            ui.actionReturn, ui.actionVoidInvoices, ui.actionAbout})
        action->setEnabled(false);
    // The merge runs only at the head office; the merge window itself is not part of this version yet,
    // so on the head office the entry stays disabled.
    ui.actionImportStores->setEnabled(!isHeadOffice());
    // Where this is not the head office, the entry is enabled but choosing it only shows the
    // message.
    connect(ui.actionImportStores, &QAction::triggered, this, [this] {
        if (!isHeadOffice())
            ask(serverOnlyMessage());
    });
}

void quotation::setUpAccessibility()
{
    Ui::quotation &ui = *m_ui;
    const std::pair<QWidget *, QLabel *> labelled[] = {
        {Text1[PartNumber], ui.Label1_2}, {Text1[Quantity], ui.Label1_3}, {Text1[Price], ui.Label1_4},
        {Text1[OrderNumber], ui.Label1_1}, {Text1[CardNumber], ui.Label2_0}, {Text1[TaxNumber], ui.Label2_26},
        {Text2, ui.Label2_13},
    };
    // The buddy ties the caption to its field, so a mnemonic in the caption moves the focus there.
    for (const auto &[field, label] : labelled) {
        field->setAccessibleName(label->text());
        label->setBuddy(field);
    }
    Text1[InvoicePrefix]->setAccessibleName(QStringLiteral("發票字軌"));
    Text1[InvoiceSerial]->setAccessibleName(QStringLiteral("發票號碼"));
    m_ui->DataGrid1->setAccessibleName(QStringLiteral("銷售明細"));
    for (QPushButton *button : ui.centralwidget->findChildren<QPushButton *>())
        button->setAccessibleName(button->text());
    for (QAbstractButton *choice : ui.centralwidget->findChildren<QAbstractButton *>())
        choice->setAccessibleName(choice->text());

    // Value labels: the value is the name, the caption beside it the description.
    Label5->setAccessibleDescription(QStringLiteral("商品名稱"));
    const std::pair<int, QLabel *> captions[] = {
        {CardTakings, ui.Label2_6}, {TotalSales, ui.Label2_1}, {CashInDrawer, ui.Label2_3},
        {OrdinarySales, ui.Label2_2}, {OrderCount, ui.Label2_10}, {ValidInvoices, ui.Label2_8},
        {CardSlips, ui.Label2_9}, {OrdersValue, ui.Label2_5}, {VoidInvoices, ui.Label2_7},
    };
    // These are the texts at start only; setPanelFigure renews the name together with the text
    // whenever a figure changes.
    for (const auto &[index, caption] : captions) {
        Label4[index]->setAccessibleDescription(caption->text().trimmed());
        Label4[index]->setAccessibleName(Label4[index]->text());
    }
    Label5->setAccessibleName(Label5->text());
    Label6->setAccessibleName(Label6->text());
    Label6->setAccessibleDescription(QStringLiteral("成本"));
}

CounterScreen quotation::screen() const
{
    // A snapshot of the entry fields: checkout checks and stores the same values, even when a
    // timer changes the total while a question is open.
    CounterScreen s;
    s.prefix = Text1[InvoicePrefix]->text();
    s.serial = Text1[InvoiceSerial]->text();
    s.orderNumber = Text1[OrderNumber]->text();
    s.taxNumber = Text1[TaxNumber]->text();
    s.cardNumber = Text1[CardNumber]->text();
    s.priceText = Text1[Price]->text();
    s.totalText = Text2->text();
    // Cash and the cash-register invoice are the fallbacks, so buttons 3 and 0 are not asked here.
    s.payment = Option1[2]->isChecked() ? Payment::Card : Payment::Cash;
    s.kind = Option1[1]->isChecked()   ? InvoiceKind::TwoPart
             : Option1[4]->isChecked() ? InvoiceKind::ThreePart
                                       : InvoiceKind::CashRegister;
    // Deposit comes first, but both boxes are ticked together only for the moment in which onCheck
    // unticks the other one.
    s.mode = Check1[0]->isChecked()   ? OrderMode::Deposit
             : Check1[1]->isChecked() ? OrderMode::Settlement
                                      : OrderMode::None;
    return s;
}

Answer quotation::ask(const Message &message)
{
    const Answer answer = m_dialogs.message(message);
    return answer;
}

// ---- timers, grid, total ------------------------------------------------------------------------

void quotation::refreshGrid()
{
    QTableView *grid = m_ui->DataGrid1;
    // A refresh would throw away what the cashier is typing into a cell.
    const QWidget *focus = QApplication::focusWidget();
    if (focus && focus != grid && grid->isAncestorOf(focus))
        return;
    // The current line is remembered by its rowid, because its row number can shift when lines are
    // added or deleted. -1 stands for no current line and leads to the first row below.
    const QModelIndex current = grid->currentIndex();
    const qint64 rowid = current.isValid() ? m_lines->rowidAt(current.row()) : -1;
    const int column = current.isValid() ? current.column() : 0;
    if (!m_lines->refresh())
        return;
    // A re-read resets the header, and with it the hidden rowid key and the column widths (wide enough
    // for a whole 13-digit part number and a product name).
    grid->setColumnHidden(m_lines->rowidColumn(), true);
    grid->setColumnWidth(0, 130);
    grid->setColumnWidth(1, 170);
    // This column belongs to the loop alone; the outer one still holds the cashier's column, which
    // setCurrentIndex needs below.
    for (int column = 2; column < m_lines->rowidColumn(); ++column)
        grid->setColumnWidth(column, 72);
    // Like the bound source it shows, a sale with lines always has a current line, the one that
    // "移除 一筆" deletes: the line that was current, else the first.
    const int row = rowid >= 0 ? m_lines->rowOf(rowid) : -1;
    if (row >= 0)
        grid->setCurrentIndex(m_lines->index(row, column));
    else if (m_lines->rowCount() > 0)
        grid->setCurrentIndex(m_lines->index(0, column));
}

void quotation::refreshTotal()
{
    try {
        const QVariant total = runningTotal(*m_connection);
        // A null total shows as an empty field and not as 0.
        Text2->setText(total.isNull() ? QString() : plainNumber(total.toDouble()));
    } catch (const NaloError &) {
        // The next tick tries again; a timer has nobody to tell.
    }
}

void quotation::toggleListEdit()
{
    // The caption of Command3 is the state itself: kListEditOff on the button means editing is
    // off. onGridRowWritten reads the same caption, so a new wording must go through the
    // constants.
    if (Command3->text() == kListEditOff) {
        // The regular re-reading of the grid pauses while cells are edited. Checkout and adding a
        // line are shut as well, since both refresh the grid and addLine would start Timer2 again.
        Timer2.stop();
        Command3->setText(kListEditOn);
        Command1[0]->setEnabled(false);
        Command1[5]->setEnabled(false);
    } else {
        Timer2.start();
        Command3->setText(kListEditOff);
        Command1[0]->setEnabled(true);
        Command1[5]->setEnabled(true);
    }
    Command3->setAccessibleName(Command3->text());
}

void quotation::onGridRowWritten()
{
    if (Command3->text() == kListEditOff)
        ask(gridWarning());
}

void quotation::setHint(const QString &text)
{
    Label6->setText(text);
    Label6->setAccessibleName(text);
}

// ---- the shared click handler ---------------------------------------------------------------------

void quotation::onCommand1(int index)
{
    // The indexes are the positions in Command1. The actions wrapped in runAction can throw, and
    // an exception must not escape from a slot into Qt's event loop.
    switch (index) {
    case 0: runAction([this] { checkout(); }); break;
    case 1: exitProgram(); break;
    case 2: runAction([this] { clearSale(); }); break;
    case 3: runAction([this] { removeLine(); }); break;
    case 4: runAction([this] { reprint(); }); break;
    case 5: runAction([this] { addLine(); }); break;
    default: break;
    }
}

void quotation::runAction(const std::function<void()> &action)
{
    try {
        action();
    } catch (const NaloError &error) {
        // NoCurrentRow means there was nothing to act on, as when removeLine finds no current
        // line, and is passed over without a message.
        if (error.number() != err::NoCurrentRow)
            reportFailure(error.number(), error.detail());
    } catch (const std::exception &error) {
        // An exception of another type carries no error number of the program, so it is reported
        // as InvalidArgument with its own text as the detail.
        reportFailure(err::InvalidArgument, QString::fromLocal8Bit(error.what()));
    }
}

void quotation::reportFailure(int number, const QString &detail)
{
    ask({generalErrorPrompt(number), generalErrorTitle, BoxIcon::None, BoxButtons::Ok, detail});
}

// ---- entry fields -----------------------------------------------------------------------------------

bool quotation::eventFilter(QObject *watched, QEvent *event)
{
    // A match returns from inside the loop, so the code for the cost hint below sees only the
    // other watched widgets.
    for (int i = 0; i < int(Text1.size()); ++i) {
        if (watched != Text1[i])
            continue;
        switch (event->type()) {
        case QEvent::FocusIn: onTextFocusIn(i); break;
        case QEvent::FocusOut: {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Another window coming to the front is not leaving the field.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                onTextFocusOut(i);
            break;
        }
        // Only a key can be withheld from the field, by returning true. Focus events go on to
        // QLineEdit, which needs them for its cursor and selection.
        case QEvent::KeyPress: return onTextKey(i, static_cast<QKeyEvent *>(event));
        default: break;
        }
        return false;
    }

    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (watched == Label6) {
            // ItemCost is optional; without a cost the hint is blank.
            setHint(ItemCost ? plainNumber(*ItemCost) : QString());
        } else if (watched == Command2 || watched == Command1[1]) {
            setHint(QString());
        } else if (auto *w = qobject_cast<QWidget *>(watched)) {
            // The background and the frames themselves, not the controls on them.
            const QPoint at = event->type() == QEvent::MouseMove
                                  ? static_cast<QMouseEvent *>(event)->position().toPoint()
                                  : w->mapFromGlobal(QCursor::pos());
            // at is in the coordinates of w, as childAt expects: a mouse move brings such a
            // position, while for an Enter event it is mapped from the cursor's place on the
            // screen.
            if (!w->childAt(at))
                setHint(QString());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void quotation::onTextFocusIn(int index)
{
    // After the click that gave the focus, so typing replaces the whole text.
    QLineEdit *field = Text1[index];
    // The mouse press that follows the focus event would drop a selection made now, so the text is
    // selected again once that event has been handled. With field as the context, the call is
    // cancelled if the field is destroyed first.
    QTimer::singleShot(0, field, [field] {
        if (field->hasFocus())
            field->selectAll();
    });
    field->selectAll();
}

bool quotation::onTextKey(int index, QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter moves on as Tab does, and the change of focus then runs the check in
        // onTextFocusOut.
        focusNextChild();
        return true;
    }
    // Editing and moving keys are not typed characters.
    if (event->key() == Qt::Key_Backspace)
        return !keyAccepted(index, QChar(8));
    const QString text = event->text();
    // Arrows and other keys without printable text pass on to the field.
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    // One key event can carry several characters; a single refused one drops the whole event.
    for (const QChar ch : text) {
        if (!keyAccepted(index, ch)) {
            QApplication::beep();
            return true;
        }
    }
    return false;
}

void quotation::onTextFocusOut(int index)
{
    // Set while a message box of a field check is open, so that a change of focus caused by the
    // box does not start another check.
    if (m_checking)
        return;
    QLineEdit *field = Text1[index];
    const std::optional<Message> refusal =
        checkOnLeave(index, field->text(), Text1[InvoicePrefix]->text(), Option1[0]->isChecked());
    if (refusal) {
        m_checking = true;
        ask(*refusal);
        m_checking = false;
        // Comes after the box has closed and the flag is cleared, and sends the cashier back to
        // the refused field.
        focusField(index);
        return;
    }
    // An empty field that passed the check has nothing to look up, upper-case or colour.
    if (field->text().isEmpty())
        return;
    switch (index) {
    case PartNumber: lookUpPart(); break;
    case InvoicePrefix: field->setText(field->text().toUpper()); break;
    case Price:
        // ItemCost is what lookUpPart stored for the part found last, and addLine sets it back to
        // 0, so the colour depends on the part number being looked up before the price is left.
        switch (priceColour(field->text(), ItemCost)) {
        case PriceColour::Red: setPriceColour(kRed); break;
        case PriceColour::Green: setPriceColour(kGreen); break;
        case PriceColour::Yellow: setPriceColour(kYellow); break;
        case PriceColour::Unchanged: break;
        }
        break;
    default: break;
    }
}

void quotation::focusField(int field)
{
    // NoField is how a refusal says that the focus may stay where it is.
    if (field == NoField)
        return;
    // Keyboard focus takes effect only in the active window, and a message box may just have been
    // on top.
    activateWindow();
    Text1[field]->setFocus(Qt::OtherFocusReason);
}

void quotation::setPriceColour(const QColor &colour)
{
    setBase(Text1[Price], colour);
}

void quotation::lookUpPart()
{
    try {
        const std::optional<Part> part = Findpn(Text1[PartNumber]->text());
        if (part) {
            Label5->setText(part->name);
            Label5->setAccessibleName(part->name);
            // Kept for two later uses: the colour of the price field and the hint over Label6.
            ItemCost = part->cost;
            return;
        }
        // The same guard as in onTextFocusOut, since this box also opens while a field is being
        // left.
        m_checking = true;
        ask(partMissingMessage());
        m_checking = false;
        Text1[PartNumber]->clear();
        Label5->clear();
        Label5->setAccessibleName(QString());
        focusField(PartNumber);
    } catch (const NaloError &error) {
        // The exception may come from between setting and clearing the flag; left set, it would
        // switch off the checks of all the fields.
        m_checking = false;
        reportFailure(error.number(), error.detail());
    }
}

void quotation::addLine()
{
    if (const auto refusal = checkLineComplete(Text1[PartNumber]->text(), Text1[Quantity]->text(), Text1[Price]->text())) {
        ask(*refusal);
        return;
    }
    // The qualifier is needed: inside the class the plain name finds this method and not the
    // function that stores the line.
    counter::addLine(*m_connection, makeLine(Text1[PartNumber]->text(), Label5->text(), Text1[Quantity]->text(), Text1[Price]->text()));
    if (!Timer2.isActive())
        Timer2.start();
    refreshGrid();
    // The fields are reset only after the line is stored. If storing throws, the entry stays on
    // screen for another try.
    ItemCost = 0;
    Text1[PartNumber]->clear();
    Text1[Quantity]->setText(QStringLiteral("1"));
    Text1[Price]->clear();
    setPriceColour(kYellow);
    Label5->clear();
    Label5->setAccessibleName(QString());
    focusField(PartNumber);
}

void quotation::removeLine()
{
    QTableView *grid = m_ui->DataGrid1;
    const QModelIndex current = grid->currentIndex();
    // runAction passes this error over, so the button does nothing visible when no line is
    // current.
    if (!current.isValid())
        throw NaloError(err::NoCurrentRow, QStringLiteral("沒有選取的明細"));
    // Kept because the refresh invalidates the index. The line that moves up into this row becomes
    // current, or else the last one: deleting row 2 of three leaves two rows, and min(2, 1)
    // selects row 1.
    const int row = current.row();
    counter::removeLine(*m_connection, m_lines->rowidAt(row));
    m_lines->refresh();
    if (m_lines->rowCount() > 0)
        grid->setCurrentIndex(m_lines->index(std::min(row, m_lines->rowCount() - 1), current.column()));
    if (!Timer2.isActive())
        Timer2.start();
}

void quotation::clearSale()
{
    if (ask(clearSaleQuestion()) != Answer::Yes)
        return;
    counter::clearSale();
    m_lines->refresh();
    // Shows the emptied sale at once, without waiting for the next tick of Timer1.
    Text2->setText(QStringLiteral("0"));
}

// ---- payment, invoice kind and order modes ------------------------------------------------------------

void quotation::onOption(int index)
{
    // Buttons 2 and 3 choose the payment, 0, 1 and 4 the invoice kind; the two choices are
    // independent.
    switch (index) {
    case 2: // 信用卡
        Text1[CardNumber]->setEnabled(true);
        m_ui->Label2_0->setEnabled(true);
        break;
    case 3: // 現金
        // Emptied as well as disabled, because screen() and printInvoice read the text of a
        // disabled field too.
        Text1[CardNumber]->clear();
        Text1[CardNumber]->setEnabled(false);
        m_ui->Label2_0->setEnabled(false);
        break;
    case 0: // 收銀機發票
        // A saved AB12345678 splits into AB and 12345678. A saved text of two characters or fewer
        // has no serial, so that field is left empty instead of repeating the prefix.
        Text1[InvoicePrefix]->setText(SavedInvoiceNo.left(2));
        Text1[InvoiceSerial]->setText(SavedInvoiceNo.length() > 2 ? SavedInvoiceNo.right(8) : QString());
        Command1[0]->setText(kPrintCaption);
        Command1[0]->setAccessibleName(kPrintCaption);
        break;
    case 1: // 手二
    case 4: // 手三
        // Put aside before the fields are cleared; case 0 takes the number from here.
        SavedInvoiceNo = Text1[InvoicePrefix]->text() + Text1[InvoiceSerial]->text();
        Text1[InvoicePrefix]->clear();
        Text1[InvoiceSerial]->clear();
        Command1[0]->setText(kConfirmCaption);
        Command1[0]->setAccessibleName(kConfirmCaption);
        break;
    default: break;
    }
}

void quotation::setLineEntryEnabled(bool enabled)
{
    Ui::quotation &ui = *m_ui;
    for (QWidget *w : std::initializer_list<QWidget *>{Text1[PartNumber], ui.Label1_2, Text1[Quantity], ui.Label1_3,
                                                        Command1[3], Command1[5], Command1[2], Command3})
        w->setEnabled(enabled);
}

void quotation::setOrderNumberEnabled(bool enabled)
{
    // A disabled field keeps its text, and screen() would still read an order number left in it.
    if (!enabled)
        Text1[OrderNumber]->clear();
    Text1[OrderNumber]->setEnabled(enabled);
    m_ui->Label1_1->setEnabled(enabled);
}

void quotation::onCheck(int index, bool ticked)
{
    // The boxes exclude each other, but both may be off. Ticking one sets up its mode first and
    // unticks the other last. That runs onCheck again for the box going off, which finds this one
    // ticked and returns before it undoes the new mode.
    if (index == 0) { // 訂金
        if (ticked) {
            setLineEntryEnabled(false);
            setOrderNumberEnabled(true);
            // With a deposit the total can be typed by hand, so Timer1 has to stop or it would
            // overwrite the entry within a second.
            Text2->setReadOnly(false);
            Timer1.stop();
            if (Check1[1]->isChecked())
                Check1[1]->setChecked(false);
        } else {
            // Done before the early return, because the total is read from the lines again whether
            // settlement or no mode follows.
            Timer1.start();
            Text2->setReadOnly(true);
            if (Check1[1]->isChecked())
                return;
            setLineEntryEnabled(true);
            setOrderNumberEnabled(false);
        }
    } else { // 沖應收
        if (ticked) {
            setLineEntryEnabled(true);
            setOrderNumberEnabled(true);
            Timer1.start();
            if (Check1[0]->isChecked())
                Check1[0]->setChecked(false);
        } else {
            // The deposit box has just taken over and has set the fields its own way, so nothing
            // may be switched back here.
            if (Check1[0]->isChecked())
                return;
            setOrderNumberEnabled(false);
        }
    }
}

// ---- invoice number --------------------------------------------------------------------------------

void quotation::setInvoiceNumber()
{
    // Declared outside the loop, so a refused number comes back as the default text and can be
    // corrected.
    QString entry;
    for (;;) {
        entry = m_dialogs.input(QStringLiteral("請輸入發票號碼"), QStringLiteral("資料輸入"), entry).toUpper();
        // Cancelling or confirming a blank entry keeps the present number.
        if (entry.isEmpty())
            return;
        std::optional<Message> refusal;
        // Command2 calls this slot directly and not through runAction, so database errors have to
        // be caught here.
        try {
            refusal = checkNewInvoiceNumber(entry);
        } catch (const NaloError &error) {
            reportFailure(error.number(), error.detail());
            return;
        }
        if (!refusal)
            break;
        ask(*refusal);
    }
    Text1[InvoicePrefix]->setText(entry.left(2));
    Text1[InvoiceSerial]->setText(entry.mid(2));
}

// ---- checkout, printout, reprint -------------------------------------------------------------------

bool quotation::refuse(const std::optional<Refusal> &refusal)
{
    // True tells the caller to stop: the refusal has been shown and the focus set.
    if (!refusal)
        return false;
    ask(refusal->message);
    focusField(refusal->focus);
    return true;
}

void quotation::checkout()
{
    const CounterScreen sale = screen();
    if (refuse(checkCheckout(sale)))
        return;
    if (ask(checkoutQuestion()) != Answer::Yes)
        return;
    const CheckoutResult result = storeSale(sale, shared().storeInfo, shared().saleRow);
    // Both this outcome and the missing order return before printing and resetting, so the entry
    // stays on screen.
    if (result.outcome == CheckoutOutcome::NoLines)
        return;
    if (result.outcome == CheckoutOutcome::NoSuchOrder) {
        ask(noSuchOrderMessage());
        return;
    }
    // Set before the printout, because printInvoice reads OrderDeposit.
    if (result.orderDeposit)
        OrderDeposit = *result.orderDeposit;
    refreshGrid();
    // The two-part and three-part kinds are stored without a printout.
    if (sale.kind == InvoiceKind::CashRegister)
        printInvoice();
    // Has to come last: it clears the fields that printInvoice reads.
    afterSaleReset();
}

void quotation::printInvoice()
{
    PrintInput input;
    input.store = shared().storeInfo;
    input.taxNumber = Text1[TaxNumber]->text();
    input.cardNumber = Text1[CardNumber]->text();
    input.orderNumber = Text1[OrderNumber]->text();
    // In deposit mode the price field holds the amount of the deposit.
    input.depositText = Text1[Price]->text();
    input.deposit = Check1[0]->isChecked();
    input.settlement = Check1[1]->isChecked();
    input.orderDeposit = OrderDeposit;
    input.dateText = today::shortText();
    // Zeroed first, so that a printout that throws leaves no earlier count behind for
    // advanceSerial.
    FormsPrinted = 0;
    FormsPrinted = PrintINV(input, DeviceMap::load().lpt1());
}

void quotation::afterSaleReset()
{
    Text1[TaxNumber]->clear();
    // Outside these two modes the order field is already empty, since setOrderNumberEnabled clears
    // it when it goes off.
    if (Check1[0]->isChecked() || Check1[1]->isChecked())
        Text1[OrderNumber]->clear();
    if (Option1[2]->isChecked())
        Text1[CardNumber]->clear();
    setPriceColour(kYellow);
    Text1[Price]->clear();
    Text2->clear();

    if (Option1[0]->isChecked()) {
        // The serial moves on by what was printed, not by one per sale. The count is zeroed
        // afterwards so that it is used once only.
        const SerialAdvance next = advanceSerial(Text1[InvoiceSerial]->text(), FormsPrinted);
        FormsPrinted = 0;
        shared().invoiceCounter = next.serial;
        // With the roll used up both parts are emptied, so the next number has to be entered anew.
        if (next.exhausted) {
            Text1[InvoicePrefix]->clear();
            Text1[InvoiceSerial]->clear();
            ask(invoiceRollUsedUpMessage());
        } else {
            Text1[InvoiceSerial]->setText(next.serial);
        }
    }
    // The sale changes the day's figures, and the timer has stopped itself after the last
    // successful reading.
    if (!Timer4.isActive())
        Timer4.start();
    // In deposit mode the part number field is disabled, so the price is the first field to fill
    // in.
    focusField(Check1[0]->isChecked() ? Price : PartNumber);

    if (Option1[1]->isChecked()) {
        Text1[InvoiceSerial]->clear();
        Text1[InvoicePrefix]->clear();
        focusField(InvoicePrefix);
        // Checking the button runs onOption(0) at once, which also puts the print caption back on
        // Command1[0].
        Option1[0]->setChecked(true);
        Text1[InvoicePrefix]->setText(SavedInvoiceNo.left(2));
        Text1[InvoiceSerial]->setText(SavedInvoiceNo.length() > 2 ? SavedInvoiceNo.right(8) : QString());
    }
}

void quotation::reprint()
{
    // Holds the number on screen before the questions start; renumberInvoice gets it at the end
    // together with the typed one.
    const CounterScreen current = screen();
    if (refuse(checkReprint(current)))
        return;
    if (ask(reprintWarningQuestion()) != Answer::Yes)
        return;
    QString entry;
    for (;;) {
        entry = m_dialogs.input(kReprintNumberPrompt, kReprintNumberTitle, m_lastReprintEntry).toUpper();
        // Stored before the checks, so a refused entry is offered again at the next prompt, and so
        // is the last entry at the next reprint. Cancelling empties it.
        m_lastReprintEntry = entry;
        if (entry.isEmpty())
            return;
        const std::optional<Message> refusal = checkInvoiceFormat(entry, kTypedNumberLengthMessage);
        if (!refusal)
            break;
        ask(*refusal);
    }
    if (ask(reprintGoOnQuestion()) != Answer::Yes)
        return;
    // Only an ordinary sale is tested for an empty copy; deposit and settlement go straight on.
    if (current.mode == OrderMode::None && reprintCopyEmpty()) {
        ask(nothingToPrintMessage());
        return;
    }
    // Comes before the printout: if this throws, nothing is printed and the serial does not move
    // on.
    renumberInvoice(entry, current.invoiceNumber());
    printInvoice();
    afterSaleReset();
}

// ---- day's totals ----------------------------------------------------------------------------------

void quotation::setPanelFigure(int label, const QString &text)
{
    Label4[label]->setText(text);
    Label4[label]->setAccessibleName(text);
}

void quotation::refreshTotals()
{
    const QString day = today::shortText();
    // Renewed at every try, so the shared row takes on the new date when the program runs past
    // midnight and the figures are read again.
    shared().saleRow.交易日期 = day;
    try {
        refreshDailyTotals(*m_connection, day, shared().storeInfo.零用金餘額,
                           [this](int label, const QString &text) { setPanelFigure(label, text); });
        // One successful reading is enough; afterSaleReset and Command4 start the timer again.
        Timer4.stop();
    } catch (const NaloError &error) {
        // As in runAction this error is not reported, and the tries end until something starts the
        // timer again.
        if (error.number() == err::NoCurrentRow) {
            Timer4.stop();
            return;
        }
        // Tried again until it succeeds, three seconds after the cashier has closed the report: the
        // ticks would otherwise stack a new report on the open one every three seconds.
        Timer4.stop();
        reportFailure(error.number(), error.detail());
        Timer4.start();
    }
}

// ---- exit ------------------------------------------------------------------------------------------

bool quotation::exitProgram()
{
    if (ask(exitQuestion()) != Answer::Yes)
        return false;
    // Has to be set before close(), because closeEvent accepts the event only with this flag.
    m_exiting = true;
    // No tick should read the database or open a report while the windows are closing.
    Timer1.stop();
    Timer2.stop();
    Timer4.stop();
    // Every window of the program, the most recently opened first, then this one.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (*it != this && (*it)->isVisible())
            (*it)->close();
    close();
    // quit() only asks the event loop to end, so this method still returns to its caller first.
    QCoreApplication::quit();
    return true;
}

// A close request from the window system, such as Alt+F4, arrives here too and is ignored until
// exitProgram has set the flag.
void quotation::closeEvent(QCloseEvent *event)
{
    // No control box: the program ends only through "離開" or "結  束".
    if (m_exiting)
        event->accept();
    else
        event->ignore();
}
