#include "platform/Modules.h"

#include "shared/NaloError.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QStringList>

#include <map>
#include <memory>

namespace nalo::modules {

namespace {

// The installed folder, relative to the program's own (set by the build from its install folders).
const QString kInstalledFolder = QStringLiteral(NALO_MODULE_FOLDER);

// The program's folder, also without a QCoreApplication (naloctl's early steps, the fuzz targets).
QString programFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

} // namespace

void *object(const char *module, const char *interface)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<QLibrary>> loaded;
    const QMutexLocker lock(&mutex);
    const QString name = QString::fromLatin1(module);
    std::unique_ptr<QLibrary> &library = loaded[name];
    if (!library || !library->isLoaded()) {
        const QString fileName = name + QStringLiteral(".so");
        const QDir program(programFolder());
        QStringList folders{QDir::cleanPath(program.filePath(kInstalledFolder)), program.path()};
        QString path;
        for (const QString &folder : folders)
            if (QFileInfo(QDir(folder).filePath(fileName)).isFile()) {
                path = QDir(folder).filePath(fileName);
                break;
            }
        if (path.isEmpty())
            throw NaloError(err::PathFileAccess,
                            QStringLiteral("找不到程式模組 %1（找過 %2）：請重新安裝 nalosale 套件")
                                .arg(fileName, folders.join(QStringLiteral("、"))));
        library = std::make_unique<QLibrary>(path);
        // Every symbol bound at the load: a missing one is told now, not in the middle of a job.
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library->load())
            throw NaloError(err::PathFileAccess,
                            QStringLiteral("無法載入程式模組 %1：%2").arg(path, library->errorString()));
    }
    using Factory = void *(*)(const char *);
    const auto factory = reinterpret_cast<Factory>(library->resolve("nalo_module_object"));
    if (void *made = factory ? factory(interface) : nullptr)
        return made;
    throw NaloError(err::PathFileAccess,
                    QStringLiteral("程式模組 %1 與本程式的版本不同（沒有 %2）：請重新安裝 nalosale 套件")
                        .arg(library->fileName(), QLatin1String(interface)));
}

} // namespace nalo::modules
