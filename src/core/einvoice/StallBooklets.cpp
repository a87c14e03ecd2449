/*
 * Brings invoice numbers into a stall's store and checks that they can be used. Booklet files from
 * the head office go through takeBookletBytes, which tests everything before it writes, while
 * typed ranges go through addConfirmedRange and need a second person's name. Both note where each
 * range came from. bookletsAndSelfCheckMessage ties it together: it takes a waiting file, then
 * runs numbersSelfCheck on the result, and puts both outcomes in one message.
 */
#include "einvoice/StallBooklets.h"

#include "data/Schema.h"
#include "einvoice/EinvoiceRules.h"
#include "shared/DurableFiles.h"
#include "shared/InputFiles.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace nalo::einvoice {

namespace {

const QString kFromHeadOffice = QStringLiteral("總公司發票本");
// These texts are stored with each range, and confirmedRanges selects by this one. Changing it
// would hide the ranges already typed in.
const QString kTyped = QStringLiteral("手動登錄");

[[noreturn]] void refuse(const QString &why)
{
    throw NaloError(err::InvalidArgument, why);
}

QString rangeText(const QString &track, qint64 from, qint64 to)
{
    return QStringLiteral("%1 到 %2").arg(invoiceNumber(track, from), invoiceNumber(track, to));
}

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// The values go in by column position, so their order must match the table's. The table must exist
// before the call. For a booklet file confirmedBy is empty and typedBy holds the file's name.
void recordSource(Connection &store, const NumberRange &r, const QString &source, const QString &confirmedBy,
                  const QString &typedBy)
{
    store.execute(QStringLiteral("INSERT INTO 電子發票號碼來源 VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {r.period, r.track, r.from, r.to, source, confirmedBy, typedBy, now()});
}

} // namespace

// Takes all new booklets of the file or none: a refusal on any of them throws before the
// transaction begins. The tables may have been created by then, but no range has been recorded.
BookletTake takeBookletBytes(Connection &store, const StoreInfo &profile, const QByteArray &bytes, const QString &name)
{
    const BookletFile file = readBookletFile(bytes);
    if (file.ban != profile.統一編號)
        refuse(QStringLiteral("這是統一編號 %1 的發票本，本店的統一編號是 %2").arg(file.ban, profile.統一編號));
    if (file.store != profile.地區等級.trimmed() || file.stall != profile.攤位代號.trimmed())
        refuse(QStringLiteral("這是門市 %1 攤位 %2 的發票本，本機是門市 %3 攤位 %4")
                   .arg(file.store, file.stall, profile.地區等級.trimmed(), profile.攤位代號.trimmed()));
    schema::ensureEinvoiceTables(store);
    schema::ensureTables(store, schema::numberSourceTables());
    BookletTake take;
    take.file = name;
    const QString current = periodOf(today::date());
    QList<const BookletLine *> fresh;
    for (const BookletLine &b : file.booklets) {
        // The same period, track and both ends mean the booklet was taken before. This comes ahead
        // of the other tests because an old booklet would fail them: its period may have ended,
        // and it overlaps itself in the store. A file that repeats old booklets beside new ones
        // can thus still be taken.
        const bool same =
            store
                .value(
                    QStringLiteral("SELECT 1 FROM 電子發票字軌 WHERE 期別 = ? AND 字軌 = ? AND 起號 = ? AND 迄號 = ?"),
                    {b.period, b.track, b.from, b.to})
                .isValid();
        if (same) {
            ++take.alreadyHad;
            continue;
        }
        // Periods are five digits, year then month, so text order is time order: "11502" comes
        // before "11504". Booklets of coming periods are accepted early.
        if (b.period < current)
            refuse(QStringLiteral("發票本 %1 是已經結束的期別 %2（%3）")
                       .arg(rangeText(b.track, b.from, b.to), b.period, periodName(b.period)));
        if (const std::optional<QString> clash = overlapProblem(store, b.track, b.from, b.to))
            refuse(QStringLiteral("發票本 %1 的號碼本機曾經有過，不能再用：%2")
                       .arg(rangeText(b.track, b.from, b.to), *clash));
        // Two ranges overlap when each starts no later than the other ends. A blank 12345630 to
        // 12345649 meets the booklet 12345600 to 12345649 this way. The period is not compared,
        // since a number of a track is unique across periods.
        for (const BookletLine &blank : file.blanks)
            if (blank.track == b.track && blank.from <= b.to && b.from <= blank.to)
                refuse(QStringLiteral("發票本 %1 的號碼已申報為空白號碼").arg(rangeText(b.track, b.from, b.to)));
        // New booklets are not in the store yet, so overlapProblem cannot see a clash between two
        // of them; the list of those accepted so far is searched instead.
        for (const BookletLine *other : fresh)
            if (other->track == b.track && other->from <= b.to && b.from <= other->to)
                refuse(QStringLiteral("發票本 %1 與檔案裡的 %2 重疊")
                           .arg(rangeText(b.track, b.from, b.to), rangeText(other->track, other->from, other->to)));
        // Checks the rest, such as whole booklets and the store profile. It takes numbers as typed
        // text, hence the conversion to digits without a track.
        if (const std::optional<QString> problem = rangeProblem(
                store, b.period, b.track, invoiceNumber(QString(), b.from), invoiceNumber(QString(), b.to)))
            refuse(QStringLiteral("發票本 %1：%2").arg(rangeText(b.track, b.from, b.to), *problem));
        fresh << &b;
    }
    // Ranges, their sources and the closed blanks are stored together or not at all. Closing moves
    // the next number past the end: for 12345600 to 12345649 with next 12345630, a blank from
    // 12345630 to 12345649 sets next to 12345650. Reading the same file again then matches no row,
    // so the blank is not counted twice.
    store.inTransaction([&] {
        for (const BookletLine *b : fresh) {
            // The next number starts at the first one, as nothing of the booklet has been issued.
            const NumberRange r{b->period, b->track, b->from, b->to, b->from};
            store.execute(QStringLiteral("INSERT INTO 電子發票字軌 VALUES (?, ?, ?, ?, ?, ?)"),
                          {r.period, r.track, r.from, r.to, r.next, today::shortText()});
            recordSource(store, r, kFromHeadOffice, QString(), name);
            take.taken << r;
        }
        // Numbers the head office reported blank are closed: none of them may be issued afterwards.
        for (const BookletLine &blank : file.blanks)
            take.blanked += store.execute(
                QStringLiteral(
                    "UPDATE 電子發票字軌 SET 下一號 = 迄號 + 1 WHERE 期別 = ? AND 字軌 = ? AND 起號 <= ? AND "
                    "迄號 = ? AND 下一號 <= ?"),
                {blank.period, blank.track, blank.from, blank.to, blank.from});
    });
    return take;
}

BookletTake takeBookletFile(Connection &store, const StoreInfo &profile, const QString &path)
{
    return takeBookletBytes(store, profile, input::readRegularFile(path, 4 * 1024 * 1024), QFileInfo(path).fileName());
}

std::optional<BookletTake> takeWaitingBookletFile(Connection &store, const StoreInfo &profile, const QString &folder)
{
    const QString path = QDir(folder).filePath(bookletFileName(profile.地區等級, profile.攤位代號));
    if (!QFileInfo::exists(path))
        return std::nullopt;
    // The file is renamed only after its booklets are stored. When taking it throws, it keeps its
    // name and is tried again at the next call.
    BookletTake take = takeBookletFile(store, profile, path);
    // Like pnmaster.txt: renamed once taken, so it is not read again.
    durable::renameDurably(path, path.left(path.size() - 4) + QStringLiteral(".bak"));
    return take;
}

QString bookletTakeLine(const BookletTake &take)
{
    QStringList parts;
    for (const NumberRange &r : take.taken)
        parts << QStringLiteral("%1 %2").arg(r.period, rangeText(r.track, r.from, r.to));
    QString line = take.taken.isEmpty() ? QStringLiteral("發票本檔 %1 沒有新的發票本").arg(take.file)
                                        : QStringLiteral("已收下發票本檔 %1 的 %2 本：%3")
                                              .arg(take.file)
                                              .arg(take.taken.size())
                                              .arg(parts.join(QStringLiteral("、")));
    // The two notes are added only when their count is above zero, also after the text saying that
    // nothing new came.
    if (take.alreadyHad > 0)
        line += QStringLiteral("（%1 本先前已收下）").arg(take.alreadyHad);
    if (take.blanked > 0)
        line += QStringLiteral("；%1 段號碼已由總公司申報空白，不再開立").arg(take.blanked);
    return line;
}

NumberRange addConfirmedRange(Connection &store, const QString &period, const QString &track, const QString &from,
                              const QString &to, const QString &confirmedBy)
{
    // Tested before addRange, so a missing name leaves nothing recorded. A name of spaces counts
    // as missing.
    if (confirmedBy.trimmed().isEmpty())
        refuse(QStringLiteral("手動登錄號碼要有第二個人確認：加上 --confirmed-by 姓名"));
    NumberRange r = addRange(store, period, track, from, to);
    schema::ensureTables(store, schema::numberSourceTables());
    // The person typing is taken from the USER environment variable and the confirming one from
    // the argument; the two are not compared.
    recordSource(store, r, kTyped, confirmedBy.trimmed(), qEnvironmentVariable("USER"));
    return r;
}

QList<ConfirmedRange> confirmedRanges(Connection &store)
{
    QList<ConfirmedRange> found;
    // A store that has never noted a source lacks the table; that means an empty list, and the
    // table is not created just for reading.
    if (!store.value(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE name = '電子發票號碼來源'")).isValid())
        return found;
    store.forEach(QStringLiteral("SELECT 期別, 字軌, 起號, 迄號, 確認人, 登錄時間 FROM 電子發票號碼來源 WHERE 來源 = ? "
                                 "ORDER BY rowid"),
                  {kTyped}, [&](const QSqlQuery &q) {
                      // The source table keeps no next number, so next is filled with 0. Do not
                      // use used() or left() on these ranges.
                      found << ConfirmedRange{{q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(),
                                               q.value(3).toLongLong(), 0},
                                              q.value(4).toString(),
                                              q.value(5).toString()};
                  });
    return found;
}

// Gathers every problem found instead of stopping at the first. A store without ranges issues no
// e-invoices and is not checked at all.
QStringList numbersSelfCheck(Connection &store, const StoreInfo &profile)
{
    QStringList problems;
    if (!anyRange(store))
        return problems;
    // The pattern keeps dates in another form out of the maximum, which is taken as text and would
    // be misled by them. The clock matters because today's date decides the period whose numbers
    // are used.
    const QString lastSale =
        store.value(QStringLiteral("SELECT max(交易日期) FROM 銷售主檔 WHERE 交易日期 LIKE '____/__/__'")).toString();
    if (!lastSale.isEmpty() && today::shortText() < lastSale)
        problems << QStringLiteral("電腦的日期 %1 早於最後一筆銷售的 %2：請先校正電腦的時鐘，以免發票開在錯的期別")
                        .arg(today::shortText(), lastSale);
    if (!validBan(profile.統一編號))
        problems << QStringLiteral("門市資料的統一編號「%1」檢查碼不符").arg(profile.統一編號);
    // The last row inserted stands for the newest invoice. The result is empty when none was
    // issued, and the comparison is then skipped.
    const QString seller =
        store.value(QStringLiteral("SELECT 賣方統一編號 FROM 電子發票 ORDER BY rowid DESC LIMIT 1")).toString();
    if (!seller.isEmpty() && seller != profile.統一編號)
        problems
            << QStringLiteral("門市資料的統一編號 %1 與最後一張電子發票的賣方 %2 不同").arg(profile.統一編號, seller);
    const QString period = periodOf(today::date());
    if (numbersLeft(store, period) <= 0)
        problems << QStringLiteral("本期（%1）沒有可用的字軌號碼：請總公司配發發票本").arg(periodName(period));
    // A number at or past a range's next number already issued means the next sale would repeat it.
    store.forEach(QStringLiteral("SELECT r.字軌, r.下一號, max(e.發票號碼) FROM 電子發票字軌 r JOIN 電子發票 e ON "
                                 "substr(e.發票號碼, 1, 2) = r.字軌 AND e.期別 = r.期別 AND "
                                 "CAST(substr(e.發票號碼, 3) AS INTEGER) BETWEEN r.下一號 AND r.迄號 GROUP BY r.rowid"),
                  {}, [&](const QSqlQuery &q) {
                      // One line per range, naming the highest issued number among those still to
                      // be given. With next 12345610 and AB12345612 already issued in that period,
                      // the range is reported although 12345610 itself is free.
                      problems << QStringLiteral("字軌的下一號是 %1，但 %2 已經開立過：號碼會重複，請通知總公司")
                                      .arg(invoiceNumber(q.value(0).toString(), q.value(1).toLongLong()),
                                           q.value(2).toString());
                  });
    return problems;
}

std::optional<Message> bookletsAndSelfCheckMessage(Connection &store, const StoreInfo &profile, const QString &folder,
                                                   bool selfCheck)
{
    QStringList lines;
    bool trouble = false;
    // A refused file must not stop the self-check, so the refusal becomes a line of the message.
    // Exceptions of other types pass through.
    try {
        if (const std::optional<BookletTake> take = takeWaitingBookletFile(store, profile, folder))
            lines << bookletTakeLine(*take);
    } catch (const NaloError &e) {
        trouble = true;
        lines << QStringLiteral("發票本檔沒有收下，號碼沒有改變：%1").arg(e.detail());
    }
    // Runs after the file is taken, so a booklet that has just arrived already counts as numbers
    // left for the period.
    if (selfCheck) {
        const QStringList problems = numbersSelfCheck(store, profile);
        trouble = trouble || !problems.isEmpty();
        lines += problems;
    }
    // No waiting file and no problem means there is nothing to show.
    if (lines.isEmpty())
        return std::nullopt;
    return Message{lines.join(u'\n'), QStringLiteral("電子發票號碼"),
                   trouble ? BoxIcon::Exclamation : BoxIcon::Information};
}

} // namespace nalo::einvoice
