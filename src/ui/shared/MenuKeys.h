#pragma once

#include <QChar>
#include <QList>

class QAction;
class QMainWindow;
class QPushButton;

namespace nalo::ui {

// A letter that reaches a menu or an item by keyboard.
struct MenuKey {
    QAction *action;
    QChar letter;
};

// Keys for the menus of window that leave the captions as they read (a screen reader too): Alt+letter
// opens a menu of the bar or triggers an entry that stands on the bar, F10 opens the first menu, and in an
// open menu a letter chooses its item. The letters are kept out of the captions' text.
void giveMenuKeys(QMainWindow &window, const QList<MenuKey> &bar, const QList<MenuKey> &items);

// Press button as the mouse would, from wherever the focus is: the focus moves onto it first, so the
// field it leaves is checked as on leaving it; a field that refuses its text keeps the focus, and the
// button is not pressed.
void pressFromKeyboard(QPushButton *button);

} // namespace nalo::ui
