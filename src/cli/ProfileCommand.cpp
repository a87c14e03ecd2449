/*
 * Shows the store profile of the database in the current folder, or changes the fields that the
 * command line names. The arguments are checked before the connection is opened, so a wrong
 * combination of options ends the run early. A change starts from the stored profile, goes through
 * saveProfile as a whole, and is then read back for printing. A NaloError on the way becomes a
 * failure message.
 */
#include "Cli.h"
#include "ProfileOptions.h"
#include "data/StoreCheck.h"
#include "shared/NaloError.h"

namespace nalo::cli {

namespace {

CommandLine profileLine()
{
    CommandLine line{QStringLiteral("profile"), QString(),
                     QStringLiteral("顯示目前資料夾門市資料庫的門市資料（每行一欄「欄名: 值」）。\n"
                                    "加上選項就改這些欄位，像門市資料視窗的「確 定」：先檢查全部欄位，有錯就不改。\n"
                                    "--rewrite-sales 和 --stall 一起用時，也把所有銷售資料的攤位代號改成新的，"
                                    "像「設定攤位代號」。"),
                     profileOptions(false)};
    line.options.append(QCommandLineOption(QStringLiteral("rewrite-sales"),
                                           QStringLiteral("所有銷售資料（每一天的）也改用 --stall 的攤位代號")));
    return line;
}

void printProfile(const setup::ProfileTexts &texts)
{
    for (int field = 0; field < setup::kProfileFieldCount; ++field)
        out() << setup::fieldColumn(field) << QStringLiteral(": ") << texts[field] << u'\n';
    out().flush();
}

} // namespace

int runProfile(const QStringList &arguments)
{
    const CommandLine line = profileLine();
    QCommandLineParser parser;
    if (const std::optional<int> done = parse(parser, line, arguments))
        return *done;
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("profile 不接受參數「%1」；門市資料庫在目前的資料夾\n請看 naloctl profile --help")
                        .arg(parser.positionalArguments().join(u' ')),
                    kUsage);
    const bool rewriteSales = parser.isSet(QStringLiteral("rewrite-sales"));
    // The new code comes from --stall alone. Requiring it here also keeps a --rewrite-sales run
    // out of the print-only branch below, because --stall counts as a profile option.
    if (rewriteSales && !parser.isSet(profileOptionName(setup::StallCode)))
        return fail(QStringLiteral("--rewrite-sales 要和 --stall 一起用，指定新的攤位代號"), kUsage);

    std::unique_ptr<Connection> connection;
    if (const std::optional<QString> problem = openStore(connection))
        return fail(*problem);
    try {
        const setup::ProfileTexts stored = setup::loadProfile(*connection);
        if (!anyProfileOption(parser)) {
            printProfile(stored);
            return kDone;
        }
        // Fields without an option keep their stored text, so saveProfile gets a complete profile:
        // with only --stall 3 given, the other fields go back as they were loaded.
        const setup::ProfileTexts texts = profileFromOptions(parser, stored);
        const setup::ProfileSave save = setup::saveProfile(*connection, texts, setup::AmountText::Exact, rewriteSales);
        if (save.problem)
            return fail(problemText(*save.problem, texts), kUsage);
        out() << QStringLiteral("已更新門市資料\n");
        if (rewriteSales)
            out() << QStringLiteral("所有銷售資料的攤位代號已改為 %1\n").arg(texts[setup::StallCode]);
        // Read again instead of printing texts, so the output is what the database now holds.
        printProfile(setup::loadProfile(*connection));
    } catch (const NaloError &error) {
        return fail(QStringLiteral("無法更新門市資料：%1").arg(error.detail()));
    }
    return kDone;
}

} // namespace nalo::cli
