/*
 * Updates the product master from the head office's file and prints barcode labels for a list of
 * products. Both commands parse their options before opening the store database and report a
 * NaloError through fail. Refreshing also takes in a waiting booklet file, whose refusal is
 * remembered but does not stop the master. Label printing prepares every line first and opens the
 * serial port only if something is printable. Ctrl+C reaches the sending code through a flag that
 * a signal handler sets and InterruptPace reads.
 */
#include "Cli.h"
#include "data/Connection.h"
#include "data/StoreCheck.h"
#include "einvoice/StallBooklets.h"
#include "platform/DeviceMap.h"
#include "platform/QtSerialLine.h"
#include "products/LabelList.h"
#include "products/LabelRun.h"
#include "products/MasterFile.h"
#include "products/MasterRefresh.h"
#include "shared/NaloError.h"

#include <QDir>
#include <QThread>

#include <csignal>

namespace nalo::cli {

namespace {

// A signal handler may do very little; writing a volatile sig_atomic_t is among the things it is
// allowed, so the handler sets this and ordinary code polls it.
volatile std::sig_atomic_t g_interrupted = 0;

void onInterrupt(int)
{
    g_interrupted = 1;
}

// Ctrl+C during a run is the window's 取消: the line being sent stops at the next character.
class InterruptPace : public products::SendPace {
public:
    // The handler is in place only while this object lives and the previous one comes back in the
    // destructor, so Ctrl+C outside a print run keeps its earlier effect.
    InterruptPace() { m_previous = std::signal(SIGINT, onInterrupt); }
    ~InterruptPace() override { std::signal(SIGINT, m_previous); }
    void pump() override {}
    void waitForPrinter() override
    {
        // Waits at most about one second, in 20 steps of 50 ms, so that Ctrl+C ends the wait
        // within about one step. If the flag is already set it does not sleep at all.
        for (int waited = 0; waited < 1000 && !g_interrupted; waited += 50)
            QThread::msleep(50);
    }
    bool cancelled() const override { return g_interrupted != 0; }

private:
    void (*m_previous)(int) = nullptr;
};

QString errorLine(const NaloError &error)
{
    return QStringLiteral("其他錯誤發生 Err Code %1：%2").arg(error.number()).arg(error.detail());
}

} // namespace

// Either puts the saved master back or takes in the waiting files. With --restore it returns
// before it looks at the booklet file or pnmaster.txt.
int runRefreshMaster(const QStringList &arguments)
{
    const QCommandLineOption restore(QStringLiteral("restore"),
                                     QStringLiteral("把料號副檔（上次更新前的料號主檔）放回料號主檔"));
    const CommandLine line{
        QStringLiteral("refresh-master"),
        QString(),
        QStringLiteral("以目前資料夾的 pnmaster.txt 更新料號主檔：舊的主檔先存入料號副檔，檔案載入後改名為\n"
                       "pnmaster.bak。任何一行有誤就整批不載入，料號主檔不變。沒有 pnmaster.txt 時不做任何事。"),
        {restore}};
    QCommandLineParser parser;
    if (const std::optional<int> done = parse(parser, line, arguments))
        return *done;
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("refresh-master 不接受參數「%1」；它讀目前資料夾的 pnmaster.txt\n"
                                   "請看 naloctl refresh-master --help")
                        .arg(parser.positionalArguments().join(u' ')),
                    kUsage);
    try {
        Connection connection;
        if (parser.isSet(restore)) {
            const qint64 restored = products::restoreMaster(connection);
            out() << QStringLiteral("已把料號副檔的 %1 筆放回料號主檔\n").arg(restored);
            out().flush();
            return kDone;
        }
        // The head office's booklet file travels with pnmaster.txt and is taken with it.
        bool bookletRefused = false;
        // Has its own try so that a bad booklet file does not keep the product master from being
        // refreshed. The refusal is printed at once and turns the exit code into kFailed later,
        // whatever happens to the master.
        try {
            if (const std::optional<einvoice::BookletTake> take =
                    einvoice::takeWaitingBookletFile(connection, loadStoreInfo(connection), QDir::currentPath()))
                out() << einvoice::bookletTakeLine(*take) << u'\n';
        } catch (const NaloError &error) {
            bookletRefused = true;
            err() << QStringLiteral("naloctl：發票本檔沒有收下，號碼沒有改變：%1\n").arg(error.detail());
        }
        if (!products::masterFileWaiting()) {
            // A missing master file is a normal state, not an error: the exit code depends only on
            // the booklet file.
            out() << products::noMasterFileWarning().prompt.trimmed() << u'\n';
            out().flush();
            return bookletRefused ? kFailed : kDone;
        }
        TerminalProgress progress(QStringLiteral("讀取 ") + products::kMasterFile);
        products::RefreshResult result;
        try {
            result = products::refreshMaster(connection, progress);
        } catch (...) {
            // Ends the progress display before the outer catch prints its message. Catching
            // everything and rethrowing keeps the error itself unchanged.
            progress.finish();
            throw;
        }
        progress.finish();
        // refreshMaster can still report that there is no file although masterFileWaiting said yes
        // a moment earlier, so the same notice is needed here.
        if (result.outcome == products::RefreshOutcome::NoFile) {
            out() << products::noMasterFileWarning().prompt.trimmed() << u'\n';
        } else {
            out() << products::refreshCountsText(result.lines) << u'\n'
                  << QStringLiteral("%1 已改名為 %2\n").arg(products::kMasterFile, products::kLoadedMasterFile);
        }
        out().flush();
        return bookletRefused ? kFailed : kDone;
    } catch (const NaloError &error) {
        return fail(errorLine(error));
    }
}

