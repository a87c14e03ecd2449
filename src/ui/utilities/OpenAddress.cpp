/*
 * Parses the text as a QUrl and returns the desktop service's answer unchanged.
 */
#include "utilities/OpenAddress.h"

#include <QDesktopServices>
#include <QUrl>

namespace nalo {

bool openAddress(const QString &address)
{
    return QDesktopServices::openUrl(QUrl(address));
}

} // namespace nalo
