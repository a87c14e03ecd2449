/*
 * Works out how far the tax-platform messages have got and reports it as findings.
 * einvoiceFindings() runs two halves: stallFinding() reads the store's database and gives at most
 * one finding, the most pressing, while turnkeyFindings() looks at the settings, the merge
 * database and the upload client's folders and may give several. The deadlines of the head office
 * follow. Both halves work in the current folder, and a NaloError from either ends the run with
 * one Failed finding added to those already gathered.
 */
#include "setup/EinvoiceDoctor.h"

#include "consolidation/EinvoiceDeadlines.h"
#include "data/Connection.h"
#include "data/StoreCheck.h"
#include "einvoice/MigOutbox.h"
#include "einvoice/TurnkeyHandOver.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

#include <unistd.h>

namespace nalo::setup {

namespace {

const QString kStallSubject = QStringLiteral("電子發票訊息");
const QString kTurnkeySubject = QStringLiteral("電子發票上傳程式資料夾");

// A match gives the value 1. The callers ask this before they count rows, because a query on a
// table that does not exist would fail.
bool hasTable(Connection &c, const QString &name)
{
    return c.value(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?"), {name}).isValid();
}

// At most three messages are named, and mid() copes with a shorter list. Five records give three
// names and the closing 等.
QString listed(const QList<einvoice::MigRecord> &records)
{
    QStringList names;
    for (const einvoice::MigRecord &r : records.mid(0, 3))
        names << einvoice::kindCode(r.kind) + u' ' + r.number;
    return names.join(QStringLiteral("、")) + (records.size() > 3 ? QStringLiteral(" 等") : QString());
}

// The first hit returns: refused messages, then invoices without a message, then messages past a
// day, then Passed. nullopt means that neither table is there.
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
        // pending counts refused messages as well, but it is shown only in the Passed text, which
        // is reached when none were refused.
        for (const einvoice::MigRecord &r : einvoice::uncarriedMessages(store)) {
            ++pending;
            if (r.state == einvoice::state::Refused)
                refused << r;
        }
    }
    // The reason shown is that of the first refusal. It goes into the same arg() call as the
    // names, so a percent sign in one text is not taken for a placeholder in the next step.
    if (!refused.isEmpty())
        return Finding{
            Finding::Failed, kStallSubject,
            QStringLiteral("%1 個訊息不合規則，沒有寫出：%2：%3")
                .arg(refused.size())
                .arg(listed(refused), refused.first().problem),
            QStringLiteral("修正原因所說的資料（例如以「門市資料」補上地址）後執行 naloctl einvoice outbox")};
    // Without the message table every invoice counts as unwritten, and the query must not mention
    // that table. With it, an invoice is covered only by an F0401 message under its own number;
    // other kinds do not count.
    const qint64 unwritten =
        invoices
            ? store
                  .value(messages
                             ? QStringLiteral("SELECT count(*) FROM 電子發票 WHERE 發票號碼 NOT IN (SELECT 訊息號碼 "
                                              "FROM 電子發票訊息 WHERE 訊息別 = 'F0401')")
                             : QStringLiteral("SELECT count(*) FROM 電子發票"))
                  .toLongLong()
            : 0;
    if (unwritten > 0)
        return Finding{Finding::Notice, kStallSubject, QStringLiteral("%1 張電子發票沒有開立訊息").arg(unwritten),
                       QStringLiteral("執行 naloctl einvoice outbox 補寫")};
    // The text calls the first entry the earliest, so it relies on lateMessages() giving the
    // oldest first.
    const QList<einvoice::MigRecord> late = einvoice::lateMessages(store, today);
    if (!late.isEmpty())
        return Finding{
            Finding::Notice, kStallSubject,
            QStringLiteral("%1 個訊息超過一天還沒有帶出（最早的是 %2 的 %3），財政部的期限是兩天")
                .arg(late.size())
                .arg(late.first().day, listed(late)),
            QStringLiteral("今天就做門市匯出（程式執行 → 門市匯出報表 或 naloctl export），把檔案送到總公司")};
    return Finding{Finding::Passed, kStallSubject, QStringLiteral("%1 個訊息等著隨匯出檔帶出").arg(pending), {}};
}

// The upload client's groups of folders that this program writes into: B2SSTORAGE takes the invoices,
// voids and allowances, B2PMESSAGE the blank numbers.
const QStringList kUploadGroups = {QStringLiteral("B2SSTORAGE"), QStringLiteral("B2PMESSAGE")};
// A message the client has not taken from SRC within this long means it is not running.
constexpr qint64 kStaleSeconds = 24 * 3600;

// A folder this program and the upload client share: there, a folder, writable by this user.
Finding sharedFolderFinding(const QString &subject, const QString &path, const QString &remedy)
{
    // Shown as an absolute path, because a relative setting would not tell the reader which folder
    // was examined.
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QFileInfo folder(path);
    if (!folder.exists())
        return {Finding::Failed, subject, QStringLiteral("沒有資料夾 %1").arg(shown), remedy};
    if (!folder.isDir())
        return {Finding::Failed, subject, QStringLiteral("%1 是檔案，不是資料夾").arg(shown), remedy};
    // Besides reading and writing, X is needed to enter the folder. The remedy differs from the
    // one passed in, as the folder is there and only the permission is lacking.
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK | X_OK) != 0)
        return {Finding::Failed, subject, QStringLiteral("資料夾 %1 無法寫入").arg(shown),
                QStringLiteral("讓執行 naloctl 的使用者可以寫入這個資料夾")};
    return {Finding::Passed, subject, QStringLiteral("資料夾 %1 可以寫入").arg(shown), {}};
}

