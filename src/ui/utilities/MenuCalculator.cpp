/*
 * Opens the change calculator from the menu, reusing a visible one so that its typed amount stays;
 * otherwise a new window is placed before it is shown.
 */
#include "utilities/MenuCalculator.h"

#include "counter/SalesScreen.h"
#include "utilities/OwnedWindow.h"

MenuCalculator::MenuCalculator(SalesScreen &main)
    : CalculatorWindow(
        main, [&main] { return main.amountDue(); }, 1320,
        Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("calculator"));
    // Fixes the window at the size the base constructor left it, so the user cannot resize it.
    setFixedSize(size());
}

MenuCalculator *MenuCalculator::showFor(SalesScreen &main)
{
    if (MenuCalculator *open = nalo::windows::openWindow<MenuCalculator>()) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto *window = new MenuCalculator(main);
    window->placeBesideMain();
    window->show();
    window->activateWindow();
    return window;
}
