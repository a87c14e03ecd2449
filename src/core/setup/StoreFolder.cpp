/*
 * Turns the command line into a choice of working folder: no argument keeps the current one, and a
 * returned text means the folder was not changed.
 */
#include "setup/StoreFolder.h"

#include <QDir>
#include <QFileInfo>

namespace nalo {

std::optional<QString> enterStoreFolder(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return std::nullopt;
    if (arguments.size() > 1 || arguments.first().startsWith(u'-'))
        return QStringLiteral("用法：nalosale [門市資料夾]\n不給資料夾時，在目前的資料夾工作。");
    QString folder = arguments.first();
    // Just the tilde is cut, so "~/shop" becomes the home path plus "/shop"; "~name" stays an
    // ordinary relative name.
    if (folder == u'~' || folder.startsWith(QLatin1String("~/")))
        folder = QDir::homePath() + folder.mid(1);
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("找不到門市資料夾 %1。\n請先建立這個資料夾，並在其中執行「naloctl init」建立門市資料庫"
                              "（或以「naloctl demo %1」做一家示範門市）。")
            .arg(info.absoluteFilePath());
    if (!info.isDir() || !QDir::setCurrent(info.absoluteFilePath()))
        return QStringLiteral("無法進入門市資料夾 %1").arg(info.absoluteFilePath());
    return std::nullopt;
}

} // namespace nalo
