#pragma once

#include <QString>
#include <optional>

// The cashier calculator's two rules: what it copies from the sales screen, and the change.
namespace nalo::utilities {

// The text the calculator's "售價" field takes on its tick, or nullopt when it keeps what it shows.
// With the deposit box ticked the deposit typed into the price field is due, else the sale total;
// either only when it is above 0, and copied as it stands on the sales screen.
std::optional<QString> amountDueCopy(bool depositTicked, const QString &priceText, const QString &totalText);

// "餘額": the amount received less the amount due, as a plain number; empty when either amount is not
// a number of at most fifteen significant digits.
QString changeText(const QString &receivedText, const QString &dueText);

} // namespace nalo::utilities
