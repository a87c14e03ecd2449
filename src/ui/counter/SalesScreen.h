#pragma once

#include "counter/Checkout.h"
#include "counter/CounterTypes.h"
#include "counter/SaleGrid.h"
#include "counter/TotalsPanel.h"
#include "data/Connection.h"
#include "data/RowidTableModel.h"
#include "data/StoreWatch.h"
#include "shared/Dialogs.h"
#include "shared/NaloError.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace Ui {
class SalesScreen;
}

// The sales counter: the program's main window. It gathers what is on the screen, hands it to the
// counter rules of nalo_core, shows their answers and switches the controls. The lines of the sale
// (SaleGrid) and the day's totals (TotalsPanel) are widgets of their own that it places.
class SalesScreen : public QMainWindow {
    Q_OBJECT

public:
    // Keeps the connection for its life (the one the start-up check opened, or a new one to nalo.mdb)
    // for its grid, its totals and every operation it starts, and loads the store profile; throws
    // nalo::NaloError when the store cannot be opened.
    explicit SalesScreen(nalo::Dialogs &dialogs, std::unique_ptr<nalo::Connection> connection = nullptr,
                         QWidget *parent = nullptr);
    ~SalesScreen() override;

    // The indexes of Command1, Option1 and Check1 (Text1's are nalo::counter::Field).
    enum CommandButton {
        PrintButton = 0, // 列印發票, or 確  定
        ExitButton = 1,
        ClearAllButton = 2,
        RemoveLineButton = 3,
        ReprintButton = 4,
        AddLineButton = 5,
    };
    enum OptionButton {
        CashRegisterOption = 0,
        TwoPartOption = 1,
        CardOption = 2,
        CashOption = 3,
        ThreePartOption = 4,
        EinvoiceOption = 5, // EinvoiceKind, made beside the form's five
    };
    enum CheckBox { DepositBox = 0, SettlementBox = 1 };

    Ui::SalesScreen *form() const { return m_ui.get(); }
    SaleGrid *lines() const;
    TotalsPanel *totals() const;
    nalo::RowidTableModel *Adodc1() const { return lines()->Adodc1(); }
    nalo::Connection &connection() const { return *m_connection; }

    // The values the counter rules read off the screen.
    nalo::counter::CounterScreen screen() const;
    // What the change calculators copy into their "售價" each second, or nothing while they keep theirs.
    std::optional<QString> amountDue() const;

    // Re-read the grid and the running total now (what Timer2 and Timer1 do).
    void refreshGrid();
    void refreshTotal();
    // Recompute the day's totals panel now (the tick of Timer4).
    void refreshTotals();

    // The exit question; true when the program is ending.
    bool exitProgram();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setUpControls();
    void setUpMenus();
    void setUpKeys();
    void setUpAccessibility();
    void setUpEinvoice();
    // The next e-invoice number in the number fields while the kind is chosen; true when there is one.
    bool showNextEinvoiceNumber();
    void setBuyerFieldsEnabled(bool enabled);
    QList<QWidget *> buyerWidgets() const; // the buyer's fields and their labels
    // Print the proof of an e-invoice as print::printEinvoice decides (at the checkout, or again from the
    // reprint); throws NaloError when the printout fails.
    void printProof(const QString &number, bool atCheckout);
    // Reload the store profile when another program (naloctl profile) changed the store since the last
    // look, so the next sale carries it without a restart.
    void pickUpStoreChanges();
    // Whether nalosale.ini gives a paper invoice printer (LPT1).
    bool hasPaperPrinter() const;
    // Tells that a proof did not print (one box); always false.
    bool proofNotPrinted(const nalo::NaloError &error);
    void reprintEinvoice();

    // The one handler of the six Command1 buttons: 3021 ends the action silently, any other failure
    // shows the general report.
    void onCommand1(CommandButton button);
    void runAction(const std::function<void()> &action);
    void reportFailure(const nalo::NaloError &error);

    // Entry row.
    void onTextFocusOut(int index);
    void lookUpPart();
    void addLine();
    void clearSale();

    // Payment, invoice kind and order modes.
    void onOption(OptionButton option);
    void onCheck(CheckBox box, bool ticked);
    void setLineEntryEnabled(bool enabled);
    void setOrderNumberEnabled(bool enabled);

