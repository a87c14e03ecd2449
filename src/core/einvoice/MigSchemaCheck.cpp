/*
 * Looks up a kind's XSD by file name and loads the XsdCheck module only when one is found.
 */
#include "einvoice/MigSchemaCheck.h"

#include "einvoice/XsdCheck.h"
#include "platform/Modules.h"

#include <QDir>
#include <QFileInfo>

namespace nalo::einvoice {

QString schemaFile(const QString &folder, MigKind kind)
{
    // QDir reads an empty path as the working directory, so an unset folder would otherwise be
    // searched there.
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    // The order decides when both exist: F0401.xsd is taken before MIG41_F0401.xsd.
    for (const QString &name :
         {kindCode(kind) + QStringLiteral(".xsd"), QStringLiteral("MIG41_") + kindCode(kind) + ".xsd"})
        if (QFileInfo(dir.filePath(name)).isFile())
            return dir.filePath(name);
    return {};
}

QStringList schemaProblems(const QByteArray &xml, MigKind kind, const QString &folder)
{
    const QString path = schemaFile(folder, kind);
    if (path.isEmpty())
        return {};
    return modules::load<XsdCheck>().problems(xml, path);
}

} // namespace nalo::einvoice
