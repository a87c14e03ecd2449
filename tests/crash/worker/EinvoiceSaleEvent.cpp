// The e-invoice sale: two lines of part "E<s>" keyed, then checkout on the e-invoice kind, which takes
// the next number of the period from the store's ranges. Sale s is the count of e-invoices plus one.

#include "CrashEvents.h"
#include "counter/Checkout.h"
#include "counter/SaleLines.h"
#include "data/StoreCheck.h"

namespace nalo::crash {

namespace {

void sellNext(Connection &store)
{
    const QList<counter::SaleLine> pending = counter::storedLines(store);
    const int sale = pending.isEmpty() ? store.value("SELECT count(*) FROM 電子發票").toInt() + 1
                                       : pending.first().料號.mid(1).toInt();
    for (qsizetype k = pending.size() + 1; k <= 2; ++k)
        counter::addLine(store, counter::makeLine(QStringLiteral("E%1").arg(sale), QStringLiteral("L%1").arg(k),
                                                  QString::number(k), QStringLiteral("105")));
    counter::CounterScreen screen;
    screen.kind = counter::InvoiceKind::Electronic;
    // Every third buyer keeps the invoice on a phone: no proof, the same numbering.
    if (sale % 3 == 0)
        screen.carrier = QStringLiteral("/3ABC+7A");
    SaleRow row;
    counter::storeSale(store, screen, loadStoreInfo(store), row);
}

[[maybe_unused]] const bool registered = registerEvent("einvoice-sale", &sellNext);

} // namespace

} // namespace nalo::crash
