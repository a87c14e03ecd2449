#include "counter/SalesScreen.h"

#include "ui_SalesScreen.h"

#include "ProofPicture.h"
#include "consolidation/ConsolidationJobs.h"
#include "consolidation/HeadOfficeWindow.h"
#include "counter/BuyerFieldValidator.h"
#include "counter/CheckoutRun.h"
#include "counter/CostHint.h"
#include "counter/CounterLook.h"
#include "counter/FieldRules.h"
#include "counter/FieldTextValidator.h"
#include "counter/InvoiceNumber.h"
#include "counter/InvoicePrint.h"
#include "counter/PartLookup.h"
#include "counter/Reprint.h"
#include "counter/SaleLines.h"
#include "data/StoreCheck.h"
#include "einvoice/CheckField.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/IssuedInvoice.h"
#include "einvoice/MigStall.h"
#include "einvoice/NumberRanges.h"
#include "einvoice/StallBooklets.h"
#include "platform/DeviceMap.h"
#include "products/LabelWindow.h"
#include "setup/StoreProfileWindow.h"
#include "shared/MenuKeys.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"
#include "shared/SharedRecords.h"
#include "shared/TextFields.h"
#include "shared/Today.h"
#include "shared/WindowParts.h"
#include "transactions/ReturnsWindow.h"
#include "transactions/VoidRegisterWindow.h"
#include "utilities/AboutBox.h"
#include "utilities/Calculator.h"
#include "utilities/MenuCalculator.h"
#include "utilities/OwnedWindow.h"
#include "utilities/StartupCalculator.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QShortcut>
#include <QTableView>
#include <QValidator>
#include <QWindow>

using namespace nalo;
using namespace nalo::counter;
using namespace nalo::ui;

namespace {

const QString kPrintCaption = QStringLiteral("列印發票");
const QString kConfirmCaption = QStringLiteral("確  定");
// The form's controls and the totals panel below them, the menu bar apart.
constexpr QSize kContentSize(784, 536);

Message exitQuestion()
{
    return {QStringLiteral("   確定要結束？           "), QStringLiteral("結束程式?"), BoxIcon::Question,
            BoxButtons::YesNo};
}

Message serverOnlyMessage()
{
    return {QStringLiteral("   本程式必須在伺服器端執行         "), QStringLiteral("執行錯誤"), BoxIcon::Stop};
}

// Called from the constructor's initialiser list, because Timer2 and Timer4 refer to timers inside
// the form's own controls: setupUi() has to have created these before the two references are
// bound.
Ui::SalesScreen *makeForm(QMainWindow *window)
{
    auto *ui = new Ui::SalesScreen;
    ui->setupUi(window);
    return ui;
}

} // namespace

SalesScreen::SalesScreen(Dialogs &dialogs, std::unique_ptr<Connection> connection, QWidget *parent)
    // No control box: no close, minimise or maximise button; the program ends through "離開" or "結  束".
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ui(makeForm(this)),
      Timer2(m_ui->SaleGrid1->Timer2), Timer4(m_ui->Shape1->Timer4), m_dialogs(dialogs),
      m_connection(connection ? std::move(connection) : std::make_unique<Connection>())
{
    setUpControls();
    setUpMenus();
    setUpKeys();
    // One size on every screen, which fits 800×600: no window manager offers to maximise it.
    setFixedSize(kContentSize + QSize(0, menuBar()->sizeHint().height()));
    // Without a task bar a minimised screen could not be brought back: using any other window of the
    // program brings it back.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (focus && focus != windowHandle() && isMinimized())
            showNormal();
    });

    // The window's bound sources: the lines of the sale in progress (an unfinished sale of an earlier
    // run included), their running total and the day's totals, all on the one connection.
    m_saleLines = std::make_unique<RowidTableModel>(nullptr, m_connection->database(), QStringLiteral("臨時銷售檔"));
    lines()->attach(*m_connection, *m_saleLines, m_dialogs, [this] { return screen().kind; });
    refreshTotal();
    shared().storeInfo = loadStoreInfo(*m_connection);
    m_storeWatch = std::make_unique<StoreWatch>(*m_connection);
    totals()->attach(*m_connection, m_dialogs);

    // The booklets the head office sent, and the check of clock, BAN, track and last number.
    try {
        if (const std::optional<Message> told =
                einvoice::bookletsAndSelfCheckMessage(*m_connection, shared().storeInfo, QDir::currentPath(), true))
            // Told once the screen is up, not from inside its making.
            QTimer::singleShot(0, this, [this, message = *told] { ask(message); });
    } catch (const NaloError &) {
    }
    setUpEinvoice();
    setUpAccessibility();

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &SalesScreen::refreshTotal);
    Timer1.start();
}

SalesScreen::~SalesScreen() = default;

SaleGrid *SalesScreen::lines() const
{
    return m_ui->SaleGrid1;
}

TotalsPanel *SalesScreen::totals() const
{
    return m_ui->Shape1;
}

