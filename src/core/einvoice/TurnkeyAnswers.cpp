/*
 * Reads back what the upload client and the platform said about handed-over messages, keeps one
 * state per message in the head office's database, and puts a refused message into the client's
 * SRC folder again. A scan takes the ERR folders first and the downloaded answers second, so a
 * platform answer replaces a client refusal found in the same scan. States hang on the file name
 * recorded in 電子發票交付; an answer that finds no row there is only counted. 已讀回覆 remembers files
 * already taken in, and resending relies on it: the old copy in ERR must not make the message
 * refused again.
 */
#include "einvoice/TurnkeyAnswers.h"

#include "data/Schema.h"
#include "einvoice/BoundedXml.h"
#include "einvoice/MigMessages.h"
#include "einvoice/MigRules.h"
#include "einvoice/MigSchemaCheck.h"
#include "einvoice/SafeXml.h"
#include "einvoice/TurnkeyHandOver.h"
#include "shared/DurableFiles.h"
#include "shared/InputFiles.h"
#include "shared/NaloError.h"
#include "shared/OutputFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace nalo::einvoice {

namespace {

// The state between the two transactions of resendMessage. It is not among the names in the
// header, yet messageStatuses returns it as it stands when a resend was cut short.
const QString kResending = QStringLiteral("重送中");

[[noreturn]] void refuse(const QString &why)
{
    throw NaloError(err::InvalidArgument, why);
}

// Local time with slashes, as "2024/05/01 09:30:00". The hand-over writes its own times in ISO
// form, so 時間 here and 交付時間 there do not compare as text.
QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// Works on its own copy of the text: "2024-05-01" and "2024/05/01" both give "20240501", the form
// in which days are compared.
QString digitsOnly(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("[^0-9]")));
}

// The hand-over table comes first: the lookups below read 電子發票交付 even in a database where nothing
// was handed over yet, and its older rows get their number there.
void ensureAnswerTables(Connection &merge)
{
    ensureHandOverTable(merge);
    schema::ensureTables(merge, schema::answerTables(), schema::answerIndexes());
}

// Whether this answer file (by its path and bytes) was read before; records it when not.
bool readBefore(Connection &merge, const QString &path, const QByteArray &bytes)
{
    // Path and bytes count together. An unchanged ERR copy stays read after a resend, while the
    // same bytes found under another date or hour folder are new, and so is a file rewritten in
    // place.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    if (merge.value(QStringLiteral("SELECT 1 FROM 已讀回覆 WHERE 路徑 = ? AND 雜湊 = ?"), {path, hash}).isValid())
        return true;
    // Both callers are inside a transaction, so the mark and the states drawn from the file go in
    // together. A mark alone would hide the file from the next scan with its answers lost.
    merge.execute(QStringLiteral("INSERT INTO 已讀回覆 VALUES (?, ?, ?)"), {path, hash, now()});
    return false;
}

// The file name is the key, so a later answer overwrites an earlier one whatever the state was.
// 重送次數 starts at 0 and is not in the update list: a message resent once and then accepted keeps
// its 1.
void setState(Connection &merge, const QString &file, const QString &state, const QString &code, const QString &text,
              const QString &source)
{
    merge.execute(
        QStringLiteral("INSERT INTO 電子發票結果 (檔名, 狀態, 代碼, 說明, 時間, 回覆檔, 重送次數) "
                       "VALUES (?, ?, ?, ?, ?, ?, 0) ON CONFLICT (檔名) DO UPDATE SET 狀態 = excluded.狀態, "
                       "代碼 = excluded.代碼, 說明 = excluded.說明, 時間 = excluded.時間, 回覆檔 = excluded.回覆檔"),
        {file, state, code, text, now(), source});
}

