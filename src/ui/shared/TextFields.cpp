/*
 * Adds shared keyboard and focus behaviour to controls through event filters, each owned by the
 * control it watches, and tells which focus losses count as leaving a field.
 */
#include "shared/TextFields.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace nalo::ui {

namespace {

class EnterMovesOn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // The Tab is sent through the same control, so its own Tab handling applies; this filter
        // lets it pass because it is not Enter.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(watched, &tab);
        return true;
    }
};

class SelectsAllOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            auto *field = static_cast<QLineEdit *>(watched);
            field->selectAll();
            // A mouse press that gave the focus is handled after this event and would clear the
            // selection, so it is made again from the event loop, unless the focus has moved on.
            QTimer::singleShot(0, field, [field] {
                if (field->hasFocus())
                    field->selectAll();
            });
        }
        return false;
    }
};

} // namespace

bool leavesField(const QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

void moveOnWithEnter(QWidget *control)
{
    control->installEventFilter(new EnterMovesOn(control));
}

void selectAllOnFocus(QLineEdit *field)
{
    field->installEventFilter(new SelectsAllOnFocus(field));
}

} // namespace nalo::ui
