// The object names and titles the forms give their windows: a screen reader and a test from outside find
// the windows by them, so they keep the names of the original forms whatever the classes are called.

#include "ui_AboutBox.h"
#include "ui_BarcodeQueryWindow.h"
#include "ui_HeadOfficeWindow.h"
#include "ui_LabelWindow.h"
#include "ui_ReturnsWindow.h"
#include "ui_SalesScreen.h"
#include "ui_StoreProfileWindow.h"
#include "ui_VoidRegisterWindow.h"

#include <QDialog>
#include <QFrame>
#include <QMainWindow>
#include <QtTest>

#include <functional>
#include <memory>

using MakeWindow = std::function<std::unique_ptr<QWidget>()>;
Q_DECLARE_METATYPE(MakeWindow)

namespace {

// A bare widget of the form's top-level class with the form set up on it.
template <typename Form, typename Widget> MakeWindow made()
{
    return [] {
        auto widget = std::make_unique<Widget>();
        Form form;
        form.setupUi(widget.get());
        return std::unique_ptr<QWidget>(std::move(widget));
    };
}

} // namespace

class tst_FormNames : public QObject {
    Q_OBJECT

private slots:
    void namesAndTitles_data()
    {
        QTest::addColumn<MakeWindow>("make");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("title");
        QTest::newRow("sales screen") << made<Ui::SalesScreen, QMainWindow>() << "quotation"
                                      << "Nalo賣場POS";
        QTest::newRow("returns") << made<Ui::ReturnsWindow, QDialog>() << "fieldreturn"
                                 << "銷貨退回登記";
        QTest::newRow("void register") << made<Ui::VoidRegisterWindow, QDialog>() << "ScriptINV"
                                       << "報廢發票登錄";
        QTest::newRow("store profile") << made<Ui::StoreProfileWindow, QDialog>() << "stores"
                                       << "門市資料登錄及修正";
        QTest::newRow("labels") << made<Ui::LabelWindow, QDialog>() << "TAVREL"
                                << "Kervo條碼列印(Tavrel)";
        QTest::newRow("barcode query") << made<Ui::BarcodeQueryWindow, QDialog>() << "frmQuery"
                                       << "產品條碼查詢";
        QTest::newRow("head office") << made<Ui::HeadOfficeWindow, QDialog>() << "ExportFile"
                                     << "檔案匯出轉換表";
        QTest::newRow("about box") << made<Ui::AboutBox, QFrame>() << "FormAbout"
                                   << "";
    }

    void namesAndTitles()
    {
        QFETCH(MakeWindow, make);
        QFETCH(QString, objectName);
        QFETCH(QString, title);
        const std::unique_ptr<QWidget> window = make();
        QCOMPARE(window->objectName(), objectName);
        QCOMPARE(window->windowTitle(), title);
    }
};

QTEST_MAIN(tst_FormNames)
#include "tst_FormNames.moc"