void SalesScreen::setUpControls()
{
    Ui::SalesScreen &ui = *m_ui;
    Text1 = {ui.Text1_0, ui.Text1_1, ui.Text1_2, ui.Text1_3, ui.Text1_4, ui.Text1_5, ui.Text1_6, ui.Text1_7};
    Command1 = {ui.Command1_0, ui.Command1_1, ui.Command1_2, ui.Command1_3, ui.Command1_4, ui.Command1_5};
    Option1 = {ui.Option1_0, ui.Option1_1, ui.Option1_2, ui.Option1_3, ui.Option1_4};
    Check1 = {ui.Check1_0, ui.Check1_1};
    Label4 = totals()->Label4;
    Text2 = ui.Text2;
    Label5 = ui.Label5;
    Label6 = ui.Label6;
    Command2 = ui.Command2;
    Command3 = lines()->Command3;
    Command4 = totals()->Command4;
    DataGrid1 = lines()->DataGrid1;

    look::styleSalesScreen(ui, this);
    for (int field : {InvoiceSerial, PartNumber, Quantity, Price, InvoicePrefix})
        Text1[field]->setValidator(new FieldTextValidator(field, Text1[field]));
    for (QLineEdit *field : Text1) {
        field->installEventFilter(this);
        ui::moveOnWithEnter(field);
        ui::selectAllOnFocus(field);
    }
    ui::moveOnWithEnter(Text2);
    for (int i = 0; i < int(Command1.size()); ++i)
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { onCommand1(CommandButton(i)); });
    for (int i = 0; i < int(Option1.size()); ++i)
        connect(Option1[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                onOption(OptionButton(i));
        });
    // Chosen by the cashier (not the start value, nor the return after a hand-written invoice): a stall
    // without the paper printer is told at once.
    connect(Option1[CashRegisterOption], &QRadioButton::clicked, this, [this] {
        if (const std::optional<Message> missing = paperPrinterMissing(InvoiceKind::CashRegister, hasPaperPrinter()))
            ask(*missing);
    });
    for (int i = 0; i < int(Check1.size()); ++i)
        connect(Check1[i], &QCheckBox::toggled, this, [this, i](bool on) { onCheck(CheckBox(i), on); });
    connect(Command2, &QPushButton::clicked, this, &SalesScreen::setInvoiceNumber);
    // The next sale begins: the last one's result goes.
    connect(Text1[PartNumber], &QLineEdit::textEdited, this, [this] { showCheckoutResult(QString()); });
    connect(lines(), &SaleGrid::listEditChanged, this, &SalesScreen::onListEditChanged);

    // The e-invoice's controls, in the free places of the form: its kind on a third row of the invoice
    // group (grown down to the entry row's button), the buyer's carrier, donation code and item list
    // beside 表單修改 under the grid, where the cashier looks before checkout.
    ui.Frame1_0->resize(ui.Frame1_0->width(), 108);
    EinvoiceKind = new QRadioButton(QStringLiteral("電子發票"), ui.Frame1_0);
    EinvoiceKind->setObjectName(QStringLiteral("Option1_5"));
    EinvoiceKind->setGeometry(10, 82, 120, 24);
    // A buyer's field with its label before it, on the row of 表單修改.
    const auto buyerField = [&](const QString &name, const QString &caption, int x, int labelWidth, int width,
                                int maxLength, BuyerFieldValidator::Kind kind) {
        auto *label = new QLabel(caption, ui.centralwidget);
        label->setObjectName(QStringLiteral("Label") + name);
        label->setGeometry(x, 369, labelWidth, 24);
        auto *field = new QLineEdit(ui.centralwidget);
        field->setObjectName(name + QStringLiteral("Field"));
        field->setGeometry(x + labelWidth, 365, width, 30);
        field->setMaxLength(maxLength);
        field->setValidator(new BuyerFieldValidator(kind, field));
        return field;
    };
    CarrierField =
        buyerField(QStringLiteral("Carrier"), QStringLiteral("載具"), 166, 34, 140, 16, BuyerFieldValidator::Carrier);
    DonationField =
        buyerField(QStringLiteral("Donation"), QStringLiteral("愛心碼"), 350, 50, 60, 7, BuyerFieldValidator::Donation);
    DetailsBox = new QCheckBox(QStringLiteral("印交易明細"), ui.centralwidget);
    DetailsBox->setObjectName(QStringLiteral("DetailsBox"));
    DetailsBox->setGeometry(470, 369, 118, 22);
    for (QLineEdit *field : {CarrierField, DonationField}) {
        ui::moveOnWithEnter(field);
        ui::selectAllOnFocus(field);
    }
    connect(EinvoiceKind, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onOption(EinvoiceOption);
    });

    // The Tab order follows the work, the whole chain set here (whatever else builds one): the entry
    // row, payment and order boxes, the invoice kind, the order, card and tax fields, the total (typed
    // for a deposit only), checkout, the other buttons, and the grid last. The invoice number fields
    // are set by their button, not typed: Tab passes them by.
    QWidget *const chain[] = {Text1[PartNumber],
                              Text1[Quantity],
                              Text1[Price],
                              Command1[AddLineButton],
                              Option1[CashOption],
                              Option1[CardOption],
                              Check1[DepositBox],
                              Check1[SettlementBox],
                              Option1[CashRegisterOption],
                              Option1[TwoPartOption],
                              Option1[ThreePartOption],
                              EinvoiceKind,
                              Text1[OrderNumber],
                              Text1[CardNumber],
                              Text1[TaxNumber],
                              CarrierField,
                              DonationField,
                              DetailsBox,
                              Text2,
                              Command1[PrintButton],
                              Command1[RemoveLineButton],
                              Command1[ClearAllButton],
                              Command1[ReprintButton],
                              Command2,
                              Command4,
                              Command1[ExitButton],
                              Command3,
                              DataGrid1};
    for (size_t i = 0; i + 1 < std::size(chain); ++i)
        setTabOrder(chain[i], chain[i + 1]);
    // Enter moves on from the choices, the boxes and the grid (an open cell keeps it) as from the fields;
    // a button takes it as its press.
    for (QWidget *control : chain)
        if (qobject_cast<QRadioButton *>(control) || qobject_cast<QCheckBox *>(control) || control == DataGrid1)
            ui::moveOnWithEnter(control);
    for (QLineEdit *number : {Text1[InvoicePrefix], Text1[InvoiceSerial]})
        number->setFocusPolicy(Qt::ClickFocus);
    Text2->setFocusPolicy(Qt::ClickFocus);

    new CostHint(Label6, [this] { return ItemCost ? plainNumber(*ItemCost) : QString(); },
                 {Command2, Command1[ExitButton]}, {ui.centralwidget, ui.Frame1_0, ui.Frame1_1});

    // Start values: cash, the cash-register invoice, no order, quantity 1, no invoice number yet, so
    // the day starts on "發票號碼設定".
    Option1[CashOption]->setChecked(true);
    Option1[CashRegisterOption]->setChecked(true);
    Text1[Quantity]->setText(QStringLiteral("1"));
    Text1[OrderNumber]->setEnabled(false);
    ui.Label1_1->setEnabled(false);
    Text1[CardNumber]->setEnabled(false);
    ui.Label2_0->setEnabled(false);
    ui.Picture1->setVisible(false);
    Command2->setFocus(Qt::OtherFocusReason);
}

