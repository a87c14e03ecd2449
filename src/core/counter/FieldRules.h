#pragma once

#include "counter/CounterTypes.h"
#include "shared/Dialogs.h"

#include <QChar>
#include <QString>
#include <optional>

// The entry row's typing filters, the checks made when a field is left, and the price colour.
namespace nalo::counter {

// Whether a typed character is taken by the field (Backspace is character 8). Enter is handled by the
// window (it moves the focus) before this is asked.
bool keyAccepted(int field, QChar key);

// The text a filtered field holds, however the text arrived (typed, pasted, dropped, or committed by
// the Chinese input method): full-width digits ０ to ９ are taken as the digits 0 to 9, then every
// character must pass keyAccepted. nullopt when the field refuses the text. Fields without a filter
// take any text as it is.
std::optional<QString> acceptedFieldText(int field, const QString &text);

// The check made when the field loses the focus; a refusal names the message to show, and the focus
// goes back into the field. prefixText is the letter field (Text1(7)); cashRegisterInvoice tells
// whether "收銀機發票" is selected. An empty field passes.
std::optional<Message> checkOnLeave(int field, const QString &text, const QString &prefixText,
                                    bool cashRegisterInvoice);

// "  此欄有控制字元(Tab、換行、ESC 等看不見的字),請更正 ": no text the counter stores may hold one.
Message controlCharacterRefusal();

// The colour of the price field after its check, against the cost of the part (ItemCost).
enum class PriceColour { Unchanged, Red, Green, Yellow };
PriceColour priceColour(const QString &priceText, std::optional<double> itemCost);

} // namespace nalo::counter
