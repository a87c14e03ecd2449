// nalo_crash_worker EVENT FOLDER: runs one event of the crash test in a loop on the store in FOLDER
// until it is killed.

#include "CrashEvents.h"
#include "shared/NaloError.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>

#include <cstdio>

namespace nalo::crash {

namespace {
QMap<QString, EventLoop> &events()
{
    static QMap<QString, EventLoop> table;
    return table;
}
} // namespace

bool registerEvent(const char *name, EventLoop loop)
{
    events().insert(QString::fromLatin1(name), loop);
    return true;
}

} // namespace nalo::crash

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto found = args.size() == 3 ? nalo::crash::events().constFind(args[1]) : nalo::crash::events().constEnd();
    if (found == nalo::crash::events().constEnd()) {
        std::fprintf(stderr, "usage: nalo_crash_worker EVENT FOLDER; events: %s\n",
                     qPrintable(QStringList(nalo::crash::events().keys()).join(u' ')));
        return 2;
    }
    if (!QDir::setCurrent(args[2])) {
        std::fprintf(stderr, "no folder %s\n", qPrintable(args[2]));
        return 2;
    }
    try {
        nalo::Connection store;
        for (;;)
            (*found)(store);
    } catch (const nalo::NaloError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
