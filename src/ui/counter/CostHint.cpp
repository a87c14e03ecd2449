/*
 * Shows the cost while the mouse is over a label and clears it elsewhere. One event filter watches
 * the label, the clearing buttons and the backgrounds, and lets their events pass on.
 */
#include "counter/CostHint.h"

#include <QLabel>
#include <QMouseEvent>

CostHint::CostHint(QLabel *label, std::function<QString()> cost, std::initializer_list<QWidget *> clearingButtons,
                   std::initializer_list<QWidget *> backgrounds)
    : QObject(label), m_label(label), m_cost(std::move(cost)), m_buttons(clearingButtons)
{
    QList<QWidget *> watched = m_buttons;
    watched << label << QList<QWidget *>(backgrounds);
    for (QWidget *w : watched) {
        // Without tracking, moves arrive only while a mouse button is held.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

void CostHint::show(const QString &text)
{
    m_label->setText(text);
    m_label->setAccessibleName(text);
}

bool CostHint::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::Enter)
        return false;
    if (watched == m_label) {
        // The cost is asked for afresh on each event, so it follows the current part.
        show(m_cost());
    } else if (m_buttons.contains(watched)) {
        show(QString());
    } else if (auto *w = qobject_cast<QWidget *>(watched)) {
        // An Enter event is not a QMouseEvent, so the cursor's position is used for it.
        const QPoint at = event->type() == QEvent::MouseMove ? static_cast<QMouseEvent *>(event)->position().toPoint()
                                                             : w->mapFromGlobal(QCursor::pos());
        // Moves that a child ignores reach its parent as well; those must not clear the hint.
        if (!w->childAt(at))
            show(QString());
    }
    return false;
}
