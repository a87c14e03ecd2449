/*
 * Shows a fixed-size calculator beside the quotation window; showFor brings an open one to the
 * front before it would make another.
 */
#include "calculator.h"

#include "OwnedWindow.h"
#include "quotation.h"

calculator::calculator(quotation &main)
    : CalculatorWindow(main, 1320, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("calculator"));
    // Freezes the size the base constructor left, so it must run after it.
    setFixedSize(size());
}

calculator *calculator::showFor(quotation &main)
{
    if (calculator *open = nalo::windows::openWindow<calculator>()) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto *window = new calculator(main);
    window->placeBesideMain();
    window->show();
    window->activateWindow();
    return window;
}
