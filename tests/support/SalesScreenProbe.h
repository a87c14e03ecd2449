/*
 * Gives tests direct access to the screen's controls and state by holding references to them.
 * Nothing is copied: a value set through the probe is set in the screen, and a read sees the
 * screen's present state. inside() makes a probe on the spot; one that is kept must not be used
 * after its screen is destroyed.
 */
#pragma once

#include "counter/SalesScreen.h"

#include <QTableView>

// The sales screen keeps its controls and its screen state to itself. A test reaches them, under the
// form's names, through the probe: test::inside(w).Text1[counter::Price].
struct SalesScreenProbe {
    explicit SalesScreenProbe(SalesScreen &w)
        : Text1(w.Text1), Command1(w.Command1), Option1(w.Option1), Check1(w.Check1), Label4(w.Label4), Text2(w.Text2),
          Label5(w.Label5), Label6(w.Label6), Command2(w.Command2), Command3(w.Command3), Command4(w.Command4),
          DataGrid1(w.DataGrid1), EinvoiceKind(w.EinvoiceKind), CarrierField(w.CarrierField),
          DonationField(w.DonationField), DetailsBox(w.DetailsBox), Timer1(w.Timer1), Timer2(w.Timer2),
          Timer4(w.Timer4), ItemCost(w.ItemCost), SavedInvoiceNo(w.SavedInvoiceNo), FormsPrinted(w.FormsPrinted),
          OrderDeposit(w.OrderDeposit)
    {
    }

    // decltype takes the member's exact type from the screen, so its declaration there can change
    // without this one being touched.
    decltype(SalesScreen::Text1) &Text1;
    decltype(SalesScreen::Command1) &Command1;
    decltype(SalesScreen::Option1) &Option1;
    decltype(SalesScreen::Check1) &Check1;
    decltype(SalesScreen::Label4) &Label4;
    // A reference to the pointer itself, so the probe follows if the screen puts another widget
    // there.
    QLineEdit *&Text2;
    QLabel *&Label5;
    QLabel *&Label6;
    QPushButton *&Command2;
    QPushButton *&Command3;
    QPushButton *&Command4;
    QTableView *&DataGrid1;
    QRadioButton *&EinvoiceKind;
    QLineEdit *&CarrierField;
    QLineEdit *&DonationField;
    QCheckBox *&DetailsBox;
    QTimer &Timer1;
    QTimer &Timer2;
    QTimer &Timer4;
    std::optional<double> &ItemCost;
    QString &SavedInvoiceNo;
    int &FormsPrinted;
    qint32 &OrderDeposit;
};

namespace nalo::test {

inline SalesScreenProbe inside(SalesScreen &w)
{
    return SalesScreenProbe(w);
}

} // namespace nalo::test