// ProcessResult: one Info per result; the MIG lists no codes. A code of zeros only ("0000" in one
// implementation's tests, "00000" in another's script: which one the platform sends is not certain)
// is taken as accepted, any other as refused.
QList<PlatformAnswer> processResult(const XmlNode &root)
{
    QList<PlatformAnswer> answers;
    const QString kind = root.value(QStringLiteral("MessageInfo/MessageType"));
    const XmlNode *result = root.child(QStringLiteral("Result"));
    // An empty list is not an error: the scan marks the file as read and changes no state.
    if (!result)
        return answers;
    static const QRegularExpression zeros(QStringLiteral("^0+$"));
    static const QRegularExpression date(QStringLiteral("^20\\d{6}$"));
    for (const XmlNode *info : result->all(QStringLiteral("Info"))) {
        PlatformAnswer a;
        a.kind = kind;
        a.code = info->value(QStringLiteral("Code"));
        a.text = info->value(QStringLiteral("Description"));
        a.accepted = zeros.match(a.code).hasMatch();
        for (int i = 0; i < 5; ++i) {
            const QString p = info->value(QStringLiteral("Parameter%1").arg(i));
            if (p.isEmpty())
                continue;
            if (date.match(digitsOnly(p)).hasMatch() && p.size() <= 10 && a.day.isEmpty())
                a.day = digitsOnly(p);
            else if (a.number.isEmpty())
                a.number = p;
        }
        answers << a;
    }
    return answers;
}

// Gives one answer per invoice listed under Good or Failed. A mismatch in one message's counts
// throws, and the answers gathered from the messages before it go too, so a file counts wholly or
// not at all.
QList<PlatformAnswer> summaryResult(const XmlNode &root)
{
    QList<PlatformAnswer> answers;
    const XmlNode *list = root.child(QStringLiteral("DetailList"));
    if (!list)
        return answers;
    for (const XmlNode *message : list->all(QStringLiteral("Message"))) {
        const QString kind = message->value(QStringLiteral("Info/MessageType"));
        const XmlNode *result = message->child(QStringLiteral("ResultType"));
        if (!result)
            continue;
        // A count that is empty or no number reads as 0. Total 10 with Good 9 and Failed 1 passes;
        // with an empty Failed count the sum is 9 and the file is refused. The stated counts are
        // compared, not the number of invoices listed.
        const qint64 total = result->value(QStringLiteral("Total")).toLongLong();
        const qint64 good = result->value(QStringLiteral("Good/Count")).toLongLong();
        const qint64 failed = result->value(QStringLiteral("Failed/Count")).toLongLong();
        if (total != good + failed)
            refuse(QStringLiteral("%1 %2 的總數 %3 不等於成功 %4 加失敗 %5")
                       .arg(kind, message->value(QStringLiteral("Info/Id")))
                       .arg(total)
                       .arg(good)
                       .arg(failed));
        // The first pair names its type so that the element type of the list can be deduced; the
        // second follows it.
        for (const auto &[bucket, accepted] :
             {std::pair{QStringLiteral("Good"), true}, {QStringLiteral("Failed"), false}}) {
            const XmlNode *b = result->child(bucket);
            const XmlNode *invoices = b ? b->child(QStringLiteral("Invoices")) : nullptr;
            if (!invoices)
                continue;
            // Filled by position, so the order of PlatformAnswer's fields matters. No code is read
            // from a summary; a failure gets a fixed text instead.
            for (const XmlNode *invoice : invoices->all(QStringLiteral("Invoice")))
                answers << PlatformAnswer{kind,
                                          invoice->value(QStringLiteral("ReferenceNumber")),
                                          digitsOnly(invoice->value(QStringLiteral("InvoiceDate"))),
                                          accepted,
                                          QString(),
                                          accepted ? QString() : QStringLiteral("平台的每日彙總列為失敗")};
        }
    }
    return answers;
}

// The hand-over's file of the message an answer is about; empty when none here.
QString handedOverFile(Connection &merge, const PlatformAnswer &a)
{
    // Without a number there is no lookup, and the answer counts as unmatched.
    if (a.number.isEmpty())
        return {};
    // A number can have gone over more than once, say in two different years. The day narrows the
    // search, and among the rows that still fit the one recorded last is taken.
    return merge
        .value(
            QStringLiteral(
                "SELECT 檔名 FROM 電子發票交付 WHERE 訊息別 = ? AND 號碼 = ? AND (? = '' OR 日期 = ? OR 日期 IS NULL) "
                "ORDER BY rowid DESC LIMIT 1"),
            {a.kind, a.number, a.day, a.day})
        .toString();
}

