#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace nalo::test {

// Show w and make it the active window, so focus moves as a cashier's keys move it.
inline void showActive(QWidget &w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Closes the modal window a test drives from inside its modal loop, also when a check fails part way
// (the loop would otherwise wait for ever).
struct CloseModal {
    ~CloseModal()
    {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    }
};

} // namespace nalo::test
