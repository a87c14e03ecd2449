#pragma once

#include "shared/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>

#include <functional>

namespace nalo::test {

// The dialog double: records every box and answers from a queue (Yes for questions, OK otherwise,
// and an empty text for input boxes, when the queue is empty).
class ScriptedDialogs : public Dialogs {
public:
    struct InputBox {
        QString prompt;
        QString title;
        QString defaultText;
    };

    Answer message(const Message &message) override;
    QString input(const QString &prompt, const QString &title, const QString &defaultText) override;

    QList<Message> messages;
    QList<InputBox> inputs;
    QQueue<Answer> answers;
    QQueue<QString> typed;
    // Called with each message box while it is "open", before it is answered.
    std::function<void(const Message &)> whileShown;

    QStringList prompts() const;
    void clear();
};

} // namespace nalo::test
