/*
 * Runs the daily batch jobs from the command line: a store's export, and at the head office the
 * load, the conversion and the hand-over of e-invoice messages. Each job checks its arguments and
 * the folder before it opens a database, does its work inside one try block, and turns a NaloError
 * into a message and exit code 1. The results are declared outside that block, because they are
 * reported after it. A job can finish its main work and still return 1 when single files or
 * messages had problems.
 */
#include "Cli.h"
#include "consolidation/EinvoiceDeadlines.h"
#include "consolidation/InvoiceConversion.h"
#include "consolidation/StoreExport.h"
#include "consolidation/StoreFileLoad.h"
#include "data/Connection.h"
#include "data/StoreCheck.h"
#include "einvoice/HeadOfficeDay.h"
#include "einvoice/MigStall.h"
#include "einvoice/TurnkeyHandOver.h"
#include "history/HistoryLoad.h"
#include "platform/DeviceMap.h"
#include "setup/HeadOfficeMerge.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QDir>

// The day's batch jobs: the store's export, and at the head office the load of the stores' files and
// the conversion. They work in the current folder, as the program does.
namespace nalo::cli {

namespace {

// The command line of a job that works in the current folder and takes no arguments.
std::optional<int> parseJob(QCommandLineParser &parser, const CommandLine &line, const QStringList &arguments)
{
    // An exit code from parse() is passed on first: after --help or a wrong option the positional
    // arguments no longer matter.
    if (const std::optional<int> done = parse(parser, line, arguments))
        return done;
    if (parser.positionalArguments().isEmpty())
        return std::nullopt;
    return fail(QStringLiteral("%1 不接受參數「%2」；它在目前的資料夾工作\n請看 naloctl %1 --help")
                    .arg(line.name, parser.positionalArguments().join(u' ')),
                kUsage);
}

// Returns nullopt at the head office, so the job goes on; elsewhere it reports the refusal and
// gives kFailed, not kUsage, since the command line itself was right.
std::optional<int> refuseAtAStore(const QString &name)
{
    if (isHeadOffice())
        return std::nullopt;
    return fail(QStringLiteral("%1 只在總公司執行：目前的資料夾 %2 沒有 %3（以 naloctl init --head-office 建立）")
                    .arg(name, QDir::currentPath(), kMergeFile));
}

} // namespace

// Writes the day's export file first and then carries the waiting e-invoice messages along with
// it. The exit code depends on the messages as well: 1 can mean that the export file was written
// but a message stayed behind.
int runExport(const QStringList &arguments)
{
    const CommandLine line{
        QStringLiteral("export"),
        QString(),
        QStringLiteral("把門市銷售主檔中沒有作廢的每一筆匯出成當天的門市匯出檔（例如 20030512A01nalosale2.txt），\n"
                       "寫到 nalosale.ini 的匯出資料夾（folders/export），同名的舊檔會被取代。\n"
                       "還沒帶出的電子發票訊息寫到它旁邊的資料夾（例如 20030512A01nalosale2.einvoice），\n"
                       "和匯出檔一起送到總公司；沒有帶出的訊息會列出原因，結束代碼是 1。"),
        {}};
    QCommandLineParser parser;
    if (const std::optional<int> done = parseJob(parser, line, arguments))
        return *done;
    // Asked before the database is opened, so that an unreadable store gets its own explanation
    // and not a general export error.
    if (const std::optional<QString> problem = storeReadProblem())
        return fail(*problem);
    einvoice::CarryResult carried;
    try {
        Connection store;
        const StoreInfo profile = loadStoreInfo(store);
        TerminalProgress progress(QStringLiteral("匯出"));
        const DeviceMap map = DeviceMap::load();
        const consolidation::ExportResult result =
            consolidation::exportDay(store, profile, today::date(), map.exportFolder(), progress);
        progress.finish();
        out() << QStringLiteral("已匯出 %1：%2 筆\n").arg(QDir::toNativeSeparators(result.path)).arg(result.records);
        // Has to follow exportDay, as it needs the path of the file just written. If the export
        // throws, no message is carried.
        carried = einvoice::carryWithExport(store, profile, result.path, einvoice::StallMessages::of(map));
    } catch (const NaloError &e) {
        return fail(QStringLiteral("匯出失敗（錯誤 %1）：%2").arg(e.number()).arg(e.detail()));
    }
    // The stream is chosen by the text itself: lines that begin with 已帶出 go to stdout, the others
    // to stderr. Changing that wording in carryLines would silently move the lines to the other
    // stream.
    for (const QString &line : einvoice::carryLines(carried))
        (line.startsWith(QStringLiteral("已帶出")) ? out() : err()) << line << u'\n';
    out().flush();
    err().flush();
    return carried.problems.isEmpty() ? kDone : kFailed;
}

// Prints the outcome of one whole merge day. The work is done in setup::mergeStoreFiles; what
// follows sorts the results into normal output and trouble, and any trouble makes the exit code 1
// even when other files were loaded.
int runMerge(const QStringList &arguments)
{
    const CommandLine line{
        QStringLiteral("merge"),
        QString(),
        QStringLiteral(
            "總公司：清空門市合併銷售檔（總合銷售檔），載入目前資料夾的門市匯出檔（檔名依序，最多 10 個），\n"
            "載入的檔案改名為 .bak，並重建產品銷售表。有一行讀不出的檔案整個不載入，保留原檔名；\n"
            "有這樣的檔案時結束代碼是 1。nalosale.ini 設定了 [history] 時，每個載入的檔案也在改名前\n"
            "存入銷售歷史資料庫，存不進去的檔案保留原檔名，結束代碼是 1。\n"
            "載入的門市檔旁的電子發票訊息（例如 20240305A01nalosale2.einvoice 資料夾）交付到\n"
            "nalosale.ini 的上傳程式資料夾（folders/turnkey）下的 UpCast/B2SSTORAGE/<訊息別>/SRC，每個只交付一次；\n"
            "不合規則的訊息列出檔名與原因，不交付，結束代碼是 1。門市檔帶有訊息而上傳程式的資料夾不能用時，\n"
            "什麼都不載入，結束代碼是 1；交付中斷時，下次載入或 naloctl einvoice handover 會交付剩下的訊息。"),
        {}};
    QCommandLineParser parser;
    if (const std::optional<int> done = parseJob(parser, line, arguments))
        return *done;
    if (const std::optional<int> refused = refuseAtAStore(line.name))
        return *refused;
    consolidation::LoadResult result;
    einvoice::HandOverResult handOver;
    einvoice::EinvoiceDay einvoiceDay;
    QList<consolidation::Deadline> deadlines;
    try {
        const DeviceMap map = DeviceMap::load();
        Connection merge(kMergeFile);
        TerminalProgress progress(QStringLiteral("載入"));
        // The day lives only inside the try block, so its four parts are copied to the variables
        // above for the report.
        setup::MergeDay day = setup::mergeStoreFiles(merge, QDir::currentPath(), progress, map);
        progress.finish();
        result = day.load;
        handOver = day.handOver;
        einvoiceDay = day.einvoice;
        deadlines = day.deadlines;
    } catch (const NaloError &e) {
        return fail(QStringLiteral("載入失敗（錯誤 %1），總合銷售檔沒有改變：%2").arg(e.number()).arg(e.detail()));
    }
    // Starts with the refused files and is only ever raised below, so a later good result cannot
    // hide an earlier problem.
    bool trouble = !result.refused.isEmpty();
    for (const consolidation::LoadedFile &loaded : result.loaded) {
        out() << QStringLiteral("已載入 %1：%2 筆\n").arg(loaded.name).arg(loaded.lines);
        // The file's rows are in the table, so it is listed as loaded; but as it keeps its name,
        // the next load picks it up again. That is why this counts as trouble.
        if (!loaded.renameProblem.isEmpty()) {
            trouble = true;
            err() << QStringLiteral("naloctl：%1 已載入，但無法改名為 %2：%3；下次載入會再載入一次\n")
                         .arg(loaded.name, consolidation::loadedName(loaded.name), loaded.renameProblem);
        }
        if (!loaded.historyProblem.isEmpty()) {
            trouble = true;
            err() << QStringLiteral("naloctl：%1 已載入，但沒有存入銷售歷史，檔名不變：%2；下次載入會再載入一次\n")
                         .arg(loaded.name, loaded.historyProblem);
        }
    }
    // A line number above 0 names the line that could not be read. With 0 the reason concerns the
    // file as a whole, and the message leaves the line out.
    for (const consolidation::RefusedFile &refused : result.refused)
        err() << (refused.line > 0
                      ? QStringLiteral("naloctl：%1 沒有載入，檔名不變：第 %2 行%3\n")
                            .arg(refused.name)
                            .arg(refused.line)
                            .arg(QStringLiteral("：") + refused.reason)
                      : QStringLiteral("naloctl：%1 沒有載入，檔名不變：%2\n").arg(refused.name, refused.reason));
    out() << QStringLiteral("總合銷售檔現有 %1 筆（%2 個檔案）\n").arg(result.rows).arg(result.loaded.size());
    // One flag decides for the whole list: if the hand-over was troubled, even its ordinary lines
    // go to stderr.
    for (const QString &line : einvoice::handOverLines(handOver))
        (handOver.troubled() ? err() : out()) << line << u'\n';
    trouble = trouble || handOver.troubled() || einvoiceDay.troubled();
    for (const QString &line : einvoiceDay.lines())
        out() << line << u'\n';
    // Deadlines are only a reminder on stdout; they do not change the exit code.
    for (const QString &line : consolidation::deadlineLines(deadlines))
        out() << line << u'\n';
    out().flush();
    err().flush();
    return trouble ? kFailed : kDone;
}

// Converts either the single day of today::date() from the merge file or, with --history, a period
// from the sales history. Both ways share one request, which says where to write and which of the
// two files are wanted.
int runConvert(const QStringList &arguments)
{
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("只寫發票明細表 yyyymmddinv.txt"));
    const QCommandLineOption mrg(QStringLiteral("mrg"), QStringLiteral("只寫轉MRG檔 yyyymmddinv.mrg"));
    const HistoryPeriodOptions period;
    const CommandLine line{
        QStringLiteral("convert"),
        QString(),
        QStringLiteral("總公司：把總合銷售檔中當天（--today）的發票寫成發票明細表與會計轉帳檔（轉MRG檔），\n"
                       "寫到 nalosale.ini 的轉檔資料夾（folders/conversion）。沒有 --list 或 --mrg 時兩個都寫。\n"
                       "料號主檔找不到的料號或太長的欄位會全部列出，轉MRG檔就不寫，結束代碼是 1。\n"
                       "加 --history --from --to：從銷售歷史資料庫轉期間內有銷售的每一天，每天一組檔案。"),
        {list, mrg, period.history, period.from, period.to}};
    QCommandLineParser parser;
    if (const std::optional<int> done = parseJob(parser, line, arguments))
        return *done;
    if (const std::optional<int> refused = refuseAtAStore(line.name))
        return *refused;
    // nullopt means that --history was not given. A wrong period is a usage error and is reported
    // before any database is touched.
    const std::optional<HistoryPeriod> fromHistory = period.parse(parser);
    if (fromHistory && !fromHistory->problem.isEmpty())
        return fail(fromHistory->problem, kUsage);
    if (const std::optional<QString> problem = storeReadProblem())
        return fail(*problem);
    consolidation::ConversionResult result;
    try {
        Connection store;
        consolidation::ConversionRequest request;
        request.day = today::date();
        // The store code comes from the field 地區等級 of the store's own profile, not from the merge
        // file.
        request.storeCode = loadStoreInfo(store).地區等級;
        request.folder = DeviceMap::load().conversionFolder();
        // Neither option means both files. --list alone gives list = true and transfer = false,
        // --mrg alone the reverse, and naming both gives both again.
        const bool one = parser.isSet(list) || parser.isSet(mrg);
        request.list = !one || parser.isSet(list);
        request.transfer = !one || parser.isSet(mrg);
        // Returning from inside the try block lets a NaloError of the history conversion reach the
        // handler below. The merge file is not opened on this path.
        if (fromHistory)
            return convertFromHistory(store, request, *fromHistory);
        Connection merge(kMergeFile);
        TerminalProgress progress(QStringLiteral("轉檔"));
        result = consolidation::convertDay(merge, store, request, progress);
        progress.finish();
    } catch (const NaloError &e) {
        return fail(QStringLiteral("轉檔失敗（錯誤 %1）：%2").arg(e.number()).arg(e.detail()));
    }
    return reportConversion(result);
}

