/*
 * Keeps a row for each tax message and takes it from recorded to written or refused. recordMessage
 * adds the row, writeMessage checks the XML, writes the file and sets the state, and repairOutbox
 * runs writeMessage again for the uncarried messages that lack a written file. The carried state
 * is not set here. A file is committed before its row says written, so a failure in between does
 * not leave a new row claiming a file that was not finished.
 */
#include "einvoice/MigOutbox.h"

#include "data/Schema.h"
#include "einvoice/MigRules.h"
#include "einvoice/MigSchemaCheck.h"
#include "shared/NaloError.h"
#include "shared/OutputFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace nalo::einvoice {

namespace {

// recordFrom reads these columns by position, 0 to 8, and recordMessage binds its nine values in
// the same order, so a change here needs the same change in both.
const QString kColumns = QStringLiteral("訊息別, 訊息號碼, 發票號碼, 日期, 時間, 原因, 狀態, 說明, 匯出檔");

MigRecord recordFrom(const Connection::Row &q)
{
    MigRecord r;
    r.kind = kindFromCode(q.value(0).toString()).value_or(MigKind::F0401);
    r.number = q.value(1).toString();
    r.invoice = q.value(2).toString();
    r.day = q.value(3).toString();
    r.time = q.value(4).toString();
    r.reason = q.value(5).toString();
    r.state = q.value(6).toString();
    r.problem = q.value(7).toString();
    r.carriedIn = q.value(8).toString();
    return r;
}

// The reason is overwritten along with the state, so passing an empty text clears an earlier
// refusal.
void setState(Connection &store, MigKind kind, const QString &number, const QString &newState, const QString &problem)
{
    store.execute(QStringLiteral("UPDATE 電子發票訊息 SET 狀態 = ?, 說明 = ? WHERE 訊息別 = ? AND 訊息號碼 = ?"),
                  {newState, problem, kindCode(kind), number});
}

} // namespace

void ensureMessageTables(Connection &store)
{
    if (!hasMessageTables(store))
        schema::ensureTables(store, schema::messageTables(), schema::messageIndexes());
}

void recordMessage(Connection &store, const MigRecord &r)
{
    ensureMessageTables(store);
    store.execute(
        QStringLiteral("INSERT OR IGNORE INTO 電子發票訊息 (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kColumns),
        {kindCode(r.kind), r.number, r.invoice, r.day, r.time, r.reason, r.state, r.problem, r.carriedIn});
}

MigRecord messageRecord(Connection &store, MigKind kind, const QString &number)
{
    ensureMessageTables(store);
    std::optional<MigRecord> found;
    store.forEach(QStringLiteral("SELECT %1 FROM 電子發票訊息 WHERE 訊息別 = ? AND 訊息號碼 = ?").arg(kColumns),
                  {kindCode(kind), number}, [&](const Connection::Row &q) { found = recordFrom(q); });
    if (!found)
        throw NaloError(err::NoCurrentRow, QStringLiteral("沒有 %1 %2 的訊息紀錄").arg(kindCode(kind), number));
    return *found;
}

QList<MigRecord> uncarriedMessages(Connection &store)
{
    ensureMessageTables(store);
    QList<MigRecord> records;
    store.forEach(
        QStringLiteral("SELECT %1 FROM 電子發票訊息 WHERE 狀態 <> 'C' ORDER BY 日期, 時間, rowid").arg(kColumns), {},
        [&](const Connection::Row &q) { records << recordFrom(q); });
    return records;
}

bool hasMessageTables(Connection &store)
{
    // One table without the other counts as missing, so ensureMessageTables then runs its table
    // creation.
    return store
               .value(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                                     "('電子發票訊息', '電子發票折讓明細')"))
               .toInt()
           == 2;
}

