/*
 * Plays the user for code that asks through Dialogs: each call stores what was asked, then returns
 * the next queued reply or a default at once.
 */
#include "ScriptedDialogs.h"

namespace nalo::test {

Answer ScriptedDialogs::message(const Message &message)
{
    messages << message;
    // Runs before the queue is read, so the hook can still add the answer to this box.
    if (whileShown)
        whileShown(message);
    if (!answers.isEmpty())
        return answers.dequeue();
    return message.buttons == BoxButtons::YesNo ? Answer::Yes : Answer::Ok;
}

QString ScriptedDialogs::input(const QString &prompt, const QString &title, const QString &defaultText)
{
    inputs << InputBox{prompt, title, defaultText};
    return typed.isEmpty() ? QString() : typed.dequeue();
}

QStringList ScriptedDialogs::prompts() const
{
    QStringList result;
    for (const Message &m : messages)
        result << m.prompt;
    return result;
}

void ScriptedDialogs::clear()
{
    messages.clear();
    inputs.clear();
    answers.clear();
    typed.clear();
}

} // namespace nalo::test
