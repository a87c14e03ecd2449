#pragma once

#include "utilities/CalculatorWindow.h"

class SalesScreen;

// The change calculator "計算機" that stands beside the sales screen from start-up: an ordinary
// window with minimize and maximize buttons and the recycling icon.
class StartupCalculator : public CalculatorWindow {
    Q_OBJECT
public:
    explicit StartupCalculator(SalesScreen &main);

    // Start-up: shown beside the shown sales screen, which stays the active window.
    static StartupCalculator *showBeside(SalesScreen &main);
};
