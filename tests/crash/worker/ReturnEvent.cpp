// The two returns. Sale s has 2 + s % 3 lines "L<k>/<n>" of part "P<s>", k pieces at 100 × k each,
// on invoice <prefix><s as eight digits>.
// "void": each sale is rung up on 2024/03/15 and voided the same day.
// "return": each sale is rung up on 2024/03/14 and taken back line by line on 2024/03/15.

#include "CrashEvents.h"
#include "counter/Checkout.h"
#include "counter/SaleLines.h"
#include "data/StoreCheck.h"
#include "shared/Today.h"
#include "transactions/SalesReturn.h"

namespace nalo::crash {

namespace {

const QDate kSaleDay(2024, 3, 14);
const QDate kReturnDay(2024, 3, 15);

int linesOf(int sale)
{
    return 2 + sale % 3;
}

// Ring up the next sale on invoice prefix + serial, finishing one the last run left part keyed; its number.
QString sell(Connection &store, const QString &prefix)
{
    const QList<counter::SaleLine> pending = counter::storedLines(store);
    const int sale = pending.isEmpty()
                         ? store.value("SELECT max(CAST(substr(料號, 2) AS INTEGER)) FROM 銷售主檔").toInt() + 1
                         : pending.first().料號.mid(1).toInt();
    const int lines = linesOf(sale);
    for (int k = int(pending.size()) + 1; k <= lines; ++k)
        counter::addLine(store,
                         counter::makeLine(QStringLiteral("P%1").arg(sale), QStringLiteral("L%1/%2").arg(k).arg(lines),
                                           QString::number(k), QString::number(100 * k)));
    counter::CounterScreen screen;
    screen.prefix = prefix;
    screen.serial = QStringLiteral("%1").arg(sale, 8, 10, QLatin1Char('0'));
    SaleRow row;
    counter::storeSale(store, screen, loadStoreInfo(store), row);
    return screen.invoiceNumber();
}

void takeBack(Connection &store, const QString &invoice)
{
    // The lines as the return window lists them, taken from the first.
    transactions::ReturnListing listing(nullptr, store.database());
    listing.listForReturn(invoice);
    SaleRow row;
    transactions::takeBackInvoice(store, invoice, listing.rowidsFrom(0), loadStoreInfo(store), row);
}

void voidNext(Connection &store)
{
    today::set(kReturnDay);
    // A sale that the last run stored but did not void yet goes first.
    const QVariant live = store.value("SELECT 發票號碼 FROM 銷售主檔 WHERE 沖銷欄 = 'N' ORDER BY rowid LIMIT 1");
    takeBack(store, live.isValid() ? live.toString() : sell(store, QStringLiteral("VD")));
}

void returnNext(Connection &store)
{
    const QVariant open = store.value("SELECT 發票號碼 FROM 銷售主檔 AS s WHERE 沖銷欄 = 'N' AND NOT EXISTS "
                                      "(SELECT 1 FROM 銷售主檔 WHERE 發票號碼 = s.發票號碼 AND 沖銷欄 = 'C') "
                                      "ORDER BY rowid LIMIT 1");
    QString invoice = open.toString();
    if (!open.isValid()) {
        today::set(kSaleDay);
        invoice = sell(store, QStringLiteral("RT"));
    }
    today::set(kReturnDay);
    takeBack(store, invoice);
}

[[maybe_unused]] const bool registeredVoid = registerEvent("void", &voidNext);
[[maybe_unused]] const bool registeredReturn = registerEvent("return", &returnNext);

} // namespace

} // namespace nalo::crash
