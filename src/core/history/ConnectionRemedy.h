#pragma once

#include <QString>

namespace nalo::history {

// What to do when the sales history cannot be reached, read from libpq's reason: a role or database the
// server does not have, peer authentication of another user, a password the server wants, a server that
// does not answer. The commands are for the user that runs the program (osUser) and are given for sudo
// and for a root shell. Empty when the reason is none of these.
QString connectionRemedy(const QString &reason, const QString &osUser);

// The name of the user this process runs as.
QString processUser();

} // namespace nalo::history
