// The head office's resend: message n (an E0402) is handed over and refused by the upload client (its
// file moved to ERR), then resent. What the last run left refused or half resent is resent first.

#include "ResendEvent.h"
#include "CrashEvents.h"
#include "einvoice/Allocation.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/MigOutbox.h"
#include "einvoice/MigRules.h"
#include "einvoice/MigXml.h"
#include "shared/DurableFiles.h"
#include "shared/OutputFile.h"

#include <QDir>

namespace nalo::crash {

namespace {

void refuseAndResend(Connection &)
{
    Connection merge(kMergeFile);
    if (resendRefused(merge))
        return;
    const int n = merge.value(QStringLiteral("SELECT count(*) FROM 電子發票交付")).toInt();
    const QString ban = QStringLiteral("12345675");
    const einvoice::MigBlank blank{
        ban,
        ban,
        einvoice::kGeneralTaxType,
        QStringLiteral("11402"),
        QStringLiteral("AB"),
        {{einvoice::invoiceNumber(QString(), n * 50), einvoice::invoiceNumber(QString(), n * 50 + 49)}}};
    const QByteArray xml = einvoice::migXml(blank);
    const QString number = einvoice::checkMessage(xml).number;
    const QString name = einvoice::messageFileName(einvoice::MigKind::E0402, number);
    // Handed over first: a refusal in ERR for a message never handed over is passed by for good.
    merge.execute(
        QStringLiteral(
            "INSERT INTO 電子發票交付 (檔名, 訊息別, 來源, 交付時間, 號碼, 日期) VALUES (?, 'E0402', '總公司', '', ?, NULL)"),
        {name, number});
    // The upload client took it from SRC and put it in ERR; the answers scan marks it refused.
    const QString err = QStringLiteral("turnkey/UpCast/B2PMESSAGE/E0402/ERR/20250305/10-11");
    durable::ensureFolder(err);
    durable::OutputFile out(QDir(err).filePath(name));
    out.write(xml);
    out.commit();
    resendRefused(merge);
}

[[maybe_unused]] const bool registered = registerEvent("resend", &refuseAndResend);

} // namespace

} // namespace nalo::crash