// The files below root/UpCast/<group>/<message>/<leaf> (leaf SRC or ERR), at any depth, in name order.
QList<QFileInfo> upCastFiles(const QString &root, const QString &leaf)
{
    QList<QFileInfo> files;
    for (const QString &group : kUploadGroups) {
        const QDir groupDir(QDir(root).filePath(QStringLiteral("UpCast/") + group));
        // A group folder that does not exist lists nothing, so it adds no files and raises no
        // error.
        for (const QString &message : groupDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            QDirIterator it(groupDir.filePath(message + u'/' + leaf), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.nextFileInfo();
        }
    }
    // QDirIterator promises no order. Sorting on the whole path puts B2PMESSAGE before B2SSTORAGE,
    // whatever the order of kUploadGroups.
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.filePath() < b.filePath(); });
    return files;
}

// "UpCast/B2SSTORAGE/F0401/SRC/F0401_AB12345678.xml" of a file below root.
QString belowRoot(const QString &root, const QFileInfo &file)
{
    return QDir(root).relativeFilePath(file.filePath());
}

// Without a folder set and without a sign of messages the list is empty. A setting that is needed
// but missing, or a missing UpCast, gives one finding and stops, since the later checks all build
// on that folder.
QList<Finding> turnkeyFindings(const DeviceMap &map, const QDateTime &now)
{
    const QString root = map.turnkeyFolder();
    if (root.isEmpty()) {
        // Only a head office that has had messages, or has them waiting, needs the client.
        Connection merge(kMergeFile);
        // The table is looked for first, so that && keeps the count from running on a merge
        // database without it.
        const bool handedOver = hasTable(merge, einvoice::kHandOverTable)
                                && merge.value(QStringLiteral("SELECT count(*) FROM 電子發票交付")).toInt() > 0;
        const bool waiting = !QDir::current().entryList({QStringLiteral("*.einvoice")}, QDir::Dirs).isEmpty();
        if (!handedOver && !waiting)
            return {};
        return {{Finding::Failed, kTurnkeySubject, QStringLiteral("nalosale.ini 沒有設定 folders/turnkey"),
                 QStringLiteral("在 nalosale.ini 的 [folders] 加上 turnkey=上傳程式的資料夾（其中有 UpCast）")}};
    }
    if (!QFileInfo(QDir(root).filePath(QStringLiteral("UpCast"))).isDir())
        return {{Finding::Failed, kTurnkeySubject,
                 QStringLiteral("%1 沒有 UpCast 資料夾").arg(QDir::toNativeSeparators(root)),
                 QStringLiteral("安裝並設定電子發票上傳程式，或改正 nalosale.ini 的 folders/turnkey")}};
    QList<Finding> findings;
    findings << sharedFolderFinding(QStringLiteral("上傳程式的存證目錄 UpCast/B2SSTORAGE"),
                                    QDir(root).filePath(QStringLiteral("UpCast/B2SSTORAGE")),
                                    QStringLiteral("在上傳程式的存證目錄設定把來源目錄設在 UpCast/B2SSTORAGE"));
    findings << sharedFolderFinding(QStringLiteral("上傳程式的配號訊息目錄 UpCast/B2PMESSAGE"),
                                    QDir(root).filePath(QStringLiteral("UpCast/B2PMESSAGE")),
                                    QStringLiteral("在上傳程式的發票配號訊息目錄設定把來源目錄設在 UpCast/B2PMESSAGE"));
    const QString download = map.turnkeyDownloadFolder();
    const QString downloadSubject = QStringLiteral("上傳程式的下載目錄");
    // A missing download setting is a Notice, not a failure: it concerns what comes back from the
    // platform, not the sending.
    if (download.isEmpty())
        findings << Finding{Finding::Notice, downloadSubject,
                            QStringLiteral("nalosale.ini 沒有設定 folders/turnkey-download"),
                            QStringLiteral("設定為上傳程式的下載流程目錄，才收得到平台的配號與處理結果")};
    else
        findings << sharedFolderFinding(downloadSubject, download,
                                        QStringLiteral("在上傳程式的下載流程目錄設定這個資料夾，或改正 nalosale.ini 的 "
                                                       "folders/turnkey-download"));

    QStringList stale;
    // Age runs from the file's modification time. A file put there at 09:00:00 yesterday is stale
    // at 09:00:01 today (86401 seconds) but not a second earlier, and a time in the future gives a
    // negative age and passes.
    for (const QFileInfo &file : upCastFiles(root, QStringLiteral("SRC")))
        if (file.lastModified().secsTo(now) > kStaleSeconds)
            stale << QStringLiteral("%1（%2 放入）")
                         .arg(belowRoot(root, file), file.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm")));
    const QString sourceSubject = QStringLiteral("上傳程式的 SRC 資料夾");
    if (!stale.isEmpty())
        findings << Finding{Finding::Failed, sourceSubject,
                            QStringLiteral("%1 個訊息放入超過一天還沒有被上傳程式取走：%2")
                                .arg(stale.size())
                                .arg(stale.join(QStringLiteral("、"))),
                            QStringLiteral("上傳程式可能沒有在執行：啟動它的排程（發票上傳），確認訊息被取走")};
    else
        findings << Finding{Finding::Passed, sourceSubject, QStringLiteral("沒有放入超過一天的訊息"), {}};

    QMap<QString, int> errors; // per message kind
    const QList<QFileInfo> refused = upCastFiles(root, QStringLiteral("ERR"));
    for (const QFileInfo &file : refused)
        ++errors[belowRoot(root, file).section(u'/', 2, 2)];
    QStringList kinds;
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        kinds << QStringLiteral("%1 %2 個").arg(it.key()).arg(it.value());
    if (!refused.isEmpty())
        findings << Finding{Finding::Notice, kTurnkeySubject,
                            QStringLiteral("上傳程式的錯誤資料夾（UpCast/*/*/ERR）有 %1 個訊息：%2")
                                .arg(refused.size())
                                .arg(kinds.join(QStringLiteral("、"))),
                            QStringLiteral("在上傳程式查看原因，改正後重新上傳")};
    else
        findings << Finding{
            Finding::Passed, kTurnkeySubject, QStringLiteral("%1 可以使用").arg(QDir::toNativeSeparators(root)), {}};
    return findings;
}

} // namespace

