/*
 * Carries out the einvoice subcommands that work on the head office's merge file, and the one by
 * which a store takes in a booklet file. Where refuseAtAStall is used, it runs before kMergeFile
 * is opened, so a wrong folder ends the command early. The work is done by einvoice and
 * consolidation functions inside a try, and a NaloError becomes a message and a failing exit code.
 * Status, resend and reconcile first read the Turnkey answers into the merge connection, so that
 * they act on the newest results.
 */
#include "Cli.h"
#include "consolidation/EinvoiceReconcile.h"
#include "data/StoreCheck.h"
#include "einvoice/Allocation.h"
#include "einvoice/Booklets.h"
#include "einvoice/CenterBlank.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/StallBooklets.h"
#include "einvoice/TurnkeyAnswers.h"
#include "platform/DeviceMap.h"
#include "shared/NaloError.h"

#include <QDir>

// naloctl einvoice allocation and booklets at the head office, numbers take at the stall: the numbers
// go from the platform's file to the ledger, from the ledger to each stall's booklet file, and from
// that file into the stall.
namespace nalo::cli {

namespace {

// The head office's company BAN: its own profile's.
QString companyBan()
{
    // A Connection without arguments reads the store's own profile, unlike the
    // Connection(kMergeFile) of the callers. It is local, so it is gone before they open the merge
    // file, and they call this inside their try so that an error here is reported like their own.
    Connection store;
    return loadStoreInfo(store).統一編號;
}

// An empty result means go on; a value is the exit code of a refusal already reported, which the
// caller returns as it is. The word in what only names the subcommand in the message.
std::optional<int> refuseAtAStall(const QString &what)
{
    if (isHeadOffice())
        return std::nullopt;
    return fail(QStringLiteral("einvoice %1 只在總公司執行：目前的資料夾 %2 沒有 %3")
                    .arg(what, QDir::currentPath(), kMergeFile));
}

// The end of the range is formatted with an empty track, so the track letters stand once, before
// the first number.
QString bookletText(const einvoice::BookletLine &b)
{
    return QStringLiteral("%1 %2-%3")
        .arg(b.period, einvoice::invoiceNumber(b.track, b.from), einvoice::invoiceNumber(QString(), b.to));
}

// Shared by a single gift and by each gift of an applied plan, so both report in the same form.
void printGiven(const einvoice::GivenBooklets &given)
{
    QStringList parts;
    for (const einvoice::BookletLine &b : given.booklets)
        parts << bookletText(b);
    out() << QStringLiteral("已配發給門市 %1 攤位 %2：%3 本（%4）\n")
                 .arg(given.store, given.stall)
                 .arg(given.booklets.size())
                 .arg(parts.join(QStringLiteral("、")));
    // An empty file name means that the booklets were given but no booklet file was written. That
    // is a notice, not a failure: the exit code stays with the caller.
    if (given.file.isEmpty())
        out() << QStringLiteral("注意：nalosale.ini 沒有設定 folders/booklets，發票本檔沒有寫出\n");
    else
        out() << QStringLiteral("已寫出發票本檔 %1，隨 pnmaster.txt 送到攤位\n")
                     .arg(QDir::toNativeSeparators(given.file));
}

} // namespace

int runEinvoiceAllocation(const QStringList &rest)
{
    // The size is tested first because rest[0] may not be read on a shorter list.
    if (rest.size() != 2 || rest[0] != QLatin1String("import"))
        return fail(
            QStringLiteral("用法：naloctl einvoice allocation import 檔案（財政部平台下載的配號 CSV 或 E0501）"),
            kUsage);
    if (const std::optional<int> refused = refuseAtAStall(QStringLiteral("allocation")))
        return *refused;
    try {
        // Read before the merge file is opened: without the company's BAN there is nothing to pass
        // to the import.
        const QString ban = companyBan();
        Connection merge(kMergeFile);
        const einvoice::AllocationImport result = einvoice::importAllocation(merge, rest[1], ban);
        // Importing the same file again is not an error. It reports that nothing changed and still
        // ends with kDone.
        if (result.sameFile)
            out() << QStringLiteral("%1 先前已匯入，沒有改變\n").arg(rest[1]);
        else
            out() << QStringLiteral("已匯入 %1：%2 段字軌，%3 本發票本")
                         .arg(rest[1])
                         .arg(result.ranges)
                         .arg(result.booklets)
                  << (result.alreadyThere > 0 ? QStringLiteral("（%1 段先前已由別的檔案匯入）").arg(result.alreadyThere)
                                              : QString())
                  << u'\n';
    } catch (const NaloError &e) {
        // The text promises that nothing was stored, so importAllocation has to be all or nothing
        // whenever it throws.
        return fail(QStringLiteral("配號檔沒有匯入，什麼都沒有存：\n%1").arg(e.detail()));
    }
    out().flush();
    return kDone;
}

// The word give hands a number of booklets to one stall. The word plan lists a proposal per stall
// and, with --apply, hands those out through the same giveBooklets call.
int runEinvoiceBooklets(const QStringList &rest, const BookletOptions &options)
{
    // On an empty list value(0) yields an empty string instead of reading out of range, so it can
    // stand before the size test.
    const QString what = rest.value(0);
    if (rest.size() != 1 || (what != QLatin1String("give") && what != QLatin1String("plan")))
        return fail(QStringLiteral(
                        "用法：naloctl einvoice booklets give --store 門市 --stall 攤位 --count 本數 [--period 期別]\n"
                        "      naloctl einvoice booklets plan [--period 期別] [--apply]"),
                    kUsage);
    if (const std::optional<int> refused = refuseAtAStall(QStringLiteral("booklets")))
        return *refused;
    // Resolved once, so the proposals and the booklets given from them belong to the same period.
    const QString period = einvoice::periodOrToday(options.period);
    try {
        const QString ban = companyBan();
        const DeviceMap map = DeviceMap::load();
        Connection merge(kMergeFile);
        if (what == QLatin1String("give")) {
            // toInt clears ok for an empty text as well as for one that is no number, so a missing
            // --count is caught by the same test. Only that is decided here; the number itself is
            // passed on to giveBooklets.
            bool ok = false;
            const int count = options.count.toInt(&ok);
            if (options.store.isEmpty() || options.stall.isEmpty() || !ok)
                return fail(QStringLiteral("booklets give 要 --store 門市代號、--stall 攤位代號與 --count 本數"),
                            kUsage);
            printGiven(
                einvoice::giveBooklets(merge, ban, options.store, options.stall, count, period, map.bookletFolder()));
        } else {
            const QList<einvoice::StallPlan> plans = einvoice::planBooklets(merge, period, map.bookletMargin());
            out() << QStringLiteral("期別 %1（%2）的配發建議：上期用量加 %3 本，至少 1 本\n")
                         .arg(period, einvoice::periodName(period))
                         .arg(map.bookletMargin());
            out() << QStringLiteral("門市   攤位  上期用量  本期已有  建議配發\n");
            for (const einvoice::StallPlan &p : plans)
                out() << QStringLiteral("%1  %2  %3  %4  %5\n")
                             .arg(p.store.leftJustified(5), p.stall.leftJustified(4))
                             .arg(p.used, 8)
                             .arg(p.held, 8)
                             .arg(p.proposed, 8);
            // The list of proposals was complete before the first gift, so what this loop gives
            // does not shift the figures of later stalls. A stall with a proposal of 0 is passed
            // over, and each of the others gets its own giveBooklets call and report.
            if (options.apply)
                for (const einvoice::StallPlan &p : plans)
                    if (p.proposed > 0)
                        printGiven(einvoice::giveBooklets(merge, ban, p.store, p.stall, p.proposed, period,
                                                          map.bookletFolder()));
            if (!options.apply)
                out() << QStringLiteral("加 --apply 照建議配發\n");
        }
    } catch (const NaloError &e) {
        return fail(QStringLiteral("發票本沒有配發：%1").arg(e.detail()));
    }
    out().flush();
    return kDone;
}

int runNumbersTake(const QStringList &rest)
{
    if (rest.size() != 1)
        return fail(QStringLiteral("用法：naloctl einvoice numbers take 發票本檔"), kUsage);
    // This runs against the store's own database and not the merge file, so the folder must pass
    // storeStartProblem instead of the head office test.
    if (const std::optional<QString> problem = storeStartProblem())
        return fail(*problem);
    try {
        Connection store;
        // The store's profile goes along with the file, so that takeBookletFile can compare the
        // booklets with the stall that is taking them.
        const einvoice::BookletTake take = einvoice::takeBookletFile(store, loadStoreInfo(store), rest[0]);
        out() << einvoice::bookletTakeLine(take) << u'\n';
    } catch (const NaloError &e) {
        return fail(QStringLiteral("發票本沒有收下，號碼沒有改變：%1").arg(e.detail()));
    }
    out().flush();
    return kDone;
}

namespace {

// Quotes a field only if a comma, a quote or a line break would split or garble the row, and
// doubles the quotes inside: a"b becomes "a""b", while plain text stays bare. The parameter is a
// copy, so replace leaves the caller's text alone.
QString csvField(QString text)
{
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n'))
        return u'"' + text.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return text;
}

} // namespace

int runEinvoiceStatus(const QStringList &rest, const StatusOptions &options)
{
    if (!rest.isEmpty())
        return fail(
            QStringLiteral(
                "用法：naloctl einvoice status [--from yyyy-mm-dd] [--to yyyy-mm-dd] [--store 門市] [--stall 攤位] "
                "[--refused] [--csv]"),
            kUsage);
    if (const std::optional<int> refused = refuseAtAStall(QStringLiteral("status")))
        return *refused;
    // The braces fill StatusFilter by position: start day, end day, store, stall, refused. Store
    // and stall are both strings, so swapping them would compile and filter wrongly.
    einvoice::StatusFilter filter{QDate::fromString(options.from, QStringLiteral("yyyy-MM-dd")),
                                  QDate::fromString(options.to, QStringLiteral("yyyy-MM-dd")), options.store,
                                  options.stall, options.refused};
    // fromString returns an invalid date for a missing option and for a bad one alike, so the
    // option's text tells them apart. No --from passes with an invalid date in the filter, while
    // 2027-02-30 is refused.
    if ((!options.from.isEmpty() && !filter.from.isValid()) || (!options.to.isEmpty() && !filter.to.isValid()))
        return fail(QStringLiteral("--from 與 --to 的日期請寫成 yyyy-mm-dd，例如 2027-01-05"), kUsage);
    QList<einvoice::MessageStatus> all;
    try {
        const DeviceMap map = DeviceMap::load();
        Connection merge(kMergeFile);
        // Reading the answers comes before the query so that the listing includes them. The scan
        // lines go to err(), which keeps them out of the table or CSV written to out().
        for (const QString &line : einvoice::answerScanLines(
                 einvoice::readTurnkeyAnswers(merge, map.turnkeyFolder(), map.turnkeyDownloadFolder())))
            err() << line << u'\n';
        all = einvoice::messageStatuses(merge, filter);
    } catch (const NaloError &e) {
        return fail(e.detail());
    }
    if (options.csv)
        out() << QStringLiteral("訊息別,號碼,日期,門市,攤位,交付時間,狀態,代碼,說明,重送次數\n");
    else
        out() << QStringLiteral("訊息別 號碼                 日期      門市 攤位 狀態\n");
    for (const einvoice::MessageStatus &s : all) {
        if (options.csv) {
            QStringList fields;
            // The order must match the CSV header above, ten columns from message kind to resend
            // count; a new field needs a place in both.
            for (const QString &f : {s.kind, s.number, s.day, s.store, s.stall, s.handedOverAt, s.state, s.code, s.text,
                                     QString::number(s.resent)})
                fields << csvField(f);
            out() << fields.join(u',') << u'\n';
        } else {
            QString line = QStringLiteral("%1  %2  %3  %4  %5  %6")
                               .arg(s.kind, s.number.leftJustified(18), s.day, s.store.leftJustified(4),
                                    s.stall.leftJustified(3), s.state);
            // trimmed() works on the filled text and drops the space left at its end when there is
            // a code but no explanation.
            if (!s.code.isEmpty() || !s.text.isEmpty())
                line += QStringLiteral("：%1 %2").arg(s.code, s.text).trimmed();
            if (s.resent > 0)
                line += QStringLiteral("（重送 %1 次）").arg(s.resent);
            out() << line << u'\n';
        }
    }
    // Left out for CSV, where a closing sentence would be read as one more row.
    if (!options.csv)
        out() << QStringLiteral("共 %1 個訊息\n").arg(all.size());
    out().flush();
    err().flush();
    return kDone;
}

int runEinvoiceResend(const QStringList &rest)
{
    if (rest.isEmpty() || rest.size() > 2)
        return fail(QStringLiteral("用法：naloctl einvoice resend 號碼 [修正後的訊息檔]"), kUsage);
    if (const std::optional<int> refused = refuseAtAStall(QStringLiteral("resend")))
        return *refused;
    try {
        const DeviceMap map = DeviceMap::load();
        Connection merge(kMergeFile);
        // The returned scan is not used here. The call is made for its effect on the merge file: a
        // refusal that has just arrived must be known before resendMessage looks at the message.
        einvoice::readTurnkeyAnswers(merge, map.turnkeyFolder(), map.turnkeyDownloadFolder());
        // The number is upper-cased, so ab12345678 is looked up as AB12345678. Without a second
        // argument rest.value(1) is an empty string, which stands for no corrected file.
        const einvoice::MessageStatus s = einvoice::resendMessage(merge, rest[0].toUpper(), map.turnkeyFolder(),
                                                                  map.migSchemaFolder(), rest.value(1));
        out() << QStringLiteral("已把 %1 %2 再交付一次（第 %3 次重送）\n").arg(s.kind, s.number).arg(s.resent);
    } catch (const NaloError &e) {
        return fail(QStringLiteral("沒有重送：%1").arg(e.detail()));
    }
    out().flush();
    return kDone;
}

int runCenterBlank(const QString &period, const BlankOptions &options)
{
    try {
        const QString ban = companyBan();
        const DeviceMap map = DeviceMap::load();
        Connection merge(kMergeFile);
        // The two flags in braces go by position, withoutMissing first and replace second. Both
        // are bool, so an exchange would go unnoticed by the compiler.
        const einvoice::CenterBlankResult result = einvoice::reportBlanks(
            merge, ban, period, {options.withoutMissing, options.replace}, map.turnkeyFolder(), map.bookletFolder());
        // These stalls have not sent their files, so their booklets are not part of the messages.
        // The notice goes to err() and the report still continues.
        if (!result.missingStalls.isEmpty())
            err() << QStringLiteral("注意：這些攤位還沒送來期後的檔案，它們的發票本沒有列入：%1\n")
                         .arg(result.missingStalls.join(QStringLiteral("、")));
        if (result.messages.isEmpty())
            out() << QStringLiteral("期別 %1 沒有空白號碼要申報\n").arg(period);
        // The marker %1 occurs twice, so one track serves both ends: AB with 12345630 and 12345649
        // prints AB12345630 到 AB12345649.
        for (const einvoice::MigBlank &blank : result.messages)
            for (const einvoice::MigBlankRange &range : blank.ranges)
                out() << QStringLiteral("空白號碼 %1%2 到 %1%3\n").arg(blank.track, range.begin, range.end);
        for (const QString &path : result.written)
            out() << QStringLiteral("已寫出 %1\n").arg(QDir::toNativeSeparators(path));
    } catch (const NaloError &e) {
        return fail(QStringLiteral("空白號碼沒有申報：%1").arg(e.detail()));
    }
    out().flush();
    err().flush();
    return kDone;
}

int runEinvoiceReconcile(const QStringList &rest, const StatusOptions &options)
{
    const consolidation::ReconcileFilter filter{QDate::fromString(options.from, QStringLiteral("yyyy-MM-dd")),
                                                QDate::fromString(options.to, QStringLiteral("yyyy-MM-dd")),
                                                options.store, options.stall};
    // Both days are required here, unlike in status. A missing option and a malformed one both
    // give an invalid date, so isValid() covers the two cases without a look at the option's text.
    if (!rest.isEmpty() || !filter.from.isValid() || !filter.to.isValid())
        return fail(
            QStringLiteral(
                "用法：naloctl einvoice reconcile --from yyyy-mm-dd --to yyyy-mm-dd [--store 門市] [--stall 攤位] [--csv]"),
            kUsage);
    if (const std::optional<int> refused = refuseAtAStall(QStringLiteral("reconcile")))
        return *refused;
    consolidation::Reconciliation result;
    try {
        const DeviceMap map = DeviceMap::load();
        Connection merge(kMergeFile);
        // Brings the answers up to date first, since the accepted, refused and pending columns
        // depend on them.
        einvoice::readTurnkeyAnswers(merge, map.turnkeyFolder(), map.turnkeyDownloadFolder());
        result = consolidation::reconcile(merge, QDir::currentPath(), filter);
    } catch (const NaloError &e) {
        return fail(e.detail());
    }
    const QString header =
        options.csv
            ? QStringLiteral("日期,門市,攤位,門市檔張數,門市檔金額,已交付,平台接受,退回,待回覆,作廢,折讓,F0401總計\n")
            : QStringLiteral("日期        門市 攤位 門市檔 金額      交付 接受 退回 待回覆 作廢 折讓 F0401總計\n");
    out() << header;
    for (const consolidation::ReconcileRow &r : result.rows) {
        // The twelve fields follow the order of both headers and serve both forms. In the plain
        // form the first arg call fills the markers %1 to %9 and the second fills %10 to %12, so a
        // new column means changing the headers, this list, the format string and the arg calls
        // together.
        const QStringList fields{r.day.toString(QStringLiteral("yyyy/MM/dd")),
                                 r.store,
                                 r.stall,
                                 QString::number(r.inFiles),
                                 QString::number(r.fileAmount),
                                 QString::number(r.handedOver),
                                 QString::number(r.accepted),
                                 QString::number(r.refused),
                                 QString::number(r.pending),
                                 QString::number(r.voids),
                                 QString::number(r.allowances),
                                 QString::number(r.messageAmount)};
        if (options.csv) {
            QStringList quoted;
            for (const QString &f : fields)
                quoted << csvField(f);
            out() << quoted.join(u',') << u'\n';
        } else
            out() << QStringLiteral("%1  %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12\n")
                         .arg(fields[0], fields[1].leftJustified(4), fields[2].leftJustified(4),
                              fields[3].rightJustified(6), fields[4].rightJustified(9), fields[5].rightJustified(4),
                              fields[6].rightJustified(4), fields[7].rightJustified(4), fields[8].rightJustified(6))
                         .arg(fields[9].rightJustified(4), fields[10].rightJustified(4), fields[11].rightJustified(9));
    }
    // With --csv the missing items go to err(), so that out() carries rows only; otherwise they
    // follow the table. The parentheses are needed because << binds tighter than the conditional
    // operator.
    for (const QString &m : result.missing)
        (options.csv ? err() : out()) << QStringLiteral("缺：") << m << u'\n';
    out().flush();
    err().flush();
    return kDone;
}

} // namespace nalo::cli
