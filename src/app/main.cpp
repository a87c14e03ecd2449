#include "Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("NaloSale"));
    nalo::setUpChineseInterface(app);
    return nalo::runSalesCounter(app);
}
