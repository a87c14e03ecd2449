#pragma once

#include <QString>

// What the About box says and opens, and where its animation is found.
namespace nalo::utilities {

// The program's version, the one the build gives both programs ("1.0").
QString programVersion();

// Who made the program and how to reach them.
struct AboutContact {
    QString programmer;
    QString email;
    QString site;
};
const AboutContact &aboutContact();

// The addresses the box opens: a mail to the contact, and the site with its root path.
QString contactMailUrl();
QString contactSiteUrl();

// Atom1.gif beside the program, or in ../share/nalosale/ of an installed program; the path beside the
// program when neither is there (the picture then stays empty).
QString atomGifPath(const QString &programFolder);

} // namespace nalo::utilities
