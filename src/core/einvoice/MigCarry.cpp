/*
 * Copies the tax messages whose files are written into a folder beside the day's export file, then
 * marks them carried in the store. The store's table chooses the messages, the outbox folder
 * supplies their bytes, and a message that cannot go becomes a line of the result's problems. The
 * copies are committed before the first state changes, so an exception while copying leaves the
 * states as they were.
 */
#include "einvoice/MigCarry.h"

#include "einvoice/MigOutbox.h"
#include "shared/NaloError.h"
#include "shared/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nalo::einvoice {

QString carriedFolderName(const QString &exportFileName)
{
    // Only the last suffix is dropped, so the .txt and .bak names of one export give the same
    // folder.
    return QFileInfo(exportFileName).completeBaseName() + QStringLiteral(".einvoice");
}

CarryResult carryMessages(Connection &store, const QString &exportPath, const QString &outboxFolder)
{
    ensureMessageTables(store);
    const QString exportName = QFileInfo(exportPath).fileName();
    CarryResult result;
    result.folder = QFileInfo(exportPath).absoluteDir().filePath(carriedFolderName(exportName));

    QList<MigRecord> going;
    store.forEach(QStringLiteral("SELECT 訊息別, 訊息號碼, 狀態, 說明 FROM 電子發票訊息 "
                                 "WHERE 狀態 <> 'C' OR 匯出檔 = ? ORDER BY 日期, 時間, rowid"),
                  {exportName}, [&](const Connection::Row &q) {
                      MigRecord r;
                      r.kind = kindFromCode(q.value(0).toString()).value_or(MigKind::F0401);
                      r.number = q.value(1).toString();
                      r.state = q.value(2).toString();
                      r.problem = q.value(3).toString();
                      going << r;
                  });
    QList<MigRecord> carried;
    for (const MigRecord &r : going) {
        const QString label = kindCode(r.kind) + u' ' + r.number + QStringLiteral("：");
        // A message still recorded or refused stays behind; without a stored reason its state's
        // name is listed instead, as in "F0401 AB12345678：待寫出".
        if (r.state != state::Written && r.state != state::Carried) {
            result.problems << label + (r.problem.isEmpty() ? stateName(r.state) : r.problem);
            continue;
        }
        QFile source(QDir(outboxFolder).filePath(messageFileName(r.kind, r.number)));
        // A message marked written whose file is gone keeps its state, so repairOutbox can build
        // the file again.
        if (!source.open(QIODevice::ReadOnly)) {
            result.problems << label
                                   + QStringLiteral("找不到訊息檔 %1").arg(QDir::toNativeSeparators(source.fileName()));
            continue;
        }
        const QByteArray bytes = source.readAll();
        durable::ensureFolder(result.folder);
        durable::OutputFile copy(QDir(result.folder).filePath(messageFileName(r.kind, r.number)));
        copy.write(bytes);
        copy.commit();
        carried << r;
    }
    store.inTransaction([&] {
        for (const MigRecord &r : carried)
            store.execute(
                QStringLiteral("UPDATE 電子發票訊息 SET 狀態 = 'C', 匯出檔 = ? WHERE 訊息別 = ? AND 訊息號碼 = ?"),
                {exportName, kindCode(r.kind), r.number});
    });
    result.carried = int(carried.size());
    return result;
}

} // namespace nalo::einvoice