// Why the client refused a file, when it left a note beside it (whether Turnkey 3.2 writes one, and
// under which name, is not certain: a file of the same name with .txt, .log or .err is read if there).
QString errNote(const QString &path)
{
    // For F0401_AB12345678.xml the first name tried is F0401_AB12345678.xml.txt. A note that
    // cannot be read is passed over for the next suffix, but the first one read ends the search
    // even when it is empty. simplified() folds line breaks, so the reason fits on one line.
    for (const char *suffix : {".txt", ".log", ".err"}) {
        const QString note = path + QLatin1String(suffix);
        if (QFileInfo(note).isFile()) {
            try {
                return QString::fromUtf8(input::readRegularFile(note, 4096)).simplified();
            } catch (const NaloError &) {
            }
        }
    }
    return {};
}

// Sorted by path, because a later file overwrites the state set by an earlier one and the order of
// a directory walk is not fixed. A folder that is not set or not there gives no files, so that
// side of the scan is passed over.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return files;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

} // namespace

// The root element alone decides how the file is read; its name plays no part here. Anything but
// the two forms throws, which the scan turns into a line of problems.
QList<PlatformAnswer> readPlatformAnswers(const QByteArray &bytes)
{
    QString problem;
    const std::optional<XmlDocument> doc = readAnswerXml(bytes, problem);
    if (!doc)
        refuse(problem);
    if (doc->root.name == QLatin1String("ProcessResult"))
        return processResult(doc->root);
    if (doc->root.name == QLatin1String("SummaryResult"))
        return summaryResult(doc->root);
    refuse(QStringLiteral("根元素是 %1，不是 ProcessResult 或 SummaryResult").arg(doc->root.name));
}

// Each file has its own transaction, and reading and parsing come before it opens, so an
// unreadable file neither stops the rest nor undoes what was recorded before it.
AnswerScan readTurnkeyAnswers(Connection &merge, const QString &turnkeyRoot, const QString &downloadFolder)
{
    AnswerScan scan;
    ensureAnswerTables(merge);
    // Refused by the client itself: UpCast/<group>/<code>/ERR/<date>/<hour>/<our file name>.
    if (!turnkeyRoot.isEmpty())
        for (const QString &path : filesBelow(QDir(turnkeyRoot).filePath(QStringLiteral("UpCast")))) {
            // In UpCast/B2SSTORAGE/F0401/ERR/20240501/10/F0401_AB12345678.xml the sections count
            // from 0, so section 3 is ERR. Files waiting in SRC fail this test, and a .txt note
            // beside a refused file fails the .xml test.
            const QString relative =
                QDir(turnkeyRoot).relativeFilePath(QFileInfo(path).absoluteFilePath()); // a relative root too
            if (relative.section(u'/', 3, 3) != QLatin1String("ERR") || !path.endsWith(QLatin1String(".xml")))
                continue;
            const QString name = QFileInfo(path).fileName();
            QByteArray bytes;
            try {
                bytes = input::readRegularFile(path, kMessageBounds.bytes, false);
            } catch (const NaloError &e) {
                // The file is not marked as read, so it is reported again at each scan until it
                // can be read or is gone.
                scan.problems << QStringLiteral("%1：%2").arg(path, e.detail());
                continue;
            }
            merge.inTransaction([&] {
                if (readBefore(merge, path, bytes))
                    return;
                // The file is already marked as read here, so an unmatched one is counted once and
                // not at every scan. The return leaves only the transaction's body; the loop goes
                // on.
                if (!merge.value(QStringLiteral("SELECT 1 FROM 電子發票交付 WHERE 檔名 = ?"), {name}).isValid()) {
                    ++scan.unmatched;
                    return;
                }
                const QString note = errNote(path);
                setState(merge, name, answer::TurnkeyRefused, QString(),
                         note.isEmpty() ? QStringLiteral("檔案在 %1").arg(relative) : note, relative);
                ++scan.refusedByTurnkey;
            });
        }
    // The platform's answers. Turnkey names them by suffix; where Turnkey 3.2 files them below its
    // download folder is not certain, so the whole folder is searched.
    for (const QString &path : filesBelow(downloadFolder)) {
        const QString name = QFileInfo(path).fileName();
        if (!name.contains(QLatin1String("ProcessResult"), Qt::CaseInsensitive)
            && !name.contains(QLatin1String("SummaryResult"), Qt::CaseInsensitive))
            continue;
        QList<PlatformAnswer> answers;
        QByteArray bytes;
        try {
            bytes = input::readRegularFile(path, kAnswerBounds.bytes, false);
            // Looks without marking, before the file is parsed. Marking it here would silence a
            // file that then fails to parse: the next scan would skip it instead of reporting it
            // again.
            if (merge
                    .value(QStringLiteral("SELECT 1 FROM 已讀回覆 WHERE 路徑 = ? AND 雜湊 = ?"),
                           {path,
                            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())})
                    .isValid())
                continue;
            answers = readPlatformAnswers(bytes);
        } catch (const NaloError &e) {
            scan.problems << QStringLiteral("%1：%2").arg(path, e.detail());
            continue;
        }
        merge.inTransaction([&] {
            // The result is not needed, since the look above ruled out a repeat; the call records
            // the file together with its states.
            readBefore(merge, path, bytes);
            for (const PlatformAnswer &a : answers) {
                const QString file = handedOverFile(merge, a);
                if (file.isEmpty()) {
                    ++scan.unmatched;
                    continue;
                }
                setState(merge, file, a.accepted ? answer::Accepted : answer::PlatformRefused, a.code, a.text, name);
                // The conditional picks the counter itself, not a copy, so the increment lands in
                // scan.
                ++(a.accepted ? scan.accepted : scan.refusedByPlatform);
            }
        });
    }
    return scan;
}

