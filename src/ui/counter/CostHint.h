#pragma once

#include <QObject>

#include <functional>
#include <initializer_list>

class QLabel;
class QWidget;

// The faint cost hint in the sales screen's corner: the mouse over the label shows the cost of the
// part being sold; over the clearing buttons, or over the bare background of the window and its frames
// (not the controls on them), it goes again.
class CostHint : public QObject {
public:
    CostHint(QLabel *label, std::function<QString()> cost, std::initializer_list<QWidget *> clearingButtons,
             std::initializer_list<QWidget *> backgrounds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const QString &text);

    QLabel *m_label;
    std::function<QString()> m_cost;
    QList<QWidget *> m_buttons;
};
