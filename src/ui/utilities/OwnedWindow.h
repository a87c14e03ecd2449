#pragma once

#include <QApplication>
#include <QWidget>

// The small windows beside the sales screen are windows of their own, without a parent: a child
// window would join the sales screen's Tab chain, so Enter in its last field would jump into them.
namespace nalo::windows {

// The window goes when it is closed, or with owner at the latest (it reads owner's fields).
inline void tieToOwner(QWidget &window, QObject &owner)
{
    window.setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(&owner, &QObject::destroyed, &window, [&window] { delete &window; });
}

// The open window of class W, if one is showing.
template <typename W> W *openWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<W *>(window); found && found->isVisible())
            return found;
    return nullptr;
}

} // namespace nalo::windows
