#include "Cli.h"
#include "data/Connection.h"
#include "data/StoreFolderLock.h"
#include "shared/Big5.h"
#include "utilities/About.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace nalo::cli;

namespace {

QString usage()
{
    QString text = QStringLiteral(
        "用法：naloctl [--today yyyy-mm-dd] 命令 [選項] [參數]\n\n門市資料的建立與批次工作。\n\n命令：\n");
    qsizetype width = 0;
    for (const Command &command : commands())
        width = std::max(width, command.name.size());
    for (const Command &command : commands())
        text += QStringLiteral("  %1  %2\n").arg(command.name.leftJustified(width), command.summary);
    text += QStringLiteral("\n共通選項：\n"
                           "  --today yyyy-mm-dd  以這一天作為今天（也可設定環境變數 NALO_TODAY）\n"
                           "  -h, --help          顯示說明\n"
                           "  --version           顯示版本\n\n"
                           "各命令的選項：naloctl 命令 --help\n");
    return text;
}

// The e-invoice proof is drawn with the program's fonts: that command needs Qt Gui, on the offscreen
// platform (no display); the other commands start without it.
bool drawsPictures(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--today") == 0 || std::strcmp(argv[i], "-today") == 0)
            ++i; // its value
        else if (argv[i][0] != '-')
            return std::strcmp(argv[i], "einvoice") == 0;
    }
    return false;
}

void withoutRuntimeFolderWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char *argv[])
{
    std::unique_ptr<QCoreApplication> application;
    if (drawsPictures(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // A job from cron has no desktop session and needs none: the offscreen platform asks for the
        // session's runtime folder all the same, and Qt's warning about its absence would fill the job's log.
        const QtMessageHandler previous = qInstallMessageHandler(withoutRuntimeFolderWarning);
        application = std::make_unique<QGuiApplication>(argc, argv);
        qInstallMessageHandler(previous);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("naloctl"));
    QCoreApplication::setApplicationVersion(nalo::utilities::programVersion());

    // Global options stand before the command; whatever follows the command is the command's own.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.addOptions(globalOptions());
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("顯示版本"));
    parser.addOption(version);
    if (!parser.parse(QCoreApplication::arguments())) {
        return fail(parseProblem(parser) + QStringLiteral("\n請看 naloctl --help"), kUsage);
    }
    if (parser.isSet(version)) {
        out() << QStringLiteral("naloctl ") << QCoreApplication::applicationVersion() << Qt::endl;
        return kDone;
    }
    QStringList rest = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("help")) || rest.isEmpty()) {
        out() << usage();
        out().flush();
        return kDone;
    }
    if (!nalo::big5::available())
        return fail(QStringLiteral("這個 Qt 沒有 Big5 (950) 字碼轉換，無法建立門市資料"));

    const QString name = rest.takeFirst();
    for (const Command &command : commands())
        if (command.name == name) {
            // A job in a store folder holds its lock, so a restore cannot replace the database under it;
            // doctor only looks, and init, demo and restore see to the folder themselves.
            std::unique_ptr<nalo::StoreFolderLock> lock;
            const QStringList unlocked = {QStringLiteral("init"), QStringLiteral("demo"), QStringLiteral("restore"),
                                          QStringLiteral("doctor")};
            if (!unlocked.contains(name) && QFileInfo::exists(nalo::kStoreFile)) {
                lock = nalo::StoreFolderLock::take(QDir::currentPath(), nalo::StoreFolderLock::Shared);
                if (!lock && QFileInfo::exists(nalo::StoreFolderLock::kFile)
                    && nalo::StoreFolderLock::inUse(QDir::currentPath()))
                    return fail(QStringLiteral("門市資料夾 %1 正在還原，請稍後再試").arg(QDir::currentPath()));
            }
            // --today before the command counts as well as after it.
            if (parser.isSet(QStringLiteral("today")))
                rest.prepend(QStringLiteral("--today=") + parser.value(QStringLiteral("today")));
            return command.run(rest);
        }
    return fail(QStringLiteral("沒有「%1」這個命令\n請看 naloctl --help").arg(name), kUsage);
}