QList<Finding> einvoiceFindings(const std::optional<DeviceMap> &map, const QDateTime &now)
{
    const QDate today = now.date();
    QList<Finding> findings;
    try {
        // A store with a start problem is passed over here without a finding, and the head office
        // half still runs.
        if (!storeStartProblem())
            if (const std::optional<Finding> f = stallFinding(today))
                findings << *f;
        // The order matters: an empty map must not be dereferenced, and the merge file is examined
        // only on a head office computer.
        if (map && isHeadOffice() && !mergeFileProblem()) {
            findings << turnkeyFindings(*map, now);
            Connection merge(kMergeFile);
            // Deadlines are judged by the day in Taipei rather than by the date of now; an urgent
            // one counts as Failed.
            for (const consolidation::Deadline &d :
                 consolidation::headOfficeDeadlines(merge, QDir::currentPath(), today::taipeiDate()))
                findings << Finding{d.urgent ? Finding::Failed : Finding::Notice, QStringLiteral("電子發票期限"),
                                    QStringLiteral("%1 前：%2").arg(today::shortText(d.due), d.text), d.remedy};
        }
    } catch (const NaloError &error) {
        findings << Finding{Finding::Failed, kStallSubject, error.detail(), {}};
    }
    return findings;
}

} // namespace nalo::setup
