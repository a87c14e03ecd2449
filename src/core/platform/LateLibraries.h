#pragma once

#include <QFunctionPointer>
#include <QString>

// Libraries that only some jobs need (the sales history's PostgreSQL client, the e-invoice's AES and XML
// schema check, the print queues' CUPS client) are loaded at their first use, not at the program's
// start: with what they pull in (TLS, LDAP, Kerberos) they cost the sales screen megabytes and millions
// of instructions before its first paint. LateLibraries.cpp defines their functions that the program
// calls, each handing on to the library's own, found when first called.
namespace nalo::late {

struct Library {
    const char *name;   // "pq" for libpq.so.5
    int majorVersion;
    const char *package; // the Debian package that carries it, for the message
};

inline constexpr Library kPostgresClient{"pq", 5, "libpq5"};
inline constexpr Library kCrypto{"crypto", 3, "libssl3"};
inline constexpr Library kXml{"xml2", 2, "libxml2"};
inline constexpr Library kCups{"cups", 2, "libcups2"};

// The address of symbol in library, which is loaded when first asked for. Throws
// NaloError(err::PathFileAccess) naming the library and its package when either is missing.
QFunctionPointer symbol(const Library &library, const char *symbol);

} // namespace nalo::late
