/*
 * Gives a main window keyboard access to its menus in two stages. Window-wide shortcuts open a
 * menu of the bar or trigger a plain entry, and an event filter on each such menu then matches
 * typed letters against that menu's own items. Letters are compared in upper case, so the caller's
 * MenuKey letters must be capitals.
 */
#include "shared/MenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace nalo::ui {

namespace {

// In an open menu: a letter of one of its items triggers it, once the menus have closed (a window it
// opens then gets the focus, not the menu).
class ItemLetters : public QObject {
public:
    ItemLetters(QMenu *menu, QList<MenuKey> keys) : QObject(menu), m_keys(std::move(keys))
    {
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl, Alt and keys that type no single character, such as arrows, are left to the menu's
        // own handling.
        if (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier) || key->text().size() != 1)
            return false;
        const QChar letter = key->text().at(0).toUpper();
        for (const MenuKey &item : std::as_const(m_keys)) {
            if (item.letter != letter)
                continue;
            if (item.action->isEnabled() && item.action->isVisible()) {
                // Closes nested popups from the innermost outwards; one that refuses to close ends
                // the loop, which would otherwise never finish.
                while (QWidget *popup = QApplication::activePopupWidget())
                    if (!popup->close())
                        break;
                if (auto *menuBar = qobject_cast<QMenuBar *>(static_cast<QMenu *>(watched)->parentWidget()))
                    menuBar->setActiveAction(nullptr);
                // Runs from the event loop, after this key event has unwound; with the action as
                // context, nothing fires if it is deleted first.
                QTimer::singleShot(0, item.action, &QAction::trigger);
            }
            // The letter of a disabled or hidden item is consumed too, but leaves the menu open.
            return true;
        }
        return false;
    }

private:
    QList<MenuKey> m_keys;
};

} // namespace

void giveMenuKeys(QMainWindow &window, const QList<MenuKey> &bar, const QList<MenuKey> &items)
{
    QMenuBar *menuBar = window.menuBar();
    const auto open = [menuBar](QAction *action) {
        if (!action->isVisible() || !action->isEnabled())
            return;
        if (action->menu())
            menuBar->setActiveAction(action);
        else
            action->trigger();
    };
    for (const MenuKey &key : bar) {
        auto *shortcut =
            new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key.letter.unicode()))), &window);
        QObject::connect(shortcut, &QShortcut::activated, key.action, [open, action = key.action] { open(action); });
    }
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), &window);
    QObject::connect(f10, &QShortcut::activated, menuBar, [menuBar, open] {
        for (QAction *action : menuBar->actions())
            if (action->menu() && action->isVisible()) {
                open(action);
                return;
            }
    });
    for (const MenuKey &key : bar) {
        QMenu *menu = key.action->menu();
        if (!menu)
            continue;
        QList<MenuKey> own;
        // Only direct entries of this menu match, so an item inside a submenu gets no letter here.
        for (const MenuKey &item : items)
            if (menu->actions().contains(item.action))
                own << item;
        new ItemLetters(menu, own);
    }
}

void pressFromKeyboard(QPushButton *button)
{
    if (!button->isEnabled() || !button->isVisible())
        return;
    button->setFocus(Qt::ShortcutFocusReason);
    // The button is clicked only if it really got the focus, since leaving the old field may have
    // pulled it back.
    if (button->hasFocus())
        button->click();
}

} // namespace nalo::ui
