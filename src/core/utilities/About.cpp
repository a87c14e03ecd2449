/*
 * Supplies the About box's fixed texts, the addresses built from them and the path of its
 * animation; only that last step looks at the disk.
 */
#include "utilities/About.h"

#include <QDir>
#include <QFileInfo>

#ifndef NALO_VERSION
#error "the build defines NALO_VERSION from the project version"
#endif

namespace nalo::utilities {

QString programVersion()
{
    return QStringLiteral(NALO_VERSION);
}

const AboutContact &aboutContact()
{
    static const AboutContact contact{QStringLiteral("Nalo 門市系統開發小組"), QStringLiteral("pos@example.com"),
                                      QStringLiteral("https://www.example.com")};
    return contact;
}

QString contactMailUrl()
{
    return QStringLiteral("mailto:") + aboutContact().email;
}

QString contactSiteUrl()
{
    return aboutContact().site + u'/';
}

QString atomGifPath(const QString &programFolder)
{
    const QDir folder(programFolder);
    const QString beside = folder.filePath(QStringLiteral("Atom1.gif"));
    if (QFileInfo::exists(beside))
        return beside;
    // cleanPath folds the "..": a program folder of /usr/bin gives /usr/share/nalosale/Atom1.gif.
    const QString installed = QDir::cleanPath(folder.filePath(QStringLiteral("../share/nalosale/Atom1.gif")));
    if (QFileInfo::exists(installed))
        return installed;
    // Neither file exists here, so the caller still gets a usable path, not an empty one.
    return beside;
}

} // namespace nalo::utilities