void SalesScreen::setUpMenus()
{
    Ui::SalesScreen &ui = *m_ui;
    connect(ui.actionExit, &QAction::triggered, this, &SalesScreen::exitProgram);
    ui.actionCompact->setEnabled(false);
    ui.actionTestPage->setVisible(false);
    ui.actionTestPage->setEnabled(false);
    connect(ui.actionUpdateMaster, &QAction::triggered, this, [this] { LabelWindow::open(this, m_dialogs); });
    connect(ui.actionCalculator, &QAction::triggered, this, [this] { MenuCalculator::showFor(*this); });
    connect(ui.actionAbout, &QAction::triggered, this, [this] { AboutBox::showFor(*this, m_dialogs); });
    // A return, a voided number and the float change the day's figures: the panel shows them at once.
    connect(ui.actionStores, &QAction::triggered, this, [this] {
        StoreProfileWindow::open(this, m_dialogs);
        refreshTotals();
    });
    connect(ui.actionReturn, &QAction::triggered, this, [this] {
        ReturnsWindow::open(this, m_dialogs);
        refreshTotals();
    });
    connect(ui.actionVoidInvoices, &QAction::triggered, this, [this] {
        VoidRegisterWindow::open(this, m_dialogs);
        refreshTotals();
    });
    // The export and the merge's load run with Picture1 and its progress bar on this screen, which
    // takes no input and whose timers wait meanwhile.
    const BusyView busy = pictureWithProgress(this, ui.Picture1, {&Timer1, &Timer2, &Timer4});
    connect(ui.actionExportData, &QAction::triggered, this, [this, busy] { runExportDay(busy, m_dialogs); });
    // The merge runs only at the head office.
    connect(ui.actionImportStores, &QAction::triggered, this, [this, busy] {
        if (!isHeadOffice())
            ask(serverOnlyMessage());
        else
            HeadOfficeWindow::openFor(*this, busy, m_dialogs);
    });
}

void SalesScreen::setUpKeys()
{
    Ui::SalesScreen &ui = *m_ui;
    // The menus by keyboard; the letters stay out of the captions (README lists them).
    ui::giveMenuKeys(*this,
                     {{ui.menuRun->menuAction(), u'R'}, {ui.menuSpecial->menuAction(), u'S'}, {ui.actionAbout, u'A'}},
                     {{ui.actionExit, u'X'},
                      {ui.actionCompact, u'Z'},
                      {ui.actionStores, u'P'},
                      {ui.actionImportStores, u'I'},
                      {ui.actionExportData, u'E'},
                      {ui.actionUpdateMaster, u'M'},
                      {ui.actionCalculator, u'C'},
                      {ui.actionTestPage, u'T'},
                      {ui.actionReturn, u'R'},
                      {ui.actionVoidInvoices, u'V'}});
    // The frequent buttons from any field, as a click would press them.
    const std::pair<Qt::Key, CommandButton> keys[] = {{Qt::Key_F4, AddLineButton},
                                                      {Qt::Key_F6, RemoveLineButton},
                                                      {Qt::Key_F8, ReprintButton},
                                                      {Qt::Key_F12, PrintButton}};
    for (const auto &[key, button] : keys) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, Command1[button],
                [button = Command1[button]] { ui::pressFromKeyboard(button); });
    }
}

