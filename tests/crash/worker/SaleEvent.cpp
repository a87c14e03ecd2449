// The sale: lines keyed one by one into 臨時銷售檔, then checkout. Sale s has 2 + s % 4 lines, each with
// 料號 "S<s>" and 商品名稱 "L<k>/<n>", on invoice number CK<s as eight digits>.

#include "CrashEvents.h"
#include "counter/Checkout.h"
#include "counter/SaleLines.h"
#include "data/StoreCheck.h"

#include <QRegularExpression>

namespace nalo::crash {

namespace {

int linesOf(int sale)
{
    return 2 + sale % 4;
}

void sellNext(Connection &store)
{
    // A sale left part keyed by the last run is finished first, as the cashier would on restart.
    const QList<counter::SaleLine> pending = counter::storedLines(store);
    int sale = 0;
    if (!pending.isEmpty())
        sale = pending.first().料號.mid(1).toInt();
    else
        sale = store.value("SELECT max(CAST(substr(料號, 2) AS INTEGER)) FROM 銷售主檔").toInt() + 1;
    const int lines = linesOf(sale);
    for (int k = int(pending.size()) + 1; k <= lines; ++k)
        counter::addLine(store,
                         counter::makeLine(QStringLiteral("S%1").arg(sale), QStringLiteral("L%1/%2").arg(k).arg(lines),
                                           QString::number(k), QStringLiteral("100")));
    counter::CounterScreen screen;
    screen.prefix = QStringLiteral("CK");
    screen.serial = QStringLiteral("%1").arg(sale, 8, 10, QLatin1Char('0'));
    SaleRow row;
    counter::storeSale(store, screen, loadStoreInfo(store), row);
}

[[maybe_unused]] const bool registered = registerEvent("sale", &sellNext);

} // namespace

} // namespace nalo::crash
