#include "startup/Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("NaloSale"));
    nalo::setUpChineseInterface(app);
    // An optional store folder (the desktop entry gives ~/NaloSale); Qt has taken its own options out.
    return nalo::runSalesCounter(app, QApplication::arguments().mid(1));
}