void SalesScreen::setUpAccessibility()
{
    Ui::SalesScreen &ui = *m_ui;
    const std::pair<QWidget *, QLabel *> labelled[] = {
        {Text1[PartNumber], ui.Label1_2},
        {Text1[Quantity], ui.Label1_3},
        {Text1[Price], ui.Label1_4},
        {Text1[OrderNumber], ui.Label1_1},
        {Text1[CardNumber], ui.Label2_0},
        {Text1[TaxNumber], ui.Label2_26},
        {Text2, ui.Label2_13},
    };
    for (const auto &[field, label] : labelled)
        ui::nameByLabel(field, label);
    CarrierField->setAccessibleName(QStringLiteral("載具"));
    CarrierField->setAccessibleDescription(QStringLiteral("手機條碼或自然人憑證條碼"));
    DonationField->setAccessibleName(QStringLiteral("愛心碼"));
    EinvoiceKind->setAccessibleName(EinvoiceKind->text());
    DetailsBox->setAccessibleName(DetailsBox->text());
    Text1[InvoicePrefix]->setAccessibleName(QStringLiteral("發票字軌"));
    Text1[InvoiceSerial]->setAccessibleName(QStringLiteral("發票號碼"));
    // Each group is announced by its own title, not by the group around it.
    for (QGroupBox *group : {ui.Frame1_0, ui.Frame1_1, ui.Frame2})
        group->setAccessibleName(group->title());
    ui::nameByCaption(ui.centralwidget);

    Label5->setAccessibleDescription(QStringLiteral("商品名稱"));
    Label5->setAccessibleName(Label5->text());
    Label6->setAccessibleName(Label6->text());
    Label6->setAccessibleDescription(QStringLiteral("成本"));
}

CounterScreen SalesScreen::screen() const
{
    CounterScreen s;
    s.prefix = Text1[InvoicePrefix]->text();
    s.serial = Text1[InvoiceSerial]->text();
    s.orderNumber = Text1[OrderNumber]->text();
    s.taxNumber = Text1[TaxNumber]->text();
    s.cardNumber = Text1[CardNumber]->text();
    s.priceText = Text1[Price]->text();
    s.totalText = Text2->text();
    s.payment = Option1[CardOption]->isChecked() ? Payment::Card : Payment::Cash;
    s.kind = Option1[TwoPartOption]->isChecked()     ? InvoiceKind::TwoPart
             : Option1[ThreePartOption]->isChecked() ? InvoiceKind::ThreePart
             : EinvoiceKind->isChecked()             ? InvoiceKind::Electronic
                                                     : InvoiceKind::CashRegister;
    s.carrier = CarrierField->text();
    s.donation = DonationField->text();
    s.mode = Check1[DepositBox]->isChecked()      ? OrderMode::Deposit
             : Check1[SettlementBox]->isChecked() ? OrderMode::Settlement
                                                  : OrderMode::None;
    return s;
}

std::optional<QString> SalesScreen::amountDue() const
{
    return utilities::amountDueCopy(Check1[DepositBox]->isChecked(), Text1[Price]->text(), Text2->text());
}

Answer SalesScreen::ask(const Message &message)
{
    return m_dialogs.message(message);
}

// ---- timers, grid, total ------------------------------------------------------------------------

void SalesScreen::refreshGrid()
{
    lines()->refresh();
}

void SalesScreen::refreshTotals()
{
    totals()->refresh();
}

void SalesScreen::refreshTotal()
{
    try {
        const QVariant total = runningTotal(*m_connection);
        Text2->setText(total.isNull() ? QString() : plainNumber(total.toDouble()));
        // Numbers taken while the screen runs (naloctl einvoice numbers take, the master refresh) are
        // offered at once.
        if (EinvoiceKind->isHidden() && einvoice::anyRange(*m_connection))
            setUpEinvoice();
    } catch (const NaloError &) {
        // The next tick tries again; a timer has nobody to tell.
    }
}

void SalesScreen::onListEditChanged(bool on)
{
    Command1[PrintButton]->setEnabled(!on);
    Command1[AddLineButton]->setEnabled(!on);
}

// ---- the shared click handler ---------------------------------------------------------------------

void SalesScreen::onCommand1(CommandButton button)
{
    switch (button) {
    case PrintButton: runAction([this] { checkout(); }); break;
    case ExitButton: exitProgram(); break;
    case ClearAllButton: runAction([this] { clearSale(); }); break;
    case RemoveLineButton: runAction([this] { lines()->removeCurrentLine(); }); break;
    case ReprintButton: runAction([this] { reprint(); }); break;
    case AddLineButton: runAction([this] { addLine(); }); break;
    }
}

// Runs one action and turns its exceptions into a message, since Qt does not support exceptions
// that leave a slot. Nothing is rolled back here: what the action had stored before it failed is
// its own concern.
void SalesScreen::runAction(const std::function<void()> &action)
{
    try {
        action();
    } catch (const NaloError &error) {
        // NoCurrentRow is what removeCurrentLine() throws for a sale without lines. There is
        // nothing to delete then, and the click passes without a message.
        if (error.number() != err::NoCurrentRow)
            reportFailure(error);
    } catch (const std::exception &error) {
        // Other exceptions carry their text in the local 8-bit encoding; wrapped in a NaloError
        // they are shown by the same report.
        reportFailure(NaloError(err::InvalidArgument, QString::fromLocal8Bit(error.what())));
    }
}

void SalesScreen::reportFailure(const NaloError &error)
{
    ask(generalErrorReport(error));
}

// ---- entry fields -----------------------------------------------------------------------------------

bool SalesScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (ui::leavesField(event)) {
        // An object that is not in Text1 gives the array's size, 8, as its index and runs no
        // check.
        const int index = int(std::find(Text1.begin(), Text1.end(), watched) - Text1.begin());
        if (index < int(Text1.size()))
            onTextFocusOut(index);
    }
    // The event goes on in any case, so the field still handles its own loss of focus.
    return QMainWindow::eventFilter(watched, event);
}

