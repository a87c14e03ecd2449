/*
 * Registers one voided invoice number in the store database of the current folder.
 * transactions::registerVoidInvoice decides whether the number is taken, and this command turns
 * its answer into text and an exit code. A refusal comes back as a value and other failures as a
 * NaloError; both end in fail.
 */
#include "Cli.h"
#include "data/StoreCheck.h"
#include "shared/NaloError.h"
#include "transactions/VoidRegister.h"

namespace nalo::cli {

int runVoid(const QStringList &arguments)
{
    const CommandLine line{QStringLiteral("void"),
                           QStringLiteral("發票號碼"),
                           QStringLiteral("把作廢（報廢）的發票號碼登錄到目前資料夾門市資料庫的作廢發票登錄，"
                                          "和「作廢發票登錄」視窗一樣：號碼要是兩碼英文加八碼數字，已登錄的不再登錄。"),
                           {}};
    QCommandLineParser parser;
    if (const std::optional<int> done = parse(parser, line, arguments))
        return *done;
    const QStringList numbers = parser.positionalArguments();
    if (numbers.size() != 1 || numbers[0].isEmpty())
        return fail(QStringLiteral("請給一個要登錄的發票號碼，例如 naloctl void AB12345678\n請看 naloctl void --help"),
                    kUsage);

    std::unique_ptr<Connection> connection;
    if (const std::optional<QString> problem = openStore(connection))
        return fail(*problem);
    try {
        const transactions::VoidRegistration done = transactions::registerVoidInvoice(*connection, numbers[0]);
        // The prompt is trimmed so that it follows the number without blank space at its ends.
        if (done.refusal)
            return fail(QStringLiteral("%1：%2").arg(done.number, done.refusal->prompt.trimmed()));
        out() << QStringLiteral("已登錄作廢發票 %1\n").arg(done.number);
        out().flush();
    } catch (const NaloError &error) {
        // done is out of scope here, so the message shows the number as typed, in capitals.
        return fail(QStringLiteral("無法登錄作廢發票 %1：%2").arg(numbers[0].toUpper(), error.detail()));
    }
    return kDone;
}

} // namespace nalo::cli
