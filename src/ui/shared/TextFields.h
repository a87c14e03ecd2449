#pragma once

class QEvent;
class QLineEdit;
class QWidget;

// What every text field of the program does with Enter and with the focus.
namespace nalo::ui {

// Enter moves the focus from a field, a choice or a box to the next control in tab order, as Tab does,
// and is not typed.
void moveOnWithEnter(QWidget *control);

// Getting the focus selects the whole text (also after the click that gave it), so typing replaces it.
void selectAllOnFocus(QLineEdit *field);

// Whether event is the focus leaving a field, when its check on leaving runs; another window coming to
// the front, or a popup opening, is not leaving it.
bool leavesField(const QEvent *event);

} // namespace nalo::ui
