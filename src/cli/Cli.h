#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "consolidation/InvoiceConversion.h"
#include "data/Connection.h"
#include "shared/Progress.h"

#include <QDate>

#include <optional>

// What every naloctl command shares: the table of commands, output, options and their errors.
namespace nalo::cli {

// Exit codes: 0 done, 1 the job failed, 2 the command line was wrong.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

struct Command {
    QString name;
    QString summary;
    // arguments: what follows the command's name on the command line
    int (*run)(const QStringList &arguments);
};

const QList<Command> &commands();

int runInit(const QStringList &arguments);
int runDemo(const QStringList &arguments);
int runRefreshMaster(const QStringList &arguments);
int runLabels(const QStringList &arguments);
int runProfile(const QStringList &arguments);
int runVoid(const QStringList &arguments);
int runBackup(const QStringList &arguments);
int runRestore(const QStringList &arguments);
int runExport(const QStringList &arguments);
int runMerge(const QStringList &arguments);
int runConvert(const QStringList &arguments);
int runDoctor(const QStringList &arguments);
int runHistory(const QStringList &arguments);
int runEinvoice(const QStringList &arguments);
// Subcommands of naloctl einvoice: what follows "outbox", "blank" or "slip".
int runEinvoiceOutbox(const QStringList &rest);
struct BlankOptions {
    bool withoutMissing = false;
    bool replace = false;
};
int runEinvoiceBlank(const QStringList &rest, const BlankOptions &options = {});
// At the head office: one E0402 per track of the period for the whole BAN.
int runCenterBlank(const QString &period, const BlankOptions &options);
int runEinvoiceSlip(const QStringList &rest);
int runEinvoiceHandOver(const QStringList &rest); // at the head office
// At the head office: allocation import FILE, booklets give|plan; at the stall: numbers take FILE.
struct BookletOptions {
    QString store;
    QString stall;
    QString count;
    QString period;
    bool apply = false;
};
int runEinvoiceAllocation(const QStringList &rest);
int runEinvoiceBooklets(const QStringList &rest, const BookletOptions &options);
int runNumbersTake(const QStringList &rest);
// At the head office: status [--from --to] [--store] [--stall] [--refused] [--csv], resend NUMBER [FILE].
struct StatusOptions {
    QString from;
    QString to;
    QString store;
    QString stall;
    bool refused = false;
    bool csv = false;
};
int runEinvoiceStatus(const QStringList &rest, const StatusOptions &options);
int runEinvoiceResend(const QStringList &rest);
int runEinvoiceReconcile(const QStringList &rest, const StatusOptions &options);

QTextStream &out();
QTextStream &err();

// Report a failure on stderr and give the exit code back.
int fail(const QString &message, int code = kFailed);

// The options every command takes (--today, --help).
QList<QCommandLineOption> globalOptions();

// Parse a command's arguments with its own options and the global ones, apply --today, and print the
// command's help for --help. Returns nullopt when the command should go on, else the exit code.
struct CommandLine {
    QString name;        // "init"
    QString arguments;   // "" or "資料夾"
    QString description; // one line of what it does
    QList<QCommandLineOption> options;
};
std::optional<int> parse(QCommandLineParser &parser, const CommandLine &line, const QStringList &arguments);

// Why QCommandLineParser::parse refused the command line, in our words.
QString parseProblem(const QCommandLineParser &parser);

// Help text of one command.
QString commandHelp(const CommandLine &line);

// The progress of a long job on the terminal: one line on standard error, rewritten in place when the
// job has moved on by a percent ("what 1234 / 20000"), ended by finish(). Quiet when standard error is
// not a terminal (a scheduled job's log gets no run of carriage returns).
class TerminalProgress : public Progress {
public:
    explicit TerminalProgress(QString what);
    void report(qint64 done, qint64 total) override;
    void finish();

private:
    QString m_what;
    bool m_terminal = false;
    int m_shownPercent = -1;
};

// The head office's sales history: the connection string of nalosale.ini, checked (nullopt when it is
// usable, else why not); and the period of a job that reads the history (--history --from --to).
std::optional<QString> historySetting(QString &connection);
struct HistoryPeriod {
    QDate from;
    QDate to;
    QString problem; // set when the options are wrong
};
struct HistoryPeriodOptions {
    HistoryPeriodOptions();
    QCommandLineOption history;
    QCommandLineOption from;
    QCommandLineOption to;
    // nullopt without --history, unless always.
    std::optional<HistoryPeriod> parse(const QCommandLineParser &parser, bool always = false) const;
};

// Print what a conversion wrote, and its problems; the exit code.
int reportConversion(const consolidation::ConversionResult &result);
// naloctl convert --history: every day of the period that has sales, from the history.
int convertFromHistory(Connection &store, const consolidation::ConversionRequest &request, const HistoryPeriod &period);

// Apply the day of --today, or check NALO_TODAY; an error message when the day is not a date.
std::optional<QString> applyToday(const QCommandLineParser &parser);

} // namespace nalo::cli