QList<MigRecord> lateMessages(Connection &store, const QDate &today)
{
    QList<MigRecord> late;
    // Without the tables the answer is an empty list; they are not created just to be read.
    if (!hasMessageTables(store))
        return late;
    // On 2024/03/05 the bound is 2024/03/04, so messages of 2024/03/03 and earlier are late. Days
    // compare correctly as text because yyyy/MM/dd has a fixed width with the year first.
    const QString yesterday = today.addDays(-1).toString(QStringLiteral("yyyy/MM/dd"));
    store.forEach(
        QStringLiteral("SELECT %1 FROM 電子發票訊息 WHERE 狀態 <> 'C' AND 日期 < ? ORDER BY 日期, 時間, rowid")
            .arg(kColumns),
        {yesterday}, [&](const Connection::Row &q) { late << recordFrom(q); });
    return late;
}

QString messageFileName(MigKind kind, const QString &number)
{
    return kindCode(kind) + u'_' + number + QStringLiteral(".xml");
}

MessageWrite writeMessage(Connection &store, MigKind kind, const QString &number, const QByteArray &xml,
                          const QString &folder, const QString &schemaFolder)
{
    MessageWrite result;
    // The number names the file: nothing in it may lead elsewhere.
    static const QRegularExpression safeNumber(QStringLiteral("^[0-9A-Za-z_]{1,40}$"));
    if (!safeNumber.match(number).hasMatch())
        throw NaloError(err::InvalidArgument, QStringLiteral("訊息號碼「%1」不能用在檔名").arg(number));
    const MigVerdict verdict = checkMessage(xml);
    result.problems = verdict.problems;
    // A correct message of another kind passes checkMessage, which judges by the XML's own
    // namespace, so the kind asked for is compared here.
    if (verdict.valid() && verdict.kind != kind)
        result.problems << QStringLiteral("訊息是 %1，應該是 %2").arg(kindCode(*verdict.kind), kindCode(kind));
    // The schema is consulted only for a message that passed the rules above.
    if (result.problems.isEmpty())
        result.problems = schemaProblems(xml, kind, schemaFolder);
    if (!result.problems.isEmpty()) {
        setState(store, kind, number, state::Refused, result.problems.join(QStringLiteral("；")));
        return result;
    }
    durable::ensureFolder(folder);
    durable::OutputFile file(QDir(folder).filePath(messageFileName(kind, number)));
    file.write(xml);
    file.commit();
    result.path = file.path();
    setState(store, kind, number, state::Written, QString());
    return result;
}

OutboxResult repairOutbox(Connection &store, const MessageBuilder &build, const QString &folder,
                          const QString &schemaFolder)
{
    OutboxResult result;
    // The loop runs over a list read beforehand, so the state changes made inside it do not
    // disturb the query.
    for (const MigRecord &record : uncarriedMessages(store)) {
        const QString path = QDir(folder).filePath(messageFileName(record.kind, record.number));
        // Only the presence of the file is tested, not its content. A recorded or refused message
        // is built again on every run.
        if (record.state == state::Written && QFileInfo(path).isFile())
            continue;
        const QString label = kindCode(record.kind) + u' ' + record.number;
        try {
            const MessageWrite written =
                writeMessage(store, record.kind, record.number, build(store, record), folder, schemaFolder);
            if (written.problems.isEmpty())
                result.rewritten << written.path;
            else
                result.problems << label + QStringLiteral("：") + written.problems.join(QStringLiteral("；"));
        } catch (const NaloError &error) {
            // build and writeMessage may both throw. The state falls back to recorded even for a
            // message that was written and lost its file, so carryMessages lists this reason for
            // it.
            result.problems << label + QStringLiteral("：") + error.detail();
            try {
                setState(store, record.kind, record.number, state::Recorded, error.detail());
            } catch (const NaloError &) {
                // The database itself failed: the record keeps its state and the next outbox tries again.
            }
        }
    }
    // Read again because the loop has changed states and reasons.
    result.pending = uncarriedMessages(store);
    return result;
}

QString stateName(const QString &value)
{
    if (value == state::Written)
        return QStringLiteral("已寫出");
    if (value == state::Refused)
        return QStringLiteral("不合規則");
    if (value == state::Carried)
        return QStringLiteral("已帶出");
    return QStringLiteral("待寫出");
}

} // namespace nalo::einvoice
