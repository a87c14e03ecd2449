#include "setup/EinvoiceDoctor.h"

#include "data/Connection.h"
#include "data/StoreCheck.h"
#include "einvoice/MigOutbox.h"
#include "einvoice/TurnkeyHandOver.h"
#include "shared/NaloError.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace nalo::setup {

namespace {

const QString kStallSubject = QStringLiteral("電子發票訊息");
const QString kTurnkeySubject = QStringLiteral("電子發票上傳程式資料夾");

bool hasTable(Connection &c, const QString &name)
{
    return c.value(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?"), {name}).isValid();
}

QString listed(const QList<einvoice::MigRecord> &records)
{
    QStringList names;
    for (const einvoice::MigRecord &r : records.mid(0, 3))
        names << einvoice::kindCode(r.kind) + u' ' + r.number;
    return names.join(QStringLiteral("、")) + (records.size() > 3 ? QStringLiteral(" 等") : QString());
}

std::optional<Finding> stallFinding(const QDate &today)
{
    Connection store(kStoreFile);
    const bool messages = einvoice::hasMessageTables(store);
    const bool invoices = hasTable(store, QStringLiteral("電子發票"));
    if (!messages && !invoices)
        return std::nullopt;
    QList<einvoice::MigRecord> refused;
    int pending = 0;
    if (messages) {
        for (const einvoice::MigRecord &r : einvoice::uncarriedMessages(store)) {
            ++pending;
            if (r.state == einvoice::state::Refused)
                refused << r;
        }
    }
    if (!refused.isEmpty())
        return Finding{Finding::Failed, kStallSubject,
                       QStringLiteral("%1 個訊息不合規則，沒有寫出：%2：%3")
                           .arg(refused.size())
                           .arg(listed(refused), refused.first().problem),
                       QStringLiteral("修正原因所說的資料（例如以「門市資料」補上地址）後執行 naloctl einvoice outbox")};
    const qint64 unwritten =
        invoices ? store
                       .value(messages ? QStringLiteral("SELECT count(*) FROM 電子發票 WHERE 發票號碼 NOT IN (SELECT 訊息號碼 "
                                                        "FROM 電子發票訊息 WHERE 訊息別 = 'F0401')")
                                       : QStringLiteral("SELECT count(*) FROM 電子發票"))
                       .toLongLong()
                 : 0;
    if (unwritten > 0)
        return Finding{Finding::Notice, kStallSubject, QStringLiteral("%1 張電子發票沒有開立訊息").arg(unwritten),
                       QStringLiteral("執行 naloctl einvoice outbox 補寫")};
    const QList<einvoice::MigRecord> late = einvoice::lateMessages(store, today);
    if (!late.isEmpty())
        return Finding{Finding::Notice, kStallSubject,
                       QStringLiteral("%1 個訊息超過一天還沒有帶出（最早的是 %2 的 %3），財政部的期限是兩天")
                           .arg(late.size())
                           .arg(late.first().day, listed(late)),
                       QStringLiteral("今天就做門市匯出（程式執行 → 門市匯出報表 或 naloctl export），把檔案送到總公司")};
    return Finding{Finding::Passed, kStallSubject, QStringLiteral("%1 個訊息等著隨匯出檔帶出").arg(pending), {}};
}

std::optional<Finding> turnkeyFinding(const DeviceMap &map)
{
    const QString root = map.turnkeyFolder();
    if (root.isEmpty()) {
        // Only a head office that has had messages, or has them waiting, needs the client.
        Connection merge(kMergeFile);
        const bool handedOver = hasTable(merge, einvoice::kHandOverTable)
                                && merge.value(QStringLiteral("SELECT count(*) FROM 電子發票交付")).toInt() > 0;
        const bool waiting = !QDir::current().entryList({QStringLiteral("*.einvoice")}, QDir::Dirs).isEmpty();
        if (!handedOver && !waiting)
            return std::nullopt;
        return Finding{Finding::Failed, kTurnkeySubject, QStringLiteral("nalosale.ini 沒有設定 folders/turnkey"),
                       QStringLiteral("在 nalosale.ini 的 [folders] 加上 turnkey=上傳程式的資料夾（其中有 UpCast）")};
    }
    if (!QFileInfo(QDir(root).filePath(QStringLiteral("UpCast"))).isDir())
        return Finding{Finding::Failed, kTurnkeySubject,
                       QStringLiteral("%1 沒有 UpCast 資料夾").arg(QDir::toNativeSeparators(root)),
                       QStringLiteral("安裝並設定電子發票上傳程式，或改正 nalosale.ini 的 folders/turnkey")};
    int errors = 0;
    QStringList kinds;
    for (const einvoice::MigKind kind : einvoice::kAllMigKinds) {
        int found = 0;
        QDirIterator it(einvoice::turnkeyErrorFolder(root, kind), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++found;
        }
        if (found > 0)
            kinds << QStringLiteral("%1 %2 個").arg(einvoice::kindCode(kind)).arg(found);
        errors += found;
    }
    if (errors > 0)
        return Finding{Finding::Notice, kTurnkeySubject,
                       QStringLiteral("上傳程式的錯誤資料夾（UpCast/B2SSTORAGE/*/ERR）有 %1 個訊息：%2")
                           .arg(errors)
                           .arg(kinds.join(QStringLiteral("、"))),
                       QStringLiteral("在上傳程式查看原因，改正後重新上傳")};
    return Finding{Finding::Passed, kTurnkeySubject, QStringLiteral("%1 可以使用").arg(QDir::toNativeSeparators(root)), {}};
}

} // namespace

QList<Finding> einvoiceFindings(const std::optional<DeviceMap> &map, const QDate &today)
{
    QList<Finding> findings;
    try {
        if (!storeStartProblem())
            if (const std::optional<Finding> f = stallFinding(today))
                findings << *f;
        if (map && isHeadOffice() && !mergeFileProblem())
            if (const std::optional<Finding> f = turnkeyFinding(*map))
                findings << *f;
    } catch (const NaloError &error) {
        findings << Finding{Finding::Failed, kStallSubject, error.detail(), {}};
    }
    return findings;
}

} // namespace nalo::setup
