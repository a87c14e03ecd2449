// The e-invoice's messages: each sale goes through checkout (issued and stored in one transaction with
// its message's record), then its F0401 is written; every third is voided the same day (F0501 recorded with the return); then the messages go
// out with an export (a new export file every eight sales) and are handed to the upload client's
// folders at the head office in the same folder. Files: einvoice/ (the stall's), usb/ (the carried
// folders), turnkey/UpCast/... .

#include "CrashEvents.h"
#include "counter/CheckoutRun.h"
#include "counter/SaleLines.h"
#include "data/StoreCheck.h"
#include "einvoice/MigStall.h"
#include "einvoice/TurnkeyHandOver.h"
#include "shared/Today.h"
#include "transactions/EinvoiceReturn.h"

#include <QDir>

namespace nalo::crash {

namespace {

void sellVoidCarry(Connection &store)
{
    today::set(QDate(2025, 3, 5));
    const StoreInfo profile = loadStoreInfo(store);
    const einvoice::StallMessages where{QStringLiteral("einvoice"), QString()};
    // Through the sales screen's checkout; a sale the last run left keyed is finished first.
    if (counter::storedLines(store).isEmpty())
        for (int k = 1; k <= 2; ++k)
            counter::addLine(store, counter::makeLine(QStringLiteral("P"), QStringLiteral("L%1").arg(k),
                                                      QStringLiteral("1"), QStringLiteral("150")));
    counter::CounterScreen screen;
    screen.kind = counter::InvoiceKind::Electronic;
    screen.orderNumber = screen.cardNumber = screen.taxNumber = QStringLiteral("");
    SaleRow sale;
    const QString number =
        counter::runCheckout(store, screen, profile, sale, 0, {[&] { return where; }, {}, {}}).sale.einvoiceNumber;
    const int serial = number.mid(2).toInt();
    if (serial % 3 == 0) {
        SaleRow row;
        transactions::takeBackWithMessage(store, number, {}, profile, row, where);
    }
    const QString exportFile = QStringLiteral("usb/%1A01nalosale2.txt").arg(serial / 8, 8, 10, QChar(u'0'));
    einvoice::carryWithExport(store, profile, exportFile, where);
    // The head office's load of what is on the stick: each carried folder waits for the hand-over, which
    // a kill may cut short; the next run's hand-over finishes it.
    Connection merge(kMergeFile);
    QStringList carried = QDir(QStringLiteral("usb")).entryList({QStringLiteral("*.einvoice")}, QDir::Dirs);
    for (QString &folder : carried)
        folder.prepend(QStringLiteral("usb/"));
    einvoice::recordPendingHandOver(merge, carried);
    einvoice::handOverPending(merge, QStringLiteral("turnkey"), QString());
}

[[maybe_unused]] const bool registered = registerEvent("messages", &sellVoidCarry);

} // namespace

} // namespace nalo::crash