void SalesScreen::onTextFocusOut(int index)
{
    if (m_checking)
        return;
    QLineEdit *field = Text1[index];
    const std::optional<Message> refusal =
        checkOnLeave(index, field->text(), Text1[InvoicePrefix]->text(), Option1[CashRegisterOption]->isChecked());
    if (refusal) {
        m_checking = true;
        ask(*refusal);
        m_checking = false;
        focusField(index);
        return;
    }
    if (field->text().isEmpty())
        return;
    switch (index) {
    case PartNumber: lookUpPart(); break;
    case InvoicePrefix: field->setText(field->text().toUpper()); break;
    case Price:
        switch (priceColour(field->text(), ItemCost)) {
        case PriceColour::Red: setPriceColour(look::kRed); break;
        case PriceColour::Green: setPriceColour(look::kGreen); break;
        case PriceColour::Yellow: setPriceColour(look::kYellow); break;
        case PriceColour::Unchanged: break;
        }
        break;
    default: break;
    }
}

void SalesScreen::focusField(int field)
{
    // A refusal that concerns no single field carries NoField, and the focus stays where it is.
    if (field == NoField)
        return;
    // A field in an inactive window gets the keyboard only once its window is active, which may
    // not be the case after a message box.
    activateWindow();
    // Carrier and Donation are field numbers without a place in Text1, so they are sorted out
    // before the array is indexed.
    QLineEdit *const target = field == Carrier ? CarrierField : field == Donation ? DonationField : Text1[field];
    target->setFocus(Qt::OtherFocusReason);
}

void SalesScreen::setPriceColour(const QColor &colour)
{
    look::setBase(Text1[Price], colour);
}

// Puts the name and cost of the keyed part where addLine(), the cost hint and the price colour
// pick them up. For an unknown number the field and the name are emptied and the part number is
// asked for again.
void SalesScreen::lookUpPart()
{
    try {
        const std::optional<Part> part = findPart(*m_connection, Text1[PartNumber]->text());
        if (part) {
            Label5->setText(part->name);
            Label5->setAccessibleName(part->name);
            ItemCost = part->cost;
            return;
        }
        // The message takes the focus from the part field's neighbours; with the flag set this
        // starts no further check.
        m_checking = true;
        ask(partMissingMessage());
        m_checking = false;
        Text1[PartNumber]->clear();
        Label5->clear();
        Label5->setAccessibleName(QString());
        focusField(PartNumber);
    } catch (const NaloError &error) {
        // An error may come after the flag was set. Left on, it would switch off the checks of all
        // the fields.
        m_checking = false;
        reportFailure(error);
    }
}

void SalesScreen::addLine()
{
    const QString part = Text1[PartNumber]->text(), quantity = Text1[Quantity]->text(), price = Text1[Price]->text();
    if (const auto refusal = checkLineComplete(part, quantity, price)) {
        ask(*refusal);
        // Straight to what is missing.
        focusField(firstEmptyLineField(part, quantity, price));
        return;
    }
    // The line is stored before the entry row is touched: when this throws, runAction() reports it
    // and the typed values are still there for another try. The name is the one lookUpPart() put
    // into Label5.
    const qint64 added = counter::addLine(*m_connection, makeLine(part, Label5->text(), quantity, price));
    lines()->restartTimer();
    lines()->showNewLine(added);
    showCheckoutResult(QString());
    // The cost belonged to the part just added; the hint and the price colour must not go on using
    // it for the next one.
    ItemCost = 0;
    Text1[PartNumber]->clear();
    Text1[Quantity]->setText(QStringLiteral("1"));
    Text1[Price]->clear();
    setPriceColour(look::kYellow);
    Label5->clear();
    Label5->setAccessibleName(QString());
    focusField(PartNumber);
}

void SalesScreen::clearSale()
{
    if (ask(clearSaleQuestion()) != Answer::Yes)
        return;
    counter::clearSale(*m_connection);
    // The model is re-read directly, because SaleGrid::refresh() passes over the call while a cell
    // is being edited, and the deleted lines would stay in view.
    Adodc1()->refresh();
    // Shows the empty sale at once instead of at the next tick of Timer1.
    Text2->setText(QStringLiteral("0"));
}

// ---- payment, invoice kind and order modes ------------------------------------------------------------

