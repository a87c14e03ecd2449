/*
 * Builds a new calculator on each call, places it before showing it, then gives the focus back to
 * the sales screen.
 */
#include "utilities/StartupCalculator.h"

#include "counter/SalesScreen.h"
#include "utilities/recycle.xpm"

#include <QIcon>
#include <QPixmap>

StartupCalculator::StartupCalculator(SalesScreen &main)
    : CalculatorWindow(
        main, [&main] { return main.amountDue(); }, 960,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("計算機"));
    setWindowIcon(QIcon(QPixmap(recycle)));
    // Keeps show() from taking the focus, so typing stays in the sales screen; showBeside also
    // activates that screen afterwards.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

StartupCalculator *StartupCalculator::showBeside(SalesScreen &main)
{
    auto *window = new StartupCalculator(main);
    window->placeBesideMain();
    window->show();
    main.activateWindow();
    return window;
}