// Works in two phases: all lines are read and prepared while the database is open, then the good
// ones are sent to the printer. Bad lines are listed but do not stop the others; they only decide
// the exit code.
int runLabels(const QStringList &arguments)
{
    const QCommandLineOption company(QStringLiteral("company"),
                                     QStringLiteral("標籤給哪家公司：general（一般分店，預設）、rodi、vozodo"),
                                     QStringLiteral("公司"), QStringLiteral("general"));
    const QCommandLineOption barcode(QStringLiteral("barcode"),
                                     QStringLiteral("條碼類型：128（Code128，預設）、39、upca（國際12碼）"),
                                     QStringLiteral("類型"), QStringLiteral("128"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("標籤印表機的序列埠：COM1（預設）、COM2"),
                                  QStringLiteral("埠"), QStringLiteral("COM1"));
    const CommandLine line{
        QStringLiteral("labels"),
        QStringLiteral("清單檔"),
        QStringLiteral("為清單檔裡的料號列印條碼標籤：一行一個 料號[,張數]（沒寫張數就是 1 張），空行與 # 開頭的\n"
                       "行略過；檔案是 UTF-8 或 Big5。找不到的料號會列出行號，其他的照印；有任何一行失敗就以 1\n"
                       "結束。Ctrl+C 等於標籤視窗的「取消」。"),
        {company, barcode, port}};
    QCommandLineParser parser;
    if (const std::optional<int> done = parse(parser, line, arguments))
        return *done;
    if (parser.positionalArguments().size() != 1)
        return fail(QStringLiteral("labels 要一個清單檔參數，例如 naloctl labels 到貨.txt\n請看 naloctl labels --help"),
                    kUsage);

    const QMap<QString, products::Company> companies = {{"general", products::Company::General},
                                                        {"rodi", products::Company::Rodi},
                                                        {"vozodo", products::Company::Vozodo}};
    const QMap<QString, products::Symbology> symbologies = {{"128", products::Symbology::Code128},
                                                            {"39", products::Symbology::Code39},
                                                            {"upca", products::Symbology::UpcA}};
    // Case is evened out for the lookups, so RODI and com2 are accepted, while the error messages
    // repeat what the user typed.
    const QString companyName = parser.value(company).toLower();
    const QString barcodeName = parser.value(barcode).toLower();
    const QString portName = parser.value(port).toUpper();
    // Must precede the lookups with companies[companyName] further down, since QMap hands back a
    // default value for an unknown key instead of failing.
    if (!companies.contains(companyName))
        return fail(QStringLiteral("--company 的「%1」不對：general、rodi 或 vozodo").arg(parser.value(company)),
                    kUsage);
    if (!symbologies.contains(barcodeName))
        return fail(QStringLiteral("--barcode 的「%1」不對：128、39 或 upca").arg(parser.value(barcode)), kUsage);
    if (portName != QLatin1String("COM1") && portName != QLatin1String("COM2"))
        return fail(QStringLiteral("--port 的「%1」不對：COM1 或 COM2").arg(parser.value(port)), kUsage);

    const QString file = parser.positionalArguments().first();
    bool failed = false;
    // Keeps the list entry beside its labels, because the line number is needed again when the
    // result of each run is printed.
    QList<std::pair<products::LabelListLine, products::PreparedLabels>> ready;
    try {
        const products::LabelList list = products::readLabelList(file);
        Connection connection;
        QMap<qint64, QString> problems;
        for (const products::LabelListProblem &problem : list.problems)
            problems.insert(problem.lineNumber, problem.why);
        for (const products::LabelListLine &entry : list.lines) {
            auto prepared =
                products::prepareLabels(connection, entry, companies[companyName], symbologies[barcodeName]);
            if (const QString *why = std::get_if<QString>(&prepared))
                problems.insert(entry.lineNumber, *why);
            else
                ready.append({entry, std::get<products::PreparedLabels>(prepared)});
        }
        for (auto it = problems.cbegin(); it != problems.cend(); ++it)
            err() << QStringLiteral("%1 第 %2 行：%3").arg(file).arg(it.key()).arg(*it) << Qt::endl;
        failed = !problems.isEmpty();
    } catch (const NaloError &error) {
        return fail(error.detail());
    }
    // Leaves before the port is touched. An empty list without problems ends with kDone, a list
    // with only bad lines with kFailed.
    if (ready.isEmpty()) {
        out() << QStringLiteral("沒有可以列印的標籤\n");
        out().flush();
        return failed ? kFailed : kDone;
    }

    // One list is one job: the port is opened once for all its runs.
    QtSerialLine serial;
    try {
        // The last character of the checked name is the port number, so COM2 asks the device map
        // for entry 2.
        serial.open(DeviceMap::load().com(portName.right(1).toInt()), products::kLabelPortSettings, true);
    } catch (const NaloError &error) {
        return fail(QStringLiteral("無法開啟 %1 的標籤印表機：%2").arg(portName, error.detail()));
    }
    // Cleared before the handler is installed; a flag left from an earlier run would cancel this
    // one at once.
    g_interrupted = 0;
    InterruptPace pace;
    int labels = 0;
    try {
        for (const auto &[entry, prepared] : ready) {
            const products::RunResult run = products::sendLabels(serial, pace, prepared.commands, prepared.count);
            // Added before the cancel test so that a run cut short still counts: 3 labels from the
            // first line and 2 of 5 from the second give a total of 5 in the cancel message.
            labels += run.sent;
            out() << QStringLiteral("第 %1 行 %2：%3 張\n").arg(entry.lineNumber).arg(prepared.printed).arg(run.sent);
            out().flush();
            if (run.cancelled) {
                serial.close();
                return fail(QStringLiteral("已取消，共印 %1 張").arg(labels));
            }
        }
    } catch (const NaloError &error) {
        serial.close();
        return fail(errorLine(error));
    }
    serial.close();
    out() << QStringLiteral("共印 %1 張標籤（%2）\n").arg(labels).arg(portName);
    out().flush();
    // Still reflects the preparation phase: ten lines with one unknown product print nine runs and
    // return kFailed.
    return failed ? kFailed : kDone;
}

} // namespace nalo::cli