void SalesScreen::onOption(OptionButton option)
{
    switch (option) {
    case CardOption:
        Text1[CardNumber]->setEnabled(true);
        m_ui->Label2_0->setEnabled(true);
        break;
    case CashOption:
        Text1[CardNumber]->clear();
        Text1[CardNumber]->setEnabled(false);
        m_ui->Label2_0->setEnabled(false);
        break;
    case CashRegisterOption:
        Text1[InvoicePrefix]->setText(SavedInvoiceNo.left(2));
        Text1[InvoiceSerial]->setText(SavedInvoiceNo.length() > 2 ? SavedInvoiceNo.right(8) : QString());
        Command1[PrintButton]->setText(kPrintCaption);
        Command1[PrintButton]->setAccessibleName(kPrintCaption);
        m_shownKind = InvoiceKind::CashRegister;
        setBuyerFieldsEnabled(false);
        break;
    case TwoPartOption:
    case ThreePartOption:
        // What the fields hold is set aside, unless it is an e-invoice number (taken, never typed).
        if (m_shownKind != InvoiceKind::Electronic)
            SavedInvoiceNo = Text1[InvoicePrefix]->text() + Text1[InvoiceSerial]->text();
        m_shownKind = option == TwoPartOption ? InvoiceKind::TwoPart : InvoiceKind::ThreePart;
        Text1[InvoicePrefix]->clear();
        Text1[InvoiceSerial]->clear();
        Command1[PrintButton]->setText(kConfirmCaption);
        Command1[PrintButton]->setAccessibleName(kConfirmCaption);
        setBuyerFieldsEnabled(false);
        break;
    case EinvoiceOption: // the program takes the number, none is typed
        if (m_shownKind != InvoiceKind::Electronic)
            SavedInvoiceNo = Text1[InvoicePrefix]->text() + Text1[InvoiceSerial]->text();
        m_shownKind = InvoiceKind::Electronic;
        Command1[PrintButton]->setText(kPrintCaption);
        Command1[PrintButton]->setAccessibleName(kPrintCaption);
        setBuyerFieldsEnabled(true);
        runAction([this] { showNextEinvoiceNumber(); });
        break;
    }
}

void SalesScreen::setLineEntryEnabled(bool enabled)
{
    Ui::SalesScreen &ui = *m_ui;
    for (QWidget *w : std::initializer_list<QWidget *>{Text1[PartNumber], ui.Label1_2, Text1[Quantity], ui.Label1_3,
                                                       Command1[RemoveLineButton], Command1[AddLineButton],
                                                       Command1[ClearAllButton], Command3})
        w->setEnabled(enabled);
}

void SalesScreen::setOrderNumberEnabled(bool enabled)
{
    // The order number is read whatever the mode, so one left behind would go into the next
    // ordinary sale.
    if (!enabled)
        Text1[OrderNumber]->clear();
    Text1[OrderNumber]->setEnabled(enabled);
    m_ui->Label1_1->setEnabled(enabled);
}

void SalesScreen::onCheck(CheckBox box, bool ticked)
{
    if (box == DepositBox) {
        if (ticked) {
            setLineEntryEnabled(false);
            setOrderNumberEnabled(true);
            Text2->setReadOnly(false);
            Text2->setFocusPolicy(Qt::StrongFocus);
            Timer1.stop();
            if (Check1[SettlementBox]->isChecked())
                Check1[SettlementBox]->setChecked(false);
        } else {
            Timer1.start();
            Text2->setReadOnly(true);
            Text2->setFocusPolicy(Qt::ClickFocus);
            if (Check1[SettlementBox]->isChecked())
                return;
            setLineEntryEnabled(true);
            setOrderNumberEnabled(false);
        }
    } else { // SettlementBox
        if (ticked) {
            setLineEntryEnabled(true);
            setOrderNumberEnabled(true);
            Timer1.start();
            if (Check1[DepositBox]->isChecked())
                Check1[DepositBox]->setChecked(false);
        } else {
            if (Check1[DepositBox]->isChecked())
                return;
            setOrderNumberEnabled(false);
        }
    }
}

// ---- invoice number --------------------------------------------------------------------------------

void SalesScreen::setInvoiceNumber()
{
    // Declared outside the loop, so a refused entry goes back into the input box to be corrected
    // instead of being typed anew.
    QString entry;
    for (;;) {
        entry = m_dialogs.input(QStringLiteral("請輸入發票號碼"), QStringLiteral("資料輸入"), entry).toUpper();
        if (entry.isEmpty())
            return;
        std::optional<Message> refusal;
        try {
            refusal = checkNewInvoiceNumber(*m_connection, entry);
        } catch (const NaloError &error) {
            // The button is connected straight to this method, without runAction(), so the error
            // is reported here.
            reportFailure(error);
            return;
        }
        if (!refusal)
            break;
        ask(*refusal);
    }
    // The fields are written only after the check has passed, so a refused or abandoned entry
    // leaves the present number standing.
    Text1[InvoicePrefix]->setText(entry.left(2));
    Text1[InvoiceSerial]->setText(entry.mid(2));
    // The number is set: the sale is keyed next.
    focusField(Text1[PartNumber]->isEnabled() ? PartNumber : Price);
}

// ---- checkout, printout, reprint -------------------------------------------------------------------

bool SalesScreen::refuse(const std::optional<Refusal> &refusal)
{
    // True tells the caller to stop. The message comes before the focus, so that the closing box
    // does not take the focus away from the field again.
    if (!refusal)
        return false;
    ask(refusal->message);
    focusField(refusal->focus);
    return true;
}

void SalesScreen::pickUpStoreChanges()
{
    if (m_storeWatch->changed())
        shared().storeInfo = loadStoreInfo(*m_connection);
}