    // Invoice number, checkout, reprint.
    void setInvoiceNumber();
    void checkout();
    void reprint();
    // Print the invoice; false when the printout failed (reported, and the sale is still stored).
    bool printInvoice();
    // Reports a printout that failed after its sale was stored; always false.
    bool printoutFailed(const nalo::NaloError &error);
    void afterSaleReset();
    // The 收款 typed into a calculator, or an empty text.
    QString amountReceived() const;
    // The line under the grid that tells the last checkout (empty: none since the last line keyed).
    void showCheckoutResult(const QString &text);
    // Show a refusal of checkout or reprint and move the focus; true when there was one.
    bool refuse(const std::optional<nalo::counter::Refusal> &refusal);

    void onListEditChanged(bool on);
    void setPriceColour(const QColor &colour);
    void focusField(int field);

    nalo::Answer ask(const nalo::Message &message);

    // Tests reach the controls and the screen state through one door (tests/support/SalesScreenProbe.h).
    friend struct SalesScreenProbe;

    // First: the controls below are bound to the form's widgets.
    std::unique_ptr<Ui::SalesScreen> m_ui;

    // The controls keep the form's names, which the tests and a screen reader see:
    //   Text1     the entry fields by nalo::counter::Field: 0 invoice serial, 1 order number, 2 buyer's tax
    //             number, 3 card number, 4 part number, 5 quantity, 6 price (the deposit in deposit mode),
    //             7 invoice letters
    //   Command1  0 "列印發票" ("確  定" while a hand-written invoice waits), 1 "結  束",
    //             2 "清除所有表單資料", 3 "移除 一筆", 4 "重印上一筆", 5 "增加 一筆"
    //   Option1   0 收銀機發票, 1 手二, 4 手三 (the invoice kind); 2 信用卡, 3 現金 (the payment)
    //   Check1    0 訂金 (deposit), 1 沖應收 (settlement)
    //   Label4    the totals panel's nine figures (TotalsPanel)
    //   Text2 "總金額", the running total; Label5 the product's name; Label6 its cost; Command2
    //   "發票號碼設定"; Command3 the grid's list edit; Command4 the totals' "更新"; DataGrid1 the sale's lines.
    std::array<QLineEdit *, 8> Text1{};
    std::array<QPushButton *, 6> Command1{};
    std::array<QRadioButton *, 5> Option1{};
    std::array<QCheckBox *, 2> Check1{};
    std::array<QLabel *, 9> Label4{};
    QLineEdit *Text2 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;
    QTableView *DataGrid1 = nullptr;
    // The e-invoice: its kind beside the others (offered once the stall has number ranges), the buyer's
    // carrier and donation code, and the item list asked for.
    QRadioButton *EinvoiceKind = nullptr;
    QLineEdit *CarrierField = nullptr;
    QLineEdit *DonationField = nullptr;
    QCheckBox *DetailsBox = nullptr;

    QTimer Timer1;  // running total
    QTimer &Timer2; // grid
    QTimer &Timer4; // day's totals, stops itself

    // Screen state shared by the counter's operations.
    std::optional<double> ItemCost; // cost of the part last looked up; empty at start
    QString SavedInvoiceNo;         // the cash-register number set aside for a hand-written invoice
    int FormsPrinted = 0;           // invoice forms the last printout used
    qint32 OrderDeposit = 0;        // deposit of the order settled last

    nalo::Dialogs &m_dialogs;
    std::unique_ptr<nalo::Connection> m_connection;
    std::unique_ptr<nalo::StoreWatch> m_storeWatch; // what naloctl changed reaches the next sale
    // The sale's lines that the grid shows: after the connection, so they go before it.
    std::unique_ptr<nalo::RowidTableModel> m_saleLines;
    QString m_lastReprintEntry;
    bool m_checking = false; // a field check is showing its message
    nalo::counter::InvoiceKind m_shownKind = nalo::counter::InvoiceKind::CashRegister; // whose number is shown
    bool m_warnedFewLeft = false; // the few-numbers-left box was shown in this run
    bool m_exiting = false;
};
