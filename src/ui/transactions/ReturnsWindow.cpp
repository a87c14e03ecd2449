/*
 * Runs the dialog that takes back an invoice. Leaving the number field lists the invoice's lines;
 * confirming asks first, stores the return, tells the cashier about problems, prints an allowance
 * slip where the result calls for one and lists the invoice again. The listing model and the
 * return work through the window's one connection. A NaloError in these steps ends in a message or
 * quietly in report(), and the window stays open; one thrown by the constructor passes out to
 * openModal.
 */
#include "transactions/ReturnsWindow.h"

#include "ui_ReturnsWindow.h"

#include "AllowanceSlipPrint.h"
#include "einvoice/MigStall.h"
#include "shared/NaloError.h"
#include "shared/SharedRecords.h"
#include "shared/TextFields.h"
#include "shared/WindowParts.h"
#include "transactions/EinvoiceReturn.h"
#include "transactions/ModalWindow.h"
#include "transactions/ReturnReport.h"

#include <QHeaderView>
#include <QTableView>

using namespace nalo;
using namespace nalo::transactions;

ReturnsWindow::ReturnsWindow(Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ReturnsWindow>()), m_dialogs(dialogs),
      m_connection(std::make_unique<Connection>())
{
    // Creates the widgets, so it has to run before the pointers below are copied from the form.
    m_ui->setupUi(this);
    Ui::ReturnsWindow &ui = *m_ui;
    Text1 = ui.Text1;
    Text2 = ui.Text2;
    DataGrid1 = ui.DataGrid1;
    Command1 = {ui.Command1_0, ui.Command1_1};

    ui::setHeading(ui.Label1);

    // The null parent leaves m_listing as the sole owner. The connection already exists here, made
    // in the initializer list.
    m_listing = std::make_unique<ReturnListing>(nullptr, m_connection->database());
    ui::showReadOnly(DataGrid1, m_listing.get());

    for (QLineEdit *field : {Text1, Text2}) {
        ui::moveOnWithEnter(field);
        ui::selectAllOnFocus(field);
    }
    Text1->installEventFilter(this);
    // Enter in a field moves on; only a focused button is pressed by it.
    for (QPushButton *button : Command1) {
        button->setAutoDefault(true);
        button->setDefault(false);
    }
    connect(Command1[ConfirmButton], &QPushButton::clicked, this, &ReturnsWindow::confirm);
    connect(Command1[LeaveButton], &QPushButton::clicked, this, &QDialog::reject);

    ui::nameByLabel(Text1, ui.Label2);
    ui::nameByLabel(Text2, ui.Label3);
    DataGrid1->setAccessibleName(QStringLiteral("退貨發票明細"));
    ui::nameByCaption(this);

    // At load the field is empty, so the listing starts empty.
    m_listing->listAll(Text1->text());
    // Needs the model attached to the grid above, since it hides and sizes the grid's columns.
    showListing();
    Text1->setFocus(Qt::OtherFocusReason);
}

ReturnsWindow::~ReturnsWindow() = default;

void ReturnsWindow::open(QWidget *owner, Dialogs &dialogs)
{
    windows::openModal<ReturnsWindow>(owner, dialogs);
}

bool ReturnsWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on after the lookup, so the field still handles its own loss of focus.
    if (watched == Text1 && ui::leavesField(event))
        lookUp();
    return QDialog::eventFilter(watched, event);
}

void ReturnsWindow::showListing()
{
    // Hidden in the view only: the model keeps the row ids, which confirm() asks it for.
    DataGrid1->setColumnHidden(m_listing->rowidColumn(), true);
    ui::fitColumns(DataGrid1);
    // An empty listing has no row 0 to select, so the grid is then left without a current row.
    if (m_listing->rowCount() > 0)
        DataGrid1->setCurrentIndex(m_listing->index(0, 0));
}

void ReturnsWindow::report(const NaloError &error)
{
    if (error.number() != err::NoCurrentRow)
        m_dialogs.message(generalErrorReport(error));
}

void ReturnsWindow::lookUp()
{
    // An emptied field leaves the previous listing in the grid.
    if (Text1->text().isEmpty())
        return;
    // The field is rewritten before the query, so the cashier sees the text that is looked up:
    // "ab12345678" becomes "AB12345678".
    Text1->setText(Text1->text().toUpper());
    try {
        m_listing->listForReturn(Text1->text());
        showListing();
    } catch (const NaloError &error) {
        report(error);
    }
}

// Catches its own errors: one that reached confirm() would skip the closing message about a return
// that is already stored.
bool ReturnsWindow::printSlip(const DeviceMap &map, const QString &allowance)
{
    try {
        print::printAllowanceSlip(*m_connection, shared().storeInfo, allowance, map.receipt());
        return true;
    } catch (const NaloError &error) {
        // The return is stored; the slip can be printed again with naloctl einvoice slip.
        m_dialogs.message(einvoice::slipProblemBox(allowance, error.detail()));
        return false;
    }
}

void ReturnsWindow::confirm()
{
    // Read once, outside the try block, so that the return, the closing message and the listing at
    // the end use the same number.
    const QString invoice = Text1->text().toUpper();
    try {
        if (m_dialogs.message(returnQuestion()) == Answer::Yes) {
            // Without a current row, as in an empty grid, the row passed on is 0.
            const QModelIndex current = DataGrid1->currentIndex();
            // Loaded before anything is taken back: if this throws, the return has not begun.
            const DeviceMap map = DeviceMap::load();
            const transactions::MessageReturn result = transactions::takeBackWithMessage(
                *m_connection, invoice, m_listing->rowidsFrom(current.isValid() ? current.row() : 0),
                shared().storeInfo, shared().saleRow, einvoice::StallMessages::of(map));
            // Does not end the method; the checks below and the new listing still follow.
            if (result.taken.outcome == ReturnOutcome::NothingToTakeBack)
                m_dialogs.message(nothingToTakeBackMessage());
            // Relies on kind being set whenever problems are listed.
            if (!result.problems.isEmpty())
                m_dialogs.message(einvoice::messageProblemBox(*result.kind, result.number, result.problems));
            // The slip is tried for G0401 alone. With another kind, or none, the && stops early
            // and slipPrinted is false without a print attempt.
            const bool slipPrinted = result.kind == einvoice::MigKind::G0401 && printSlip(map, result.number);
            // The grid empties: the cashier is told what was done.
            if (const std::optional<Message> done = transactions::returnDoneMessage(invoice, result, slipPrinted))
                m_dialogs.message(*done);
        }
    } catch (const NaloError &error) {
        report(error);
    }
    // Also after No: the grid shows what is left of the invoice.
    try {
        // Has a try block of its own, so it runs even after a failed return, and its failure is
        // reported separately.
        m_listing->listAfterReturn(invoice);
        showListing();
    } catch (const NaloError &error) {
        report(error);
    }
}
