/*
 * Gives the head office its command-line access to the PostgreSQL sales history: creating the
 * tables, loading stall export files, reporting on a period and converting days back into a store
 * database. runHistory picks the subcommand by its first word and hands on the remaining words.
 * Each path parses its options first, then gets the connection string from historySetting, and
 * only then connects, so a mistyped command never reaches the database. Database errors arrive as
 * NaloError and leave through historyFailure.
 */
#include "Cli.h"
#include "history/HistoryConversion.h"
#include "history/HistoryLoad.h"
#include "history/HistoryReport.h"
#include "history/HistorySchema.h"
#include "platform/DeviceMap.h"
#include "shared/NaloError.h"

#include <QDate>

// The head office's sales history on PostgreSQL: naloctl history init | load | report.
namespace nalo::cli {

// Returns the problem as text, or nullopt when connection is ready to use. The out parameter may
// already be filled when a problem is returned, so callers must test the result before using it.
std::optional<QString> historySetting(QString &connection)
{
    try {
        connection = DeviceMap::load().historyDatabase();
        if (connection.isEmpty())
            return QStringLiteral("目前資料夾的 nalosale.ini 沒有設定銷售歷史資料庫（[history] database=）");
        // Reports a bad string by throwing, which the catch below turns into the returned text.
        history::checkConnectionString(connection);
    } catch (const NaloError &e) {
        return e.detail();
    }
    return std::nullopt;
}

namespace {

// A failure of the history in the user's terms: its reason, and what to do where the connection knows it.
// The number of a database failure says nothing the reason does not.
int historyFailure(const QString &what, const NaloError &e)
{
    return fail(e.number() == err::Database
                    ? QStringLiteral("%1：%2").arg(what, e.detail())
                    : QStringLiteral("%1（錯誤 %2）：%3").arg(what).arg(e.number()).arg(e.detail()));
}

} // namespace

// The options are members because parse later looks them up in the parser by the same objects; a
// command must therefore add these to its command line and keep this object until parsing is done.
HistoryPeriodOptions::HistoryPeriodOptions()
    : history(QStringLiteral("history"), QStringLiteral("從銷售歷史資料庫（nalosale.ini 的 [history]）")),
      from(QStringLiteral("from"), QStringLiteral("期間的第一天"), QStringLiteral("yyyy-mm-dd")),
      to(QStringLiteral("to"), QStringLiteral("期間的最後一天"), QStringLiteral("yyyy-mm-dd"))
{
}

// Has three outcomes: nullopt when --history is not set and always is false, a period with problem
// filled, or a usable period. With always true a value is returned in every case, which lets
// runHistoryReport dereference it directly. Callers must read problem before the dates, since from
// and to may be invalid when it is set.
std::optional<HistoryPeriod> HistoryPeriodOptions::parse(const QCommandLineParser &parser, bool always) const
{
    if (!always && !parser.isSet(history))
        return std::nullopt;
    HistoryPeriod period;
    // Reads one date option and leaves its complaint in period.problem. A missing option and an
    // impossible date such as 2024-02-30 both give an invalid QDate, each with its own message.
    const auto day = [&](const QCommandLineOption &option) {
        const QString name = option.names().first();
        if (!parser.isSet(option)) {
            period.problem = QStringLiteral("少了 --%1 yyyy-mm-dd").arg(name);
            return QDate();
        }
        const QDate value = QDate::fromString(parser.value(option), QStringLiteral("yyyy-MM-dd"));
        if (!value.isValid())
            period.problem = QStringLiteral("--%1 的日期「%2」不對，請寫成 yyyy-mm-dd，例如 2024-03-05")
                                 .arg(name, parser.value(option));
        return value;
    };
    period.from = day(from);
    // The second date is read only if the first was good; otherwise its complaint would overwrite
    // the first one.
    if (period.problem.isEmpty())
        period.to = day(to);
    // Both ends belong to the period, so equal dates are one day and pass; 2024-03-05 to
    // 2024-03-04 is refused.
    if (period.problem.isEmpty() && period.to < period.from)
        period.problem = QStringLiteral("--to 不可早於 --from");
    return period;
}

// Converts the days of the period from the history into the given store database. It does not look
// at period.problem, so the caller must have dealt with that beforehand.
int convertFromHistory(Connection &store, const consolidation::ConversionRequest &request, const HistoryPeriod &period)
{
    QString connection;
    if (const std::optional<QString> problem = historySetting(connection))
        return fail(*problem);
    QList<history::DayConversion> days;
    try {
        history::PgConnection db(connection);
        TerminalProgress progress(QStringLiteral("轉檔"));
        days = history::convertHistory(db, store, request, period.from, period.to, progress);
        progress.finish();
    } catch (const NaloError &e) {
        return historyFailure(QStringLiteral("從銷售歷史轉檔失敗"), e);
    }
    // Every day is reported, even after a bad one, and the highest code that reportConversion
    // returned becomes the exit code. With no days in the list the result stays kDone.
    int code = kDone;
    for (const history::DayConversion &day : days)
        code = std::max(code, reportConversion(day.result));
    // The count is the number of days that came back from the conversion, not the calendar length
    // of the period: a week with sales on five days prints 5.
    out() << QStringLiteral("%1 到 %2 有銷售的 %3 天已轉檔\n")
                 .arg(period.from.toString(Qt::ISODate), period.to.toString(Qt::ISODate))
                 .arg(days.size());
    out().flush();
    return code;
}

namespace {

int runHistoryInit(const QStringList &arguments)
{
    const CommandLine line{
        QStringLiteral("history init"),
        QString(),
        QStringLiteral("建立或升級 nalosale.ini 的 [history] database= 所設定的銷售歷史資料庫的資料表。"),
        {}};
    QCommandLineParser parser;
    // A value here means that parse has already settled the call, and it is the exit code to
    // return.
    if (const std::optional<int> done = parse(parser, line, arguments))
        return *done;
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("history init 不接受參數"), kUsage);
    QString connection;
    if (const std::optional<QString> problem = historySetting(connection))
        return fail(*problem);
    try {
        history::PgConnection db(connection);
        // The version found before the work, which is what tells the three messages apart: equal
        // to kSchemaVersion means nothing changed, 0 means there were no tables yet, and another
        // value is the version upgraded from.
        const int before = history::initHistory(db);
        if (before == history::kSchemaVersion)
            out() << QStringLiteral("銷售歷史資料庫已是第 %1 版，沒有改變\n").arg(before);
        else if (before == 0)
            out() << QStringLiteral("銷售歷史資料庫的資料表已建立（第 %1 版）\n").arg(history::kSchemaVersion);
        else
            out() << QStringLiteral("銷售歷史資料庫已從第 %1 版升級到第 %2 版\n")
                         .arg(before)
                         .arg(history::kSchemaVersion);
    } catch (const NaloError &e) {
        return historyFailure(QStringLiteral("銷售歷史資料庫無法建立"), e);
    }
    out().flush();
    return kDone;
}

// Dates of a file that a newer file of the stall holds are left as they are.
QString keptNewer(const history::BatchResult &result)
{
    // Empty when no date was held back, so callers can append it to their line without a test.
    return result.keptNewer ? QStringLiteral("（其中 %1 天以較新的檔案為準，沒有取代）").arg(result.keptNewer)
                            : QString();
}

// Checks the settings and the schema once, then lets loadBatches work through the files and prints
// one line per result. A refused file does not hide the results of the others; it only turns the
// exit code into kFailed.
int runHistoryLoad(const QStringList &arguments)
{
    const QCommandLineOption sessions(QStringLiteral("sessions"), QStringLiteral("同時用幾個連線載入（預設 4）"),
                                      QStringLiteral("N"), QStringLiteral("4"));
    const CommandLine line{
        QStringLiteral("history load"),
        QStringLiteral("檔案..."),
        QStringLiteral("把門市匯出檔（.txt 或載入後的 .bak，任何日期）存入銷售歷史資料庫，一個檔案一批：\n"
                       "每個門市、攤位的每一個交易日期留下帶有它的最新的檔案（檔名的日期）的資料，\n"
                       "較舊的檔案不會取代較新的；內容相同的略過。有一行讀不出的檔案整個不存入。\n"
                       "有檔案沒有存入時結束代碼是 1。"),
        {sessions}};
    QCommandLineParser parser;
    if (const std::optional<int> done = parse(parser, line, arguments))
        return *done;
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return fail(QStringLiteral("history load 要指定門市匯出檔\n請看 naloctl history load --help"), kUsage);
    bool ok = false;
    // Without the option the value is the default text 4, so it takes the same path as typed
    // input. Text that is no number, 0 and 33 are all refused.
    const int count = parser.value(sessions).toInt(&ok);
    if (!ok || count < 1 || count > 32)
        return fail(QStringLiteral("--sessions 要是 1 到 32 的數字"), kUsage);
    QString connection;
    if (const std::optional<QString> problem = historySetting(connection))
        return fail(*problem);
    try {
        // This connection serves only the schema check and closes with the block. loadBatches gets
        // the connection string instead, because it loads over several connections.
        history::PgConnection db(connection);
        history::requireHistory(db);
    } catch (const NaloError &e) {
        return historyFailure(QStringLiteral("銷售歷史資料庫"), e);
    }
    TerminalProgress progress(QStringLiteral("存入銷售歷史"));
    const QList<history::BatchResult> results = history::loadBatches(connection, files, count, progress);
    progress.finish();
    // For three files, one added with 120 rows, one unchanged and one refused, the closing line
    // says 3 files, 120 rows stored and 1 not stored, and the command returns kFailed.
    int refused = 0;
    qint64 rows = 0;
    for (const history::BatchResult &result : results) {
        switch (result.outcome) {
        case history::BatchOutcome::Added:
            out() << QStringLiteral("已存入 %1：%2 筆%3\n").arg(result.name).arg(result.rows).arg(keptNewer(result));
            rows += result.rows;
            break;
        case history::BatchOutcome::Replaced:
            out() << QStringLiteral("已取代 %1：%2 筆（這個檔案先前存入的資料已刪除）%3\n")
                         .arg(result.name)
                         .arg(result.rows)
                         .arg(keptNewer(result));
            rows += result.rows;
            break;
        // Adds nothing to rows, because the total counts what this run stored.
        case history::BatchOutcome::Unchanged:
            out() << QStringLiteral("略過 %1：與已存入的內容相同\n").arg(result.name);
            break;
        case history::BatchOutcome::Refused:
            ++refused;
            // A line number of 0 means that the refusal concerns no particular line, so the
            // shorter message is used.
            err() << (result.line > 0 ? QStringLiteral("naloctl：%1 沒有存入：第 %2 行：%3\n")
                                            .arg(result.name)
                                            .arg(result.line)
                                            .arg(result.reason)
                                      : QStringLiteral("naloctl：%1 沒有存入：%2\n").arg(result.name, result.reason));
            break;
        }
        // Stands outside the switch because this warning is independent of the outcome and can
        // follow any of the lines above.
        if (!result.differs.isEmpty())
            err() << QStringLiteral("naloctl：%1 與 %2 是同一個門市匯出檔，內容卻不同：留下的是最後給的那一個\n")
                         .arg(result.name, result.differs.join(QStringLiteral("、")));
    }
    out() << QStringLiteral("共 %1 個檔案，存入 %2 筆，%3 個沒有存入\n").arg(results.size()).arg(rows).arg(refused);
    out().flush();
    err().flush();
    return refused ? kFailed : kDone;
}

// Checks the dates and the grouping before the settings are read, so usage errors come out even
// where no history database is set up.
int runHistoryReport(const QStringList &arguments)
{
    const HistoryPeriodOptions period;
    const QCommandLineOption store(QStringLiteral("store"), QStringLiteral("只看這個門市代號"), QStringLiteral("代號"));
    const QCommandLineOption stall(QStringLiteral("stall"), QStringLiteral("只看這個攤位代號"), QStringLiteral("N"));
    const QCommandLineOption by(QStringLiteral("by"), QStringLiteral("依日期、攤位或料號分列（預設 day）"),
                                QStringLiteral("day|stall|product"), QStringLiteral("day"));
    const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("以 CSV 輸出，給試算表用"));
    const CommandLine line{QStringLiteral("history report"),
                           QString(),
                           QStringLiteral("從銷售歷史資料庫列出一段期間的營業額、筆數、發票數與數量。"),
                           {period.from, period.to, store, stall, by, csv}};
    QCommandLineParser parser;
    if (const std::optional<int> done = parse(parser, line, arguments))
        return *done;
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("history report 不接受參數「%1」").arg(parser.positionalArguments().join(u' ')),
                    kUsage);
    // The report always reads the history.
    const HistoryPeriod dates = *period.parse(parser, true);
    if (!dates.problem.isEmpty())
        return fail(dates.problem + QStringLiteral("\n請看 naloctl history report --help"), kUsage);
    history::ReportRequest request;
    request.from = dates.from;
    request.to = dates.to;
    // An option that was not given yields an empty string, so store and stall stay empty unless
    // the user narrows the report.
    request.store = parser.value(store);
    request.stall = parser.value(stall);
    // The comparison is case-sensitive, so Day is refused; leaving the option out gives day.
    const QString grouping = parser.value(by);
    if (grouping == QLatin1String("day"))
        request.by = history::ReportGrouping::Day;
    else if (grouping == QLatin1String("stall"))
        request.by = history::ReportGrouping::Stall;
    else if (grouping == QLatin1String("product"))
        request.by = history::ReportGrouping::Product;
    else
        return fail(QStringLiteral("--by 要是 day、stall 或 product，不是「%1」").arg(grouping), kUsage);
    QString connection;
    if (const std::optional<QString> setting = historySetting(connection))
        return fail(*setting);
    try {
        history::PgConnection db(connection);
        // The whole table is fetched before anything is printed, so a failing query leaves no
        // partial report on the output.
        const history::ReportTable table = history::historyReport(db, request);
        out() << (parser.isSet(csv) ? history::csvTable(table) : history::plainTable(table));
    } catch (const NaloError &e) {
        return historyFailure(QStringLiteral("銷售歷史報表失敗"), e);
    }
    out().flush();
    return kDone;
}

} // namespace

int runHistory(const QStringList &arguments)
{
    const QString usage =
        QStringLiteral("用法：naloctl history init | load 檔案... | report --from 日期 --to 日期 [選項]\n"
                       "各項的選項：naloctl history init|load|report --help");
    if (arguments.isEmpty())
        return fail(usage, kUsage);
    const QString what = arguments.first();
    // Drops the subcommand's name, so each handler sees only its own options. This is also why
    // history load --help reaches the help of load and not the branch below.
    const QStringList rest = arguments.mid(1);
    if (what == QLatin1String("init"))
        return runHistoryInit(rest);
    if (what == QLatin1String("load"))
        return runHistoryLoad(rest);
    if (what == QLatin1String("report"))
        return runHistoryReport(rest);
    // Help that was asked for goes to the normal output with kDone, while the same text after a
    // missing subcommand counts as a usage error.
    if (what == QLatin1String("--help") || what == QLatin1String("-h")) {
        out() << usage << u'\n';
        out().flush();
        return kDone;
    }
    return fail(QStringLiteral("history 沒有「%1」這一項\n").arg(what) + usage, kUsage);
}

} // namespace nalo::cli
