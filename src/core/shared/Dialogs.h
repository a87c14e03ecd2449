#pragma once

#include <QString>
#include <optional>

namespace nalo {

enum class BoxIcon { None, Stop, Question, Exclamation, Information };
enum class BoxButtons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

// A message box the user must see: what a rule refuses with, or a question it asks.
struct Message {
    QString prompt;
    QString title;
    BoxIcon icon = BoxIcon::None;
    BoxButtons buttons = BoxButtons::Ok;
    // Shown in the box's details, never in the prompt (the cause of a general error report).
    QString detail = {};
};

// The one seam through which windows ask and tell the user: message boxes and input boxes.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Answer message(const Message &message) = 0;
    // An empty text on Cancel, as the input box has always answered.
    virtual QString input(const QString &prompt, const QString &title, const QString &defaultText) = 0;
};

} // namespace nalo
