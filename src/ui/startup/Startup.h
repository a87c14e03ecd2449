#pragma once

#include <QStringList>

class QApplication;

namespace nalo {

// Chinese standard buttons and a Traditional Chinese font for the whole program.
void setUpChineseInterface(QApplication &app);

// Start the sales counter in the working folder, or in the store folder that arguments name: check the
// store, open the main window and show it. Returns the exit code of the program.
int runSalesCounter(QApplication &app, const QStringList &arguments = {});

} // namespace nalo