void SalesScreen::checkout()
{
    pickUpStoreChanges();
    const CounterScreen sale = screen();
    const bool electronic = sale.kind == InvoiceKind::Electronic;
    // Without its key no proof could be printed: nothing is stored then.
    if (electronic) {
        if (const std::optional<QString> problem = einvoice::keyProblem()) {
            ask(einvoiceNotReadyMessage(*problem));
            return;
        }
    }
    if (const std::optional<Message> missing = paperPrinterMissing(sale.kind, hasPaperPrinter())) {
        ask(*missing);
        return;
    }
    if (refuse(checkCheckout(sale)))
        return;
    if (ask(checkoutQuestion()) != Answer::Yes)
        return;
    // As for the paper invoice, a proof that did not print leaves the sale and its number: the reprint
    // prints it.
    const CheckoutRun run =
        runCheckout(*m_connection, sale, shared().storeInfo, shared().saleRow, OrderDeposit,
                    SaleOutputs::configured([this](const QString &number) { printProof(number, true); }));
    const CheckoutResult &result = run.sale;
    switch (result.outcome) {
    case CheckoutOutcome::NoLines: return;
    case CheckoutOutcome::NoSuchOrder: ask(noSuchOrderMessage()); return;
    case CheckoutOutcome::NumberUsed: ask(numberUsedMessage(sale.kind)); return;
    case CheckoutOutcome::LineRefused:
    case CheckoutOutcome::NoNumberLeft:
    case CheckoutOutcome::NumberIssuedBefore: ask(*result.refusal); return;
    case CheckoutOutcome::Stored: break;
    }
    // The sale stands whatever its message or its printout did.
    if (!run.messageProblems.isEmpty())
        ask(einvoice::messageProblemBox(einvoice::MigKind::F0401, result.einvoiceNumber, run.messageProblems));
    OrderDeposit = run.orderDeposit;
    FormsPrinted = run.formsPrinted;
    refreshGrid();
    if (run.printFailure) {
        electronic ? proofNotPrinted(*run.printFailure) : printoutFailed(*run.printFailure);
        return;
    }
    afterSaleReset();
    // Where the cashier looks, with no box to close: until the next line is keyed.
    showCheckoutResult(
        checkoutResultText(electronic ? result.einvoiceNumber : sale.invoiceNumber(), result.amount, amountReceived()));
}

QString SalesScreen::amountReceived() const
{
    // The calculator beside the screen first, else one opened from the menu.
    for (CalculatorWindow *calculator : {static_cast<CalculatorWindow *>(windows::openWindow<StartupCalculator>()),
                                         static_cast<CalculatorWindow *>(windows::openWindow<MenuCalculator>())})
        if (calculator && !calculator->amountReceived().isEmpty())
            return calculator->amountReceived();
    return QString();
}

void SalesScreen::showCheckoutResult(const QString &text)
{
    m_ui->CheckoutResult->setText(text);
    m_ui->CheckoutResult->setAccessibleName(text);
}

void SalesScreen::printProof(const QString &number, bool atCheckout)
{
    print::printEinvoice(*m_connection, number, atCheckout, DetailsBox->isChecked(), DeviceMap::load().receipt());
}

bool SalesScreen::proofNotPrinted(const NaloError &error)
{
    // One box: the cause names the receipt printer and what to do; the reprint prints the proof.
    totals()->startTimer();
    ask(proofNotPrintedMessage(error.detail()));
    return false;
}

bool SalesScreen::hasPaperPrinter() const
{
    try {
        return DeviceMap::load().hasLpt1();
    } catch (const NaloError &) {
        return true; // a broken nalosale.ini is reported by the printout itself
    }
}

bool SalesScreen::printInvoice()
{
    FormsPrinted = 0;
    try {
        FormsPrinted = counter::printInvoice(*m_connection, printInput(screen(), shared().storeInfo, OrderDeposit),
                                             DeviceMap::load().lpt1());
    } catch (const NaloError &error) {
        return printoutFailed(error);
    }
    return true;
}

bool SalesScreen::printoutFailed(const NaloError &error)
{
    // The sale is stored and the number stays: tell the cashier why the invoice did not print and
    // how it still gets printed. The day's totals count the sale all the same, at once.
    refreshTotals();
    totals()->startTimer();
    reportFailure(error);
    ask(notPrintedMessage(error.detail()));
    return false;
}

void SalesScreen::afterSaleReset()
{
    Text1[TaxNumber]->clear();
    CarrierField->clear();
    DonationField->clear();
    DetailsBox->setChecked(false);
    if (EinvoiceKind->isChecked() && showNextEinvoiceNumber() && !m_warnedFewLeft) {
        if (const std::optional<Message> few = fewNumbersLeftMessage(*m_connection, today::date())) {
            m_warnedFewLeft = true;
            ask(*few);
        }
    }
    if (Check1[DepositBox]->isChecked() || Check1[SettlementBox]->isChecked())
        Text1[OrderNumber]->clear();
    if (Option1[CardOption]->isChecked())
        Text1[CardNumber]->clear();
    setPriceColour(look::kYellow);
    Text1[Price]->clear();
    Text2->clear();

    if (Option1[CashRegisterOption]->isChecked()) {
        const SerialAdvance next = advanceSerial(Text1[InvoiceSerial]->text(), FormsPrinted);
        FormsPrinted = 0;
        if (next.exhausted) {
            Text1[InvoicePrefix]->clear();
            Text1[InvoiceSerial]->clear();
            ask(invoiceRollUsedUpMessage());
        } else {
            Text1[InvoiceSerial]->setText(next.serial);
        }
    }
    // The day's figures count the sale as soon as it is stored.
    refreshTotals();
    totals()->startTimer();
    focusField(Check1[DepositBox]->isChecked() ? Price : PartNumber);

    if (Option1[TwoPartOption]->isChecked()) {
        Text1[InvoiceSerial]->clear();
        Text1[InvoicePrefix]->clear();
        focusField(InvoicePrefix);
        Option1[CashRegisterOption]->setChecked(true);
        Text1[InvoicePrefix]->setText(SavedInvoiceNo.left(2));
        Text1[InvoiceSerial]->setText(SavedInvoiceNo.length() > 2 ? SavedInvoiceNo.right(8) : QString());
    }
}

