#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace nalo {

// nalosale's command line: nothing (work in the current folder) or the store folder to work in. A
// leading "~/" is the home folder, as the desktop entry gives it. Makes that folder the working folder;
// returns why it cannot, in Traditional Chinese for the person at the counter.
std::optional<QString> enterStoreFolder(const QStringList &arguments);

} // namespace nalo
