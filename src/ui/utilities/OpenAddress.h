#pragma once

#include <QString>

namespace nalo {

// Hands an address to the desktop, which opens it with its default program: the mail program for a
// "mailto:" address, the browser for a web address. False when the desktop could not open it.
bool openAddress(const QString &address);

} // namespace nalo