// With all three counters at 0 there is no first line. Unmatched answers do not appear in the
// text.
QStringList answerScanLines(const AnswerScan &scan)
{
    QStringList lines;
    if (scan.refusedByTurnkey + scan.accepted + scan.refusedByPlatform > 0)
        lines << QStringLiteral("上傳程式與平台的回覆：平台接受 %1 個，平台退回 %2 個，上傳程式退回 %3 個")
                     .arg(scan.accepted)
                     .arg(scan.refusedByPlatform)
                     .arg(scan.refusedByTurnkey);
    for (const QString &p : scan.problems)
        lines << QStringLiteral("回覆檔讀不出：%1").arg(p);
    return lines;
}

QList<MessageStatus> messageStatuses(Connection &merge, const StatusFilter &filter)
{
    QList<MessageStatus> found;
    ensureAnswerTables(merge);
    // "20240501A01nalosale2.einvoice" gives store "A01" and stall "2"; the stall is one character.
    // A name of another shape leaves both empty, and the message then drops out of a filter by
    // store or stall.
    static const QRegularExpression carried(QStringLiteral("^\\d{8}(.+)nalosale(.)\\.einvoice$"));
    merge.forEach(
        QStringLiteral("SELECT h.檔名, h.訊息別, h.號碼, h.日期, h.來源, h.交付時間, r.狀態, r.代碼, r.說明, "
                       "r.重送次數 FROM 電子發票交付 h LEFT JOIN 電子發票結果 r ON r.檔名 = h.檔名 ORDER BY h.rowid"),
        {}, [&](const QSqlQuery &q) {
            MessageStatus s;
            s.file = q.value(0).toString();
            s.kind = q.value(1).toString();
            s.number = q.value(2).toString();
            s.day = q.value(3).toString();
            const QRegularExpressionMatch m = carried.match(q.value(4).toString());
            s.store = m.captured(1);
            s.stall = m.captured(2);
            s.handedOverAt = q.value(5).toString();
            // No row in 電子發票結果 means no answer yet: the LEFT JOIN gives NULL and the message still
            // counts as handed over.
            s.state = q.value(6).isNull() ? answer::HandedOver : q.value(6).toString();
            s.code = q.value(7).toString();
            s.text = q.value(8).toString();
            s.resent = q.value(9).toInt();
            const QDate day = QDate::fromString(s.day, QStringLiteral("yyyyMMdd"));
            // Both ends of the span are inside it. A row without a readable day is left out as
            // soon as either date is given, because it cannot be placed; without dates it is
            // listed.
            if ((filter.from.isValid() && (!day.isValid() || day < filter.from))
                || (filter.to.isValid() && (!day.isValid() || day > filter.to))
                || (!filter.store.isEmpty() && s.store != filter.store)
                || (!filter.stall.isEmpty() && s.stall != filter.stall)
                || (filter.refusedOnly && s.state != answer::TurnkeyRefused && s.state != answer::PlatformRefused))
                return;
            found << s;
        });
    return found;
}

