#pragma once

#include "shared/Dialogs.h"

class QWidget;

namespace nalo {

// The dialog seam on real message and input boxes.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget *parent = nullptr) : m_parent(parent) {}
    Answer message(const Message &message) override;
    QString input(const QString &prompt, const QString &title, const QString &defaultText) override;

private:
    QWidget *m_parent;
};

} // namespace nalo
