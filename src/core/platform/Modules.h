#pragma once

#include <QtGlobal>

// What only some jobs need (the sales history's PostgreSQL client, the e-invoice's AES and XML schema
// check, the print queues' CUPS client) lives in modules: shared objects that link their library and
// are loaded at their first use, not at the program's start. With what those libraries pull in (TLS,
// LDAP, Kerberos) they would cost the sales screen megabytes and millions of instructions before its
// first paint.
//
// A module is <name>.so, looked for in the installed folder (lib/nalosale beside bin/) and then beside
// the program (the build tree). It exports one function, its factory, which makes the object of an
// interface declared in core. Nothing thrown crosses between the two: a module's calls say in their
// results what went wrong, and the core side turns that into NaloError.
namespace nalo::modules {

// The object that module's factory makes for interface (a name with its version, such as
// "history.PostgresClient/1"); the module is loaded at the first call and kept to the program's end.
// Throws NaloError(err::PathFileAccess) when the module is in neither folder, cannot be loaded (its
// library is missing) or does not make that interface (a module of another version).
void *object(const char *module, const char *interface);

// The one object of Interface, which names its module (kModule) and itself (kInterface). A failed
// load throws and is tried again at the next use.
template <typename Interface> Interface &load()
{
    static Interface *const instance = static_cast<Interface *>(object(Interface::kModule, Interface::kInterface));
    return *instance;
}

} // namespace nalo::modules

// The factory of a module: makes the one object of Interface as an Implementation when asked for it.
#define NALO_MODULE(Interface, Implementation)                                                                         \
    extern "C" Q_DECL_EXPORT void *nalo_module_object(const char *interface)                                           \
    {                                                                                                                  \
        if (qstrcmp(interface, Interface::kInterface) != 0)                                                            \
            return nullptr;                                                                                            \
        static Implementation object;                                                                                  \
        return static_cast<Interface *>(&object);                                                                      \
    }
