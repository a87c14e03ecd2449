/*
 * Edits the store's profile in nine text fields and writes it back over the connection the window
 * keeps. open makes the window, or shows again one kept under the same owner, and runs it modally.
 * confirm saves all the fields and ends the dialog; setStallCode saves the stall code alone and
 * leaves it open. Both change the shared store record only after the save has succeeded, so a
 * refusal or an error leaves that record as it was.
 */
#include "setup/StoreProfileWindow.h"

#include "ui_StoreProfileWindow.h"

#include "shared/NaloError.h"
#include "shared/SharedRecords.h"
#include "shared/TextFields.h"
#include "shared/WindowParts.h"

using namespace nalo;
using namespace nalo::setup;

// A NaloError from the connection or from loadProfile leaves the constructor, and open reports it;
// no half-filled window stays under the owner.
StoreProfileWindow::StoreProfileWindow(Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::StoreProfileWindow>()), m_dialogs(dialogs),
      m_connection(std::make_unique<Connection>())
{
    m_ui->setupUi(this);
    Ui::StoreProfileWindow &ui = *m_ui;
    // The position is the field's number: profile[3] goes to Text1_3, named by Label1_3, and
    // problem.field picks the box to correct.
    Text1 = {ui.Text1_0, ui.Text1_1, ui.Text1_2, ui.Text1_3, ui.Text1_4,
             ui.Text1_5, ui.Text1_6, ui.Text1_7, ui.Text1_8};
    const std::array<QLabel *, kProfileFieldCount> labels = {ui.Label1_0, ui.Label1_1, ui.Label1_2,
                                                             ui.Label1_3, ui.Label1_4, ui.Label1_5,
                                                             ui.Label1_6, ui.Label1_7, ui.Label1_8};
    Command1 = ui.Command1;
    Command2 = ui.Command2;

    ui::setHeading(ui.Label2);
    QPalette headingColour = ui.Label2->palette();
    headingColour.setColor(QPalette::WindowText, QColor(0, 0, 128));
    ui.Label2->setPalette(headingColour);

    const ProfileTexts profile = loadProfile(*m_connection);
    for (int field = 0; field < kProfileFieldCount; ++field) {
        Text1[field]->setText(profile[field]);
        ui::moveOnWithEnter(Text1[field]);
        ui::selectAllOnFocus(Text1[field]);
        ui::nameByLabel(Text1[field], labels[field]);
    }
    for (QPushButton *button : {Command1, Command2})
        button->setAutoDefault(true);
    ui::nameByCaption(this);
    connect(Command1, &QPushButton::clicked, this, &StoreProfileWindow::confirm);
    connect(Command2, &QPushButton::clicked, this, &StoreProfileWindow::setStallCode);
    Text1[ShopName]->setFocus(Qt::OtherFocusReason);
}

StoreProfileWindow::~StoreProfileWindow() = default;

void StoreProfileWindow::open(QWidget *owner, Dialogs &dialogs)
{
    // A window found here keeps its texts and connection, as the constructor does not run again.
    StoreProfileWindow *window = owner->findChild<StoreProfileWindow *>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) {
        try {
            window = new StoreProfileWindow(dialogs, owner);
        } catch (const NaloError &error) {
            dialogs.message(generalErrorReport(error));
            return;
        }
    }
    // Kept only when "確 定" hid it.
    if (window->exec() != QDialog::Accepted)
        delete window;
}

ProfileTexts StoreProfileWindow::texts() const
{
    ProfileTexts texts;
    for (int field = 0; field < kProfileFieldCount; ++field)
        texts[field] = Text1[field]->text();
    return texts;
}

// The focus is set after the message box has closed, since the box takes it while open.
void StoreProfileWindow::refuse(const ProfileProblem &problem)
{
    m_dialogs.message(problem.message);
    activateWindow();
    Text1[problem.field]->setFocus(Qt::OtherFocusReason);
}

void StoreProfileWindow::confirm()
{
    try {
        const ProfileSave save = saveProfile(*m_connection, texts(), AmountText::Typed);
        if (save.problem) {
            refuse(*save.problem);
            return;
        }
        // The rest of the run uses the new values at once: invoice heading, totals, returns, exports.
        shared().storeInfo = save.saved;
        // Accepted is the one result for which open does not delete the window.
        accept();
    } catch (const NaloError &error) {
        m_dialogs.message(generalErrorReport(error));
    }
}

void StoreProfileWindow::setStallCode()
{
    const QString stall = Text1[StallCode]->text();
    try {
        // Qualified because the plain name would find this method, not the free function.
        if (const std::optional<ProfileProblem> problem = nalo::setup::setStallCode(*m_connection, stall)) {
            refuse(*problem);
            return;
        }
        shared().storeInfo.攤位代號 = stall;
        m_dialogs.message(stallCodeSetMessage());
    } catch (const NaloError &error) {
        m_dialogs.message(generalErrorReport(error));
    }
}
