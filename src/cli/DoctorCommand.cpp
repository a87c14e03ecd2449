/*
 * Runs setup::examineStore with the chosen backup folder and moment, prints one line per finding
 * and turns the totals into an exit code. Failed findings decide the code and the closing line,
 * while notices only change its wording.
 */
#include "Cli.h"
#include "setup/StoreDoctor.h"
#include "shared/Today.h"

namespace nalo::cli {

namespace {

QString statusText(setup::Finding::Status status)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a status is added. A value outside the four falls through to the empty text below.
    switch (status) {
    case setup::Finding::Passed: return QStringLiteral("通過");
    case setup::Finding::Notice: return QStringLiteral("注意");
    case setup::Finding::Failed: return QStringLiteral("失敗");
    case setup::Finding::Skipped: return QStringLiteral("略過");
    }
    return {};
}

} // namespace

int runDoctor(const QStringList &arguments)
{
    const CommandLine line{
        QStringLiteral("doctor"),
        QString(),
        QStringLiteral(
            "檢查目前資料夾的門市是否可以開始營業：資料庫、門市資料、Big5 轉換、nalosale.ini 的發票印表機、\n"
            "序列埠與資料夾、有設定時的銷售歷史資料庫、中文字型與翻譯、最近的備份。每項一行，有問題就說怎麼處理；\n"
            "有任何一項失敗時結束代碼是 1。只檢查，不改任何檔案。"),
        {QCommandLineOption(QStringLiteral("backup-dir"),
                            QStringLiteral("備份所在的資料夾（預設是門市資料夾的 backup）"),
                            QStringLiteral("資料夾"))}};
    QCommandLineParser parser;
    if (const std::optional<int> done = parse(parser, line, arguments))
        return *done;
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("doctor 不接受參數「%1」；它檢查目前的資料夾\n請看 naloctl doctor --help")
                        .arg(parser.positionalArguments().join(u' ')),
                    kUsage);

    setup::DoctorOptions options;
    // Without --backup-dir this is an empty string, because the option declares no default value.
    options.backupFolder = parser.value(QStringLiteral("backup-dir"));
    // --today moves the day the deadlines and ages are counted from, not the hour.
    options.now = QDateTime(today::date(), QTime::currentTime());
    int failures = 0;
    int notices = 0;
    for (const setup::Finding &finding : setup::examineStore(options)) {
        // A comparison adds 0 or 1. Two Failed and one Notice among nine findings give failures 2
        // and notices 1; the closing line then names only the failures and the exit code is
        // kFailed.
        failures += finding.status == setup::Finding::Failed;
        notices += finding.status == setup::Finding::Notice;
        out() << statusText(finding.status) << QStringLiteral("  ") << finding.subject << QStringLiteral("：")
              << finding.finding;
        if (!finding.remedy.isEmpty())
            out() << QStringLiteral(" → ") << finding.remedy;
        out() << u'\n';
    }
    if (failures == 0)
        out() << (notices == 0 ? QStringLiteral("全部通過。\n")
                               : QStringLiteral("可以營業；有 %1 項請注意。\n").arg(notices));
    else
        out() << QStringLiteral("有 %1 項失敗，請先處理再營業。\n").arg(failures);
    out().flush();
    return failures == 0 ? kDone : kFailed;
}

} // namespace nalo::cli