void SalesScreen::reprint()
{
    pickUpStoreChanges();
    if (EinvoiceKind->isChecked()) {
        reprintEinvoice();
        return;
    }
    const CounterScreen current = screen();
    if (refuse(checkReprint(current)))
        return;
    if (ask(reprintWarningQuestion()) != Answer::Yes)
        return;
    QString entry;
    for (;;) {
        entry = m_dialogs.input(kReprintNumberPrompt, kReprintNumberTitle, m_lastReprintEntry).toUpper();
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
    if (current.mode == OrderMode::None && reprintCopyEmpty(*m_connection)) {
        ask(nothingToPrintMessage());
        return;
    }
    if (const std::optional<Message> refusal = renumberInvoice(*m_connection, entry, current.invoiceNumber())) {
        ask(*refusal);
        return;
    }
    if (!printInvoice())
        return;
    afterSaleReset();
}

// The last e-invoice's proof again: the original while none has printed, then copies marked 補印; an
// invoice on a carrier or donated has none (its item list prints when asked for). No number changes.
void SalesScreen::reprintEinvoice()
{
    const std::optional<QString> last = einvoice::lastIssuedNumber(*m_connection);
    const std::optional<einvoice::IssuedInvoice> invoice =
        last ? einvoice::readIssuedInvoice(*m_connection, *last) : std::nullopt;
    if (!invoice) {
        ask(noEinvoiceToCopyMessage());
        return;
    }
    const einvoice::ProofPrint what = einvoice::proofToPrint(*m_connection, *invoice);
    if (const std::optional<Message> question = einvoiceReprintQuestion(what, invoice->number)) {
        if (ask(*question) != Answer::Yes)
            return;
    } else {
        ask(noProofToCopyMessage(invoice->number, invoice->donated(), DetailsBox->isChecked()));
    }
    try {
        printProof(invoice->number, false);
    } catch (const NaloError &error) {
        proofNotPrinted(error);
        return;
    }
    DetailsBox->setChecked(false);
}

// ---- e-invoice -------------------------------------------------------------------------------------

void SalesScreen::setUpEinvoice()
{
    // Offered once the stall has numbers; the key is checked at each checkout.
    bool offered = false;
    // An error while asking leaves offered false: the e-invoice controls stay hidden and the
    // counter opens with the paper invoices.
    try {
        offered = einvoice::anyRange(*m_connection);
    } catch (const NaloError &) {
    }
    EinvoiceKind->setVisible(offered);
    for (QWidget *w : buyerWidgets())
        w->setVisible(offered);
    setBuyerFieldsEnabled(false);
}

QList<QWidget *> SalesScreen::buyerWidgets() const
{
    return {CarrierField, DonationField, DetailsBox,
            m_ui->centralwidget->findChild<QLabel *>(QStringLiteral("LabelCarrier")),
            m_ui->centralwidget->findChild<QLabel *>(QStringLiteral("LabelDonation"))};
}

void SalesScreen::setBuyerFieldsEnabled(bool enabled)
{
    // screen() reads these fields for each kind of invoice, so emptying them keeps a carrier or
    // donation code out of a paper invoice.
    if (!enabled) {
        CarrierField->clear();
        DonationField->clear();
        DetailsBox->setChecked(false);
    }
    for (QWidget *w : buyerWidgets())
        w->setEnabled(enabled);
    // Numbers are taken by the program while the e-invoice is chosen.
    Command2->setEnabled(!enabled);
}

// Only looks at the next number without taking it. The number that counts is the one storeSale()
// returns in einvoiceNumber, and checkout() prints and reports that one.
bool SalesScreen::showNextEinvoiceNumber()
{
    const std::optional<QString> next = einvoice::peekNumber(*m_connection, einvoice::periodOf(today::date()));
    // Without a next number both fields are emptied, so no used number stays in view, and the
    // message follows.
    Text1[InvoicePrefix]->setText(next ? next->left(2) : QString());
    Text1[InvoiceSerial]->setText(next ? next->mid(2) : QString());
    if (!next)
        ask(einvoiceNotReadyMessage(einvoice::noNumberLeftText(einvoice::periodOf(today::date())).trimmed()));
    return next.has_value();
}

// ---- exit ------------------------------------------------------------------------------------------

bool SalesScreen::exitProgram()
{
    if (ask(exitQuestion()) != Answer::Yes)
        return false;
    // Has to be set before close(), because closeEvent() ignores each request until then.
    m_exiting = true;
    // The timers stop first, so that no tick reads the database while the windows are closing.
    Timer1.stop();
    Timer2.stop();
    Timer4.stop();
    // Every window of the program, the most recently opened first, then this one.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (*it != this && (*it)->isVisible())
            (*it)->close();
    close();
    QCoreApplication::quit();
    return true;
}

// An ignored event keeps the window open, so Alt+F4 or a request from the window manager has no
// effect before exitProgram() has been confirmed.
void SalesScreen::closeEvent(QCloseEvent *event)
{
    // No control box: the program ends only through "離開" or "結  束".
    if (m_exiting)
        event->accept();
    else
        event->ignore();
}
