#pragma once

#include <QColor>

class QMainWindow;
class QWidget;

namespace Ui {
class SalesScreen;
}

// The colours and look of the sales screen.
namespace nalo::ui::look {

inline const QColor kYellow(255, 255, 192); // the fields a sale needs
inline const QColor kRed(255, 0, 0);        // price below cost
inline const QColor kGreen(0, 255, 0);      // price above double the cost

// The background of a text field.
void setBase(QWidget *widget, const QColor &colour);

// The grey window with readable disabled captions, the blue banner, the faint cost hint, the name box
// and the yellow fields of a sale.
void styleSalesScreen(Ui::SalesScreen &ui, QMainWindow *window);

} // namespace nalo::ui::look
