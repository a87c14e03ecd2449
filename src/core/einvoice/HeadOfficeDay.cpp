/*
 * Runs up to three steps after a load and gathers their results in one EinvoiceDay: the ledger
 * update, the allocation import and the reading of answers. The first two need the company's tax
 * number, read once beforehand; the answers do not. Each step catches NaloError for itself and
 * adds the text to its own problems, so a step that fails this way leaves the others' results in
 * place.
 */
#include "einvoice/HeadOfficeDay.h"

#include "data/StoreCheck.h"
#include "einvoice/NumberReport.h"
#include "einvoice/TurnkeyHandOver.h"
#include "shared/NaloError.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <optional>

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
                                 const DeviceMap &map)
{
    EinvoiceDay day;
    // The company's BAN is the head office's own profile. A folder without nalo.mdb (one set up before the
    // head office took e-invoices) still loads; the steps that need the BAN wait, and say so when they had
    // something to do.
    const QStringList carried = carriedFoldersOf(folder, loadedNames);
    const bool numbersCame = std::any_of(carried.cbegin(), carried.cend(), [](const QString &f) {
        return QFileInfo::exists(QDir(f).filePath(kNumberReportFile));
    });
    std::optional<QString> companyBan;
    // The profile is opened only when a carried folder holds a number report or a download folder
    // is set, so a head office with neither gets no complaint about a lacking nalo.mdb.
    if (numbersCame || !map.turnkeyDownloadFolder().isEmpty()) {
        try {
            Connection store(QDir(folder).filePath(kStoreFile));
            companyBan = loadStoreInfo(store).統一編號;
        } catch (const NaloError &e) {
            day.ledger.problems << QStringLiteral(
                                       "讀不到本公司的統一編號，攤位回報的號碼與平台的配號檔這次沒有處理"
                                       "（請在這個資料夾執行 naloctl init --head-office --tax-number 統一編號）：")
                                       + e.detail();
        }
    }
    // Without the number both steps are skipped, and the reason already stands in ledger.problems.
    // The assignment below replaces the whole ledger, which loses nothing because problems is
    // still empty whenever companyBan is set.
    if (companyBan) {
        try {
            day.ledger = followNumberReports(merge, carried, *companyBan);
        } catch (const NaloError &e) {
            day.ledger.problems << e.detail();
        }
        try {
            day.allocations = importAllocationFolder(merge, map.turnkeyDownloadFolder(), *companyBan);
        } catch (const NaloError &e) {
            day.allocations.problems << e.detail();
        }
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
