#include "einvoice/HeadOfficeDay.h"

#include "einvoice/TurnkeyHandOver.h"
#include "shared/NaloError.h"

namespace nalo::einvoice {

QStringList EinvoiceDay::lines() const
{
    QStringList all = allocationLines(allocations) + answerScanLines(answers);
    if (ledger.booklets > 0)
        all << QStringLiteral("發票本帳依攤位回報的號碼更新了 %1 本").arg(ledger.booklets);
    for (const QString &p : ledger.problems)
        all << QStringLiteral("號碼回報沒有記入：%1").arg(p);
    return all;
}

bool EinvoiceDay::troubled() const
{
    return !allocations.problems.isEmpty() || !answers.problems.isEmpty() || !ledger.problems.isEmpty();
}

EinvoiceDay einvoiceDayAfterLoad(Connection &merge, const QString &folder, const QStringList &loadedNames,
                                 const DeviceMap &map, const QString &companyBan)
{
    EinvoiceDay day;
    try {
        day.ledger = followNumberReports(merge, carriedFoldersOf(folder, loadedNames), companyBan);
    } catch (const NaloError &e) {
        day.ledger.problems << e.detail();
    }
    try {
        day.allocations = importAllocationFolder(merge, map.turnkeyDownloadFolder(), companyBan);
    } catch (const NaloError &e) {
        day.allocations.problems << e.detail();
    }
    if (!map.turnkeyFolder().isEmpty() || !map.turnkeyDownloadFolder().isEmpty()) {
        try {
            day.answers = readTurnkeyAnswers(merge, map.turnkeyFolder(), map.turnkeyDownloadFolder());
        } catch (const NaloError &e) {
            day.answers.problems << e.detail();
        }
    }
    return day;
}

} // namespace nalo::einvoice
