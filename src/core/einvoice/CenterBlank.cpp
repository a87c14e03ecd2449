/*
 * Collects the unused numbers of an ended period from the ledger, writes them as E0402 messages
 * into the upload client's source folder and marks the booklets as reported. Control runs in
 * strict stages: refusals first, then building and checking every message, then the files, then
 * the records in one transaction, and last the booklet files of the stalls concerned. Until the
 * checks are over no message file is written, so a refusal leaves the upload folder as it was.
 */
#include "einvoice/CenterBlank.h"

#include "data/Schema.h"
#include "einvoice/Allocation.h"
#include "einvoice/Booklets.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/MigOutbox.h"
#include "einvoice/MigRules.h"
#include "einvoice/MigXml.h"
#include "einvoice/TurnkeyHandOver.h"
#include "shared/DurableFiles.h"
#include "shared/NaloError.h"
#include "shared/OutputFile.h"
#include "shared/Today.h"

#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QSet>
#include <QSqlQuery>

namespace nalo::einvoice {

namespace {

[[noreturn]] void refuse(const QString &why)
{
    throw NaloError(err::InvalidArgument, why);
}

// The same form serves for the messages and as the key that matches ledger rows against the
// missing stalls, so both have to be built here.
QString stallName(const QString &store, const QString &stall)
{
    return store + u'-' + stall;
}

} // namespace

QString blankSourceFolder(const QString &turnkeyRoot)
{
    return turnkeySourceFolder(turnkeyRoot, MigKind::E0402);
}

// A stall with no row in 攤位回報 comes out of the LEFT JOIN with a null date and counts as missing. A
// last date equal to periodEnd is enough to count as closed. Stalls whose booklets of the period
// were all returned are not waited for.
QStringList stallsWithoutClosingFile(Connection &merge, const QString &period)
{
    QStringList missing;
    schema::ensureTables(merge, schema::bookletTables(), schema::bookletIndexes());
    const QString after = today::digits(periodEnd(period));
    merge.forEach(
        QStringLiteral("SELECT DISTINCT b.門市, b.攤位 FROM 發票本 b LEFT JOIN 攤位回報 r ON r.門市 = b.門市 AND "
                       "r.攤位 = b.攤位 WHERE b.期別 = ? AND b.門市 IS NOT NULL AND b.狀態 <> ? AND "
                       "(r.最後日期 IS NULL OR r.最後日期 < ?) ORDER BY b.門市, b.攤位"),
        {period, booklet::Returned, after},
        [&](const QSqlQuery &q) { missing << stallName(q.value(0).toString(), q.value(1).toString()); });
    return missing;
}

CenterBlankResult reportBlanks(Connection &merge, const QString &companyBan, const QString &period,
                               const CenterBlankOptions &options, const QString &turnkeyRoot,
                               const QString &bookletFolder)
{
    if (!validPeriod(period))
        refuse(QStringLiteral("期別「%1」不對：民國年三碼加雙月兩碼，例如 11402").arg(period));
    // On the day periodEnd itself the report is allowed.
    if (today::date() < periodEnd(period))
        refuse(QStringLiteral("%1 還沒有結束，到 %2 才能申報空白號碼")
                   .arg(periodName(period), periodEnd(period).toString(QStringLiteral("yyyy/MM/dd"))));
    if (const std::optional<QString> problem = turnkeyProblem(turnkeyRoot))
        refuse(*problem);
    CenterBlankResult result;
    result.missingStalls = stallsWithoutClosingFile(merge, period);
    if (!result.missingStalls.isEmpty() && !options.withoutMissing)
        refuse(QStringLiteral("這些攤位還沒送來 %1 之後的匯出檔，它們的號碼還可能在用：%2。等它們的檔案載入，"
                              "或加 --without-missing 先申報其他的（這些攤位的發票本不列入）")
                   .arg(periodEnd(period).toString(QStringLiteral("yyyy/MM/dd")),
                        result.missingStalls.join(QStringLiteral("、"))));
    // With withoutMissing the run goes on, and this set keeps the booklets of these stalls out of
    // the ranges, since their numbers may still be in use.
    const QSet<QString> open(result.missingStalls.begin(), result.missingStalls.end());

    // Per track: the blank part of each booklet, in order; adjacent parts join.
    QMap<QString, QList<std::pair<qint64, qint64>>> blanks;
    QList<qint64> reported;
    QSet<QString> stallsTouched;
    // The order by track and first number is what lets a blank part be joined by looking only at
    // the last range of its track.
    merge.forEach(QStringLiteral("SELECT rowid, 字軌, 起號, 迄號, 狀態, 門市, 攤位, 下一號 FROM 發票本 WHERE 期別 = ? "
                                 "ORDER BY 字軌, 起號"),
                  {period}, [&](const QSqlQuery &q) {
                      const QString state = q.value(4).toString();
                      const QString stall = stallName(q.value(5).toString(), q.value(6).toString());
                      // A booklet never given has no store and so belongs to no open stall; it is
                      // always considered.
                      if (!q.value(5).isNull() && open.contains(stall))
                          return;
                      // A free booklet is blank from its first number, another from its next
                      // number. An empty next number reads as 0, and max then falls back to the
                      // first number. For 12345600 to 12345649 with next number 12345620, the
                      // blank part is 12345620 to 12345649.
                      const qint64 from = state == booklet::Free
                                              ? q.value(2).toLongLong()
                                              : std::max(q.value(7).toLongLong(), q.value(2).toLongLong());
                      const qint64 to = q.value(3).toLongLong();
                      // Every number was used; the booklet adds no range and keeps its state.
                      if (from > to)
                          return;
                      QList<std::pair<qint64, qint64>> &track = blanks[q.value(1).toString()];
                      // A tail ending at 12345649 and a booklet starting at 12345650 become one
                      // range, which keeps the count of ranges down.
                      if (!track.isEmpty() && track.last().second + 1 == from)
                          track.last().second = to;
                      else
                          track.append({from, to});
                      reported << q.value(0).toLongLong();
                      // The tab separates store and stall so that they can be taken apart again at
                      // the end. The set gives each stall one rewritten file, however many
                      // booklets it had.
                      if (!q.value(5).isNull())
                          stallsTouched << q.value(5).toString() + u'\t' + q.value(6).toString();
                  });
    for (auto it = blanks.cbegin(); it != blanks.cend(); ++it) {
        const bool before =
            merge.value(QStringLiteral("SELECT 1 FROM 空白申報 WHERE 期別 = ? AND 字軌 = ?"), {period, it.key()})
                .isValid();
        if (before && !options.replace)
            refuse(QStringLiteral("%1 字軌 %2 的空白號碼已經申報過；要以這次的取代平台上的，請加 --replace")
                       .arg(period, it.key()));
        // 25,000 ranges give three messages of 10,000, 10,000 and 5,000; mid stops at the end of
        // the list by itself.
        for (qsizetype first = 0; first < it.value().size(); first += kMaxBlankRanges) {
            MigBlank blank{companyBan, companyBan, kGeneralTaxType, period, it.key(), {}};
            for (const auto &[from, to] : it.value().mid(first, kMaxBlankRanges))
                blank.ranges << MigBlankRange{invoiceNumber(QString(), from), invoiceNumber(QString(), to)};
            result.messages << blank;
        }
    }
    // Every message is checked before any is written: one refused, none goes.
    QList<std::pair<MigVerdict, QByteArray>> checked;
    for (const MigBlank &blank : result.messages) {
        const QByteArray xml = migXml(blank);
        const MigVerdict verdict = checkMessage(xml);
        if (!verdict.valid())
            refuse(QStringLiteral("%1 %2 的 E0402 不合規則：%3")
                       .arg(period, blank.track, verdict.problems.join(QStringLiteral("；"))));
        checked.append({verdict, xml});
    }
    // The table has to exist before the leftover files are looked up in it below.
    ensureHandOverTable(merge);
    const QString folder = blankSourceFolder(turnkeyRoot);
    durable::ensureFolder(folder);
    QSet<QString> names;
    for (const auto &message : checked)
        names << messageFileName(MigKind::E0402, message.first.number);
    // A run cut short before its record left files no one recorded; those not written again now (the
    // ledger moved since) go, so the upload client never gets two reports of one track.
    const QStringList left = QDir(folder).entryList({QStringLiteral("E0402_%1*.xml").arg(period)}, QDir::Files);
    // A file is removed only if this run does not write it again, its track is being reported now
    // and no hand-over record names it. The track is found at position 11, after the six
    // characters of "E0402_" and the five of the period: E0402_11512AB gives AB.
    for (const QString &name : left)
        if (!names.contains(name) && blanks.contains(name.mid(11, 2))
            && !merge.value(QStringLiteral("SELECT 1 FROM 電子發票交付 WHERE 檔名 = ?"), {name}).isValid())
            durable::removeDurably(QDir(folder).filePath(name));
    // The files first, on disk for good, then the record and the ledger in one transaction: a crash
    // between leaves the track unrecorded, and the next run writes the same file again and records it.
    for (const auto &message : checked) {
        durable::OutputFile out(QDir(folder).filePath(messageFileName(MigKind::E0402, message.first.number)));
        out.write(message.second);
        out.commit();
        result.written << out.path();
    }
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
    // This has to be finished before the booklet files are written, because writeBookletFile picks
    // the blank ranges by the state set here.
    merge.inTransaction([&] {
        for (const auto &message : checked) {
            const QString &number = message.first.number;
            const QString name = messageFileName(MigKind::E0402, number);
            merge.execute(QStringLiteral("INSERT INTO 空白申報 VALUES (?, ?, ?, ?)"),
                          {period, number.mid(5, 2), name, now});
            // The file name can already have a record when a track is reported again; REPLACE then
            // renews it instead of adding a second one.
            merge.execute(
                QStringLiteral("INSERT OR REPLACE INTO 電子發票交付 (檔名, 訊息別, 來源, 交付時間, 號碼, 日期) "
                               "VALUES (?, 'E0402', '總公司', ?, ?, NULL)"),
                {name, now, number});
        }
        // The rows include booklets reported earlier, which are simply marked again. One in state
        // 已用完 keeps that state.
        for (const qint64 rowid : reported)
            merge.execute(QStringLiteral("UPDATE 發票本 SET 狀態 = ?, 更新日期 = ? WHERE rowid = ? AND 狀態 <> ?"),
                          {booklet::Blank, today::shortText(), rowid, booklet::UsedUp});
    });
    // The stalls learn that these numbers are closed.
    for (const QString &stall : stallsTouched)
        writeBookletFile(merge, companyBan, stall.section(u'\t', 0, 0), stall.section(u'\t', 1, 1), bookletFolder);
    return result;
}

} // namespace nalo::einvoice
