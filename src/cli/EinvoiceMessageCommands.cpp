/*
 * Runs three e-invoice subcommands against the stall's own database and turns their outcomes into
 * terminal lines and an exit code. Each run function checks its arguments first, then the state of
 * the store, and only then opens a Connection, so a refused call does no work. The einvoice and
 * print namespaces do the work and raise NaloError, which is caught here and shown through fail.
 * Results go to out and single refusals to err.
 */
#include "AllowanceSlipPrint.h"
#include "Cli.h"
#include "data/StoreCheck.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/MigStall.h"
#include "platform/DeviceMap.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QDir>

// naloctl einvoice outbox, blank and slip: the stall's messages to the tax platform.
namespace nalo::cli {

namespace {

// Pads the number to 13 characters so that the day and time line up from row to row; a longer
// number is not cut, it only shifts its own row. The problem is appended after the substitution,
// so a percent sign in it is left as it is.
QString recordLine(const einvoice::MigRecord &r)
{
    QString line =
        QStringLiteral("%1 %2  %3 %4  %5")
            .arg(einvoice::kindCode(r.kind), r.number.leftJustified(13), r.day, r.time, einvoice::stateName(r.state));
    if (!r.problem.isEmpty())
        line += QStringLiteral("：") + r.problem;
    return line;
}

} // namespace

int runEinvoiceOutbox(const QStringList &rest)
{
    if (!rest.isEmpty())
        return fail(QStringLiteral("用法：naloctl einvoice outbox"), kUsage);
    if (const std::optional<QString> problem = storeStartProblem())
        return fail(*problem);
    // Declared outside the try so that the store connection is already closed when the lines are
    // printed.
    einvoice::OutboxResult result;
    try {
        Connection store;
        result = einvoice::runOutbox(store, loadStoreInfo(store), einvoice::StallMessages::of(DeviceMap::load()));
    } catch (const NaloError &e) {
        return fail(QStringLiteral("訊息沒有整理（錯誤 %1）：%2").arg(e.number()).arg(e.detail()));
    }
    for (const QString &path : result.rewritten)
        out() << QStringLiteral("已重寫 %1\n").arg(QDir::toNativeSeparators(path));
    for (const einvoice::MigRecord &record : result.pending)
        out() << recordLine(record) << u'\n';
    out() << QStringLiteral("%1 個訊息還沒隨匯出檔帶出\n").arg(result.pending.size());
    out().flush();
    for (const QString &problem : result.problems)
        err() << QStringLiteral("naloctl：沒有寫出 ") << problem << u'\n';
    err().flush();
    // Messages that are still pending do not make the run fail; only a message that could not be
    // written does.
    return result.problems.isEmpty() ? kDone : kFailed;
}

int runEinvoiceBlank(const QStringList &rest, const BlankOptions &options)
{
    if (rest.size() != 1)
        return fail(
            QStringLiteral(
                "用法：naloctl einvoice blank 期別 [--without-missing] [--replace]，例如 naloctl einvoice blank "
                "11402（114年01-02月）"),
            kUsage);
    // The head office leaves here before the store check, so it needs no usable stall database for
    // this command.
    if (isHeadOffice())
        return runCenterBlank(rest[0], options);
    // Blank numbers are reported once for the whole company, so a stall goes on only if its
    // settings say it is its own head office.
    try {
        if (!DeviceMap::load().ownHeadOffice())
            return fail(QStringLiteral(
                            "空白號碼由總公司為全公司一起申報（在總公司執行 naloctl einvoice blank %1）；"
                            "只有自己就是總公司的獨立門市在 nalosale.ini 設定 einvoice/own-head-office=yes 後自己申報")
                            .arg(rest[0]));
    } catch (const NaloError &e) {
        return fail(e.detail());
    }
    if (const std::optional<QString> problem = storeStartProblem())
        return fail(*problem);
    einvoice::BlankResult result;
    try {
        Connection store;
        result = einvoice::writeBlankMessages(store, loadStoreInfo(store), rest[0],
                                              einvoice::StallMessages::of(DeviceMap::load()));
    } catch (const NaloError &e) {
        return fail(e.detail());
    }
    if (result.messages.isEmpty())
        out() << QStringLiteral("期別 %1 的號碼都已用完，沒有空白號碼要申報\n").arg(rest[0]);
    // The track is used twice in the pattern: track AB with range 00000050 to 00000099 prints
    // AB00000050 到 AB00000099.
    for (const einvoice::MigBlank &blank : result.messages)
        for (const einvoice::MigBlankRange &range : blank.ranges)
            out() << QStringLiteral("空白號碼 %1%2 到 %1%3\n").arg(blank.track, range.begin, range.end);
    for (const QString &path : result.written)
        out() << QStringLiteral("已寫出 %1，下次匯出時帶出\n").arg(QDir::toNativeSeparators(path));
    for (const QString &number : result.carried)
        out() << QStringLiteral("E0402 %1 已隨匯出檔帶出，不再寫出\n").arg(number);
    out().flush();
    for (const QString &problem : result.problems)
        err() << QStringLiteral("naloctl：沒有寫出 ") << problem << u'\n';
    err().flush();
    return result.problems.isEmpty() ? kDone : kFailed;
}

int runEinvoiceSlip(const QStringList &rest)
{
    if (rest.size() != 1)
        return fail(QStringLiteral("用法：naloctl einvoice slip 折讓單號"), kUsage);
    if (const std::optional<QString> problem = storeStartProblem())
        return fail(*problem);
    try {
        Connection store;
        const QString target = DeviceMap::load().receipt();
        print::printAllowanceSlip(store, loadStoreInfo(store), rest[0], target);
        // Reached only if printAllowanceSlip did not throw, so the success line never follows a
        // failed print.
        out() << QStringLiteral("已把折讓證明單 %1 送到收據印表機 %2\n").arg(rest[0], target);
    } catch (const NaloError &e) {
        return fail(QStringLiteral("折讓證明單沒有印出：%1").arg(e.detail()));
    }
    out().flush();
    return kDone;
}

} // namespace nalo::cli
