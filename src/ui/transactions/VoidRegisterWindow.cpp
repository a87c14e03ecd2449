#include "transactions/VoidRegisterWindow.h"

#include "ui_VoidRegisterWindow.h"

#include "shared/NaloError.h"
#include "shared/TextFields.h"
#include "shared/WindowParts.h"
#include "transactions/ModalWindow.h"
#include "transactions/VoidRegister.h"

#include <QSqlError>
#include <QTableView>

using namespace nalo;
using namespace nalo::transactions;

VoidRegisterWindow::VoidRegisterWindow(Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::VoidRegisterWindow>()), m_dialogs(dialogs),
      m_connection(std::make_unique<Connection>())
{
    m_ui->setupUi(this);
    Ui::VoidRegisterWindow &ui = *m_ui;
    Text1 = ui.Text1;
    DataGrid1 = ui.DataGrid1;
    Command1 = {ui.Command1_0, ui.Command1_1};

    ui::setHeading(ui.Label1);

    // The register is only ever added to: the grid shows it and edits nothing.
    m_register = std::make_unique<RowidTableModel>(nullptr, m_connection->database(), QStringLiteral("做廢發票"));
    ui::showReadOnly(DataGrid1, m_register.get());

    // Enter here presses the default button.
    ui::selectAllOnFocus(Text1);
    Text1->installEventFilter(this);
    Command1[ConfirmButton]->setDefault(true);
    Command1[LeaveButton]->setAutoDefault(false);
    connect(Command1[ConfirmButton], &QPushButton::clicked, this, &VoidRegisterWindow::registerNumber);
    connect(Text1, &QLineEdit::textEdited, this, [this] { m_warned = QString(); });
    connect(Command1[LeaveButton], &QPushButton::clicked, this, &QDialog::reject);

    ui::nameByLabel(Text1, ui.Label2);
    DataGrid1->setAccessibleName(QStringLiteral("作廢發票登錄表"));
    ui::nameByCaption(this);

    showRegister();
    Text1->setFocus(Qt::OtherFocusReason);
}

VoidRegisterWindow::~VoidRegisterWindow() = default;

void VoidRegisterWindow::open(QWidget *owner, Dialogs &dialogs)
{
    windows::openModal<VoidRegisterWindow>(owner, dialogs);
}

bool VoidRegisterWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1 && ui::leavesField(event))
        checkNumber();
    return QDialog::eventFilter(watched, event);
}

void VoidRegisterWindow::showRegister()
{
    if (!m_register->refresh())
        throw NaloError(err::Database, m_register->lastError().text());
    DataGrid1->setColumnHidden(m_register->rowidColumn(), true);
    DataGrid1->setColumnWidth(0, 150);
    DataGrid1->setColumnWidth(1, 120);
    // Moved past the last row, so the newest registration shows.
    if (m_register->rowCount() > 0) {
        DataGrid1->setCurrentIndex(m_register->index(m_register->rowCount() - 1, 0));
        DataGrid1->scrollToBottom();
    }
}

void VoidRegisterWindow::checkNumber()
{
    // A warning only: the focus goes where the cashier sent it.
    if (const std::optional<Message> warning = checkVoidNumber(Text1->text())) {
        m_warned = Text1->text();
        m_dialogs.message(*warning);
    } else
        Text1->setText(Text1->text().toUpper());
}

void VoidRegisterWindow::registerNumber()
{
    try {
        const VoidRegistration done = registerVoidInvoice(*m_connection, Text1->text());
        switch (done.outcome) {
        case VoidOutcome::Empty: return;
        case VoidOutcome::Refused: {
            // A click on "確 定" leaves the field first: the number was just refused there, once is enough.
            const bool toldAlready = !m_warned.isNull() && Text1->text() == m_warned;
            Text1->setText(done.number);
            if (!toldAlready)
                m_dialogs.message(*done.refusal);
            m_warned.clear();
            return;
        }
        case VoidOutcome::Registered:
            Text1->clear();
            showRegister();
            return;
        }
    } catch (const NaloError &error) {
        // The typed number stays, to be registered again once the cause is mended.
        m_dialogs.message(generalErrorReport(error));
    }
}