// The number alone names the message; of several that qualify, the one handed over last is taken,
// as the loop keeps overwriting target. No state changes until the checks have passed.
MessageStatus resendMessage(Connection &merge, const QString &number, const QString &turnkeyRoot,
                            const QString &schemaFolder, const QString &mendedFile)
{
    MessageStatus target;
    for (const MessageStatus &s : messageStatuses(merge))
        if (s.number == number
            && (s.state == answer::TurnkeyRefused || s.state == answer::PlatformRefused || s.state == kResending))
            target = s;
    // The second walk is for the wording: it tells a number never handed over from one whose
    // messages were not refused.
    if (target.file.isEmpty()) {
        QStringList states;
        for (const MessageStatus &s : messageStatuses(merge))
            if (s.number == number)
                states << QStringLiteral("%1 %2").arg(s.kind, s.state);
        refuse(states.isEmpty() ? QStringLiteral("沒有交付過號碼 %1 的訊息").arg(number)
                                : QStringLiteral("號碼 %1 的訊息沒有被退回（%2），不再交付")
                                      .arg(number, states.join(QStringLiteral("、"))));
    }
    const std::optional<MigKind> kind = kindFromCode(target.kind);
    if (!kind)
        refuse(QStringLiteral("訊息別 %1 不能重送").arg(target.kind));
    // The recorded name, whatever the mended file is called, so that later answers about it still
    // find their row.
    const QString source = QDir(turnkeySourceFolder(turnkeyRoot, *kind)).filePath(target.file);
    QString from = mendedFile;
    if (from.isEmpty()) {
        // The newest refused copy the client left in ERR.
        QDateTime newest;
        // newest starts invalid, which sorts before a valid time, so the first copy found is taken
        // and later ones only when they are newer.
        for (const QString &path : filesBelow(QFileInfo(turnkeyErrorFolder(turnkeyRoot, *kind)).absoluteFilePath()))
            if (QFileInfo(path).fileName() == target.file && QFileInfo(path).lastModified() > newest) {
                newest = QFileInfo(path).lastModified();
                from = path;
            }
        if (from.isEmpty() && target.state != kResending)
            refuse(QStringLiteral("找不到 %1 被退回的檔案：請給修正後的訊息檔").arg(target.file));
    }
    QByteArray bytes;
    if (!from.isEmpty()) {
        bytes = readBoundedXml(from, kMessageBounds, false);
        MigVerdict verdict = checkMessage(bytes);
        // The schema is tried only on a message that passed the rules, and verdict.kind is read
        // only behind valid().
        if (verdict.valid())
            verdict.problems << schemaProblems(bytes, *verdict.kind, schemaFolder);
        if (!verdict.valid())
            refuse(QStringLiteral("%1 還是不合規則：%2").arg(from, verdict.problems.join(QStringLiteral("；"))));
        // Without this, a mended file of another message would go out under this one's name.
        if (*verdict.kind != *kind || verdict.number != target.number)
            refuse(QStringLiteral("%1 是 %2 %3 的訊息，不是 %4 %5")
                       .arg(from, kindCode(*verdict.kind), verdict.number, target.kind, target.number));
    }
    // Marked first, so a crash between leaves the message "resending" (not refused): a second resend
    // then finishes it instead of handing it over twice.
    merge.inTransaction([&] {
        // SQLite counts the comparison as 1 or 0 and reads the state from before the update. A
        // refused message goes from 0 to 1; one already resending adds 0, so finishing an
        // interrupted resend is not counted twice.
        merge.execute(
            QStringLiteral(
                "UPDATE 電子發票結果 SET 狀態 = ?, 時間 = ?, 重送次數 = 重送次數 + (狀態 <> ?) WHERE 檔名 = ?"),
            {kResending, now(), kResending, target.file});
    });
    // A file of that name already in SRC, for example from a resend cut short after the write, is
    // left as it is.
    if (!bytes.isEmpty() && !QFileInfo::exists(source)) {
        durable::ensureFolder(QFileInfo(source).absolutePath());
        durable::OutputFile out(source);
        out.write(bytes);
        out.commit();
    }
    merge.inTransaction([&] {
        // The refusal's code and text go, so they do not show beside the new state; 重送次數 stays.
        merge.execute(
            QStringLiteral("UPDATE 電子發票結果 SET 狀態 = ?, 代碼 = NULL, 說明 = NULL, 時間 = ? WHERE 檔名 = ?"),
            {answer::Resent, now(), target.file});
    });
    // Read again for the new state and count; target was filled before the change.
    for (const MessageStatus &s : messageStatuses(merge))
        if (s.file == target.file)
            return s;
    return target;
}

} // namespace nalo::einvoice
