/*
 * Passes an address to the desktop and returns whether it was opened.
 */
#include "Navigate.h"

#include <QDesktopServices>
#include <QUrl>

namespace nalo {

bool Navigate(const QString &address)
{
    return QDesktopServices::openUrl(QUrl(address));
}

} // namespace nalo
