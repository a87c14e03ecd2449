#pragma once

#include "utilities/CalculatorWindow.h"

class SalesScreen;

// The change calculator of the menu item "計算機": a small tool window without minimize and maximize
// buttons, 360 twips lower than the one shown at start-up.
class MenuCalculator : public CalculatorWindow {
    Q_OBJECT
public:
    explicit MenuCalculator(SalesScreen &main);

    // The menu item: the open calculator comes to the front, else a new one opens with empty fields.
    static MenuCalculator *showFor(SalesScreen &main);
};