// An empty path means that the file was not written, and its line is left out. The invoice list
// can therefore be reported as written while the problems below still make the exit code 1.
int reportConversion(const consolidation::ConversionResult &result)
{
    if (!result.listPath.isEmpty())
        out() << QStringLiteral("已寫出發票明細表 %1：%2 張發票\n")
                     .arg(QDir::toNativeSeparators(result.listPath))
                     .arg(result.listedInvoices);
    if (!result.transferPath.isEmpty())
        out() << QStringLiteral("已寫出轉MRG檔 %1：%2 張傳票，%3 筆明細\n")
                     .arg(QDir::toNativeSeparators(result.transferPath))
                     .arg(result.vouchers)
                     .arg(result.itemLines);
    // stdout is emptied first so that on a terminal the problems appear after the files they
    // belong to.
    out().flush();
    if (result.problems.isEmpty())
        return kDone;
    err() << QStringLiteral("naloctl：轉MRG檔沒有寫出，有 %1 個問題：\n").arg(result.problems.size());
    for (const QString &problem : result.problems)
        err() << QStringLiteral("  ") << problem << u'\n';
    err().flush();
    return kFailed;
}

// Hands over the messages still pending from earlier loads, without loading any store file. It
// gets the words after the subcommand and does not go through parse(), so it checks for extra
// arguments itself.
int runEinvoiceHandOver(const QStringList &rest)
{
    if (!rest.isEmpty())
        return fail(QStringLiteral("用法：naloctl einvoice handover"), kUsage);
    if (const std::optional<int> refused = refuseAtAStore(QStringLiteral("einvoice handover")))
        return *refused;
    einvoice::HandOverResult handOver;
    try {
        Connection merge(kMergeFile);
        handOver = einvoice::handOverPending(merge, DeviceMap::load());
    } catch (const NaloError &e) {
        return fail(e.detail());
    }
    const QStringList lines = einvoice::handOverLines(handOver);
    // No lines means that nothing was waiting; this is said outright, and the exit code still
    // follows troubled().
    if (lines.isEmpty())
        out() << QStringLiteral("沒有等著交付的電子發票訊息\n");
    for (const QString &line : lines)
        (handOver.troubled() ? err() : out()) << line << u'\n';
    out().flush();
    err().flush();
    return handOver.troubled() ? kFailed : kDone;
}

} // namespace nalo::cli
