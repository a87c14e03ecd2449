#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

namespace nalo::test {

// What the user reads or clicks: a button, a field, a box, a grid, a progress bar, a label with text.
inline bool userControl(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return !label->text().isEmpty();
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QAbstractItemView *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QTextEdit *>(widget)
           || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QProgressBar *>(widget);
}

// The controls of window, as it is shown, that lie over one another ("A overlaps B"): a click meant for
// one lands on the other, a caption hides a figure. The parts of a control (a grid's cells and header, a
// box's field) belong to it.
inline QStringList coveringControls(QWidget &window)
{
    QList<QWidget *> controls;
    for (QWidget *child : window.findChildren<QWidget *>()) {
        if (!userControl(child) || !child->isVisibleTo(&window))
            continue;
        bool part = false;
        for (QWidget *parent = child->parentWidget(); parent && parent != &window; parent = parent->parentWidget())
            part = part || userControl(parent);
        if (!part)
            controls << child;
    }
    const auto name = [](const QWidget *w) {
        const auto *label = qobject_cast<const QLabel *>(w);
        return QStringLiteral("%1 \"%2\"").arg(w->objectName(), label ? label->text() : QString());
    };
    QStringList found;
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j) {
            const QRect a(controls[i]->mapTo(&window, QPoint()), controls[i]->size());
            const QRect b(controls[j]->mapTo(&window, QPoint()), controls[j]->size());
            if (a.intersects(b))
                found << name(controls[i]) + QStringLiteral(" overlaps ") + name(controls[j]);
        }
    return found;
}

} // namespace nalo::test
