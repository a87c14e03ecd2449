#pragma once

#include "counter/Checkout.h"
#include "counter/CounterTypes.h"
#include "data/Connection.h"
#include "shared/Dialogs.h"

#include <optional>

// The reprint of the last cash-register invoice on the next form.
namespace nalo::counter {

// The five checks of the screen fields, in order; nullopt when the reprint may go on.
std::optional<Refusal> checkReprint(const CounterScreen &screen);

// "     重印發票不可更改原發票之任何資料       " and "     要繼續執行請按確定           "
Message reprintWarningQuestion();
Message reprintGoOnQuestion();
// The input box that asks for the spoiled number.
inline const QString kReprintNumberPrompt = QStringLiteral("請輸入要重印的發票號碼");
inline const QString kReprintNumberTitle = QStringLiteral("資料輸入");

// Whether 重印檔 holds no line.
bool reprintCopyEmpty(Connection &connection);
// "  並無資料可供列印 "
Message nothingToPrintMessage();

// "  沒有一筆銷售資料的發票號碼是 AB00001230,發票沒有重印 "
Message unknownNumberMessage(const QString &number);

// Move every 銷售主檔 row of oldNumber to newNumber in one transaction. Refuses, writing nothing, when
// no row carries oldNumber (unknownNumberMessage), or when another sale already carries newNumber:
// one number never stands for two sales.
std::optional<Message> renumberInvoice(Connection &connection, const QString &oldNumber, const QString &newNumber);

} // namespace nalo::counter
