/*
 * Holds what the naloctl commands share: the command table, the two output streams, the progress
 * line, and the parsing of options with its help and error texts. A command passes its CommandLine
 * to parse(), which reports wrong options through parseProblem() and fail(), prints commandHelp()
 * for --help, and otherwise applies the day through applyToday(). An exit code coming back from
 * parse() means the command is finished; nullopt means it goes on.
 */
#include "Cli.h"

#include "shared/Today.h"

#include <QDate>
#include <QRegularExpression>

#include <cstdio>
#include <unistd.h>

namespace nalo::cli {

namespace {

const QString kTodayOption = QStringLiteral("today");

// Gives the left column of the help table: "-h, --help" for an option with two names, "--today
// yyyy-mm-dd" for one that takes a value. One-letter names get a single dash.
QString optionLine(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString text = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        text += u' ' + option.valueName();
    return text;
}

// Columns a text takes on a terminal: the Chinese characters take two.
int displayWidth(const QString &text)
{
    // Characters from U+1100 on count as two columns, so "門市A" is 5 wide although its size() is 3.
    int width = 0;
    for (const QChar ch : text)
        width += ch.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

QString optionTable(const QList<QCommandLineOption> &options)
{
    // Two passes: the widest left column has to be known before any row can be padded. With
    // "--today yyyy-mm-dd" (18 columns) as the widest, "-h, --help" (10) is followed by 18 + 2 -
    // 10 = 10 spaces.
    int width = 0;
    for (const QCommandLineOption &option : options)
        width = std::max(width, displayWidth(optionLine(option)));
    QString text;
    for (const QCommandLineOption &option : options)
        text += QStringLiteral("  ") + optionLine(option) + QString(width + 2 - displayWidth(optionLine(option)), u' ')
                + option.description() + u'\n';
    return text;
}

} // namespace

TerminalProgress::TerminalProgress(QString what) : m_what(std::move(what)), m_terminal(isatty(fileno(stderr)) != 0) {}

void TerminalProgress::report(qint64 done, qint64 total)
{
    // A total of zero or less would break the division below, so such a report prints nothing.
    if (!m_terminal || total <= 0)
        return;
    // Whole percents, rounded down: 1234 of 20000 gives 6, and the line is not written again until
    // 1400 is reached. As m_shownPercent starts at -1, a first report at 0 percent is shown too.
    const int percent = int(done * 100 / total);
    if (percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    err() << '\r' << m_what << ' ' << done << " / " << total << Qt::flush;
}

void TerminalProgress::finish()
{
    // The line break is written only if a progress line was shown, so a job that reported nothing
    // leaves no blank line.
    if (m_terminal && m_shownPercent >= 0)
        err() << Qt::endl;
    // Back to the starting state: a second finish() prints nothing, and the object can serve
    // another job.
    m_shownPercent = -1;
}

// One buffered stream for the whole process, made at the first call. Text stays in the buffer
// until a flush, so commands flush it before they return or switch to err().
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int fail(const QString &message, int code)
{
    // Qt::endl also flushes, so the message is out when the exit code is returned.
    err() << QStringLiteral("naloctl：") << message << Qt::endl;
    return code;
}

QList<QCommandLineOption> globalOptions()
{
    return {
        {kTodayOption, QStringLiteral("以這一天作為今天（也可設定環境變數 NALO_TODAY）"), QStringLiteral("yyyy-mm-dd")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("顯示說明")},
    };
}

// The option wins: with --today on the command line NALO_TODAY is not looked at, not even to check
// it. With neither, the day is left alone.
std::optional<QString> applyToday(const QCommandLineParser &parser)
{
    const auto check = [](const QString &text, const QString &source) -> std::optional<QString> {
        // A day that does not exist, such as 2024-02-30, is invalid here just like text of another
        // form, and today::set is then not reached.
        const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            return QStringLiteral("%1 的日期「%2」不對，請寫成 yyyy-mm-dd，例如 2024-03-05").arg(source, text);
        today::set(day);
        return std::nullopt;
    };
    if (parser.isSet(kTodayOption))
        return check(parser.value(kTodayOption), QStringLiteral("--today"));
    // Today.cpp passes over a NALO_TODAY that is not a date; a batch job would then run on the clock's day.
    if (const QByteArray fixed = qgetenv("NALO_TODAY"); !fixed.isEmpty())
        return check(QString::fromLocal8Bit(fixed), QStringLiteral("NALO_TODAY"));
    return std::nullopt;
}

QString parseProblem(const QCommandLineParser &parser)
{
    // Unknown options are reported first and all together; the parser's error text is consulted
    // only when there are none.
    QStringList unknown;
    for (const QString &name : parser.unknownOptionNames())
        unknown << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    if (unknown.isEmpty()) {
        // The parser's own texts are English; the two it gives for a known option, in ours.
        const QRegularExpressionMatch missing =
            QRegularExpression(QStringLiteral("^Missing value after '(.*)'\\.$")).match(parser.errorText());
        if (missing.hasMatch())
            return QStringLiteral("選項 %1 後面少了值").arg(missing.captured(1));
        const QRegularExpressionMatch unexpected =
            QRegularExpression(QStringLiteral("^Unexpected value after '(.*)'\\.$")).match(parser.errorText());
        if (unexpected.hasMatch())
            return QStringLiteral("選項 %1 不接受值").arg(unexpected.captured(1));
        // Any other parser error is passed on in the parser's own words.
        return QStringLiteral("命令列有誤：") + parser.errorText();
    }
    return QStringLiteral("不認得的選項 %1").arg(unknown.join(QStringLiteral("、")));
}

QString commandHelp(const CommandLine &line)
{
    QString text = QStringLiteral("用法：naloctl %1 [選項]%2\n\n%3\n\n選項：\n")
                       .arg(line.name, line.arguments.isEmpty() ? QString() : u' ' + line.arguments, line.description);
    // The command's own options come first, the global ones last, in one table so that the columns
    // line up.
    return text + optionTable(line.options + globalOptions());
}

// The command keeps ownership of the parser and reads its options and positional arguments from it
// afterwards. The help and usage texts are already printed when an exit code is returned, so the
// caller only passes the code on.
std::optional<int> parse(QCommandLineParser &parser, const CommandLine &line, const QStringList &arguments)
{
    // Makes -today mean the same as --today. The price is that one-letter options cannot be run
    // together behind a single dash.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(line.options);
    parser.addOptions(globalOptions());
    // QCommandLineParser takes the first element as the program's name and skips it; without this
    // prefix the command's first argument would be lost.
    if (!parser.parse(QStringList{QStringLiteral("naloctl ") + line.name} + arguments)) {
        return fail(QStringLiteral("%1\n請看 naloctl %2 --help").arg(parseProblem(parser), line.name), kUsage);
    }
    // Help is answered before the day is applied, so a wrong NALO_TODAY does not stand in the way
    // of --help.
    if (parser.isSet(QStringLiteral("help"))) {
        out() << commandHelp(line);
        out().flush();
        return kDone;
    }
    if (const std::optional<QString> problem = applyToday(parser))
        return fail(*problem, kUsage);
    return std::nullopt;
}

// Each row holds the name, the summary and the function to run. The table is built at the first
// call and lives until the program ends, so the reference can be kept.
const QList<Command> &commands()
{
    static const QList<Command> table = {
        {QStringLiteral("init"),
         QStringLiteral("在目前的資料夾建立門市資料庫 nalo.mdb（加 --head-office 另建 nalomerge.mdb）"), runInit},
        {QStringLiteral("demo"), QStringLiteral("在指定的資料夾建立一家可以直接試用的示範門市"), runDemo},
        {QStringLiteral("refresh-master"),
         QStringLiteral("以目前資料夾的 pnmaster.txt 更新料號主檔（--restore 放回上次的）"), runRefreshMaster},
        {QStringLiteral("labels"), QStringLiteral("為清單檔裡的料號列印條碼標籤"), runLabels},
        {QStringLiteral("profile"),
         QStringLiteral("顯示或修改門市資料（加 --stall N --rewrite-sales 改所有銷售資料的攤位代號）"), runProfile},
        {QStringLiteral("void"), QStringLiteral("登錄一個作廢發票號碼"), runVoid},
        {QStringLiteral("backup"), QStringLiteral("備份門市資料庫（程式使用中也可以），預設備份到門市資料夾的 backup"),
         runBackup},
        {QStringLiteral("restore"),
         QStringLiteral("以備份取代門市資料庫（程式須先結束；原來的檔案保留為帶日期的檔名）"), runRestore},
        {QStringLiteral("export"), QStringLiteral("門市：把銷售資料匯出成當天的門市匯出檔"), runExport},
        {QStringLiteral("merge"), QStringLiteral("總公司：載入門市匯出檔到總合銷售檔"), runMerge},
        {QStringLiteral("convert"), QStringLiteral("總公司：寫出當天的發票明細表與轉MRG檔（[--list] [--mrg]）"),
         runConvert},
        {QStringLiteral("history"),
         QStringLiteral(
             "總公司：銷售歷史資料庫（PostgreSQL）的 init（建立資料表）、load（存入門市匯出檔）、report（報表）"),
         runHistory},
        {QStringLiteral("einvoice"),
         QStringLiteral("電子發票：numbers 號碼的登錄與用量、key 安裝金鑰、proof 寫出或印出證明聯"), runEinvoice},
        {QStringLiteral("doctor"),
         QStringLiteral("檢查目前資料夾的門市可否開始營業：資料庫、印表機、序列埠、資料夾、字型"), runDoctor},
    };
    return table;
}

} // namespace nalo::cli
