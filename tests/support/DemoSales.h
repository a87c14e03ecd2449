#pragma once

#include "counter/Checkout.h"
#include "counter/SaleLines.h"
#include "data/Connection.h"
#include "data/StoreCheck.h"
#include "setup/DemoStore.h"

#include <QtTest>

#include <tuple>

namespace nalo::test {

// One sale through checkout, as the sales screen makes it: lines of (product, quantity, price) on
// invoice AB<serial>; a three-part invoice carries a tax number. Fails the test when it is not stored.
inline void sell(Connection &store, const QString &serial, counter::InvoiceKind kind,
                 const QList<std::tuple<DemoStore::Product, int, int>> &lines)
{
    for (const auto &[product, quantity, price] : lines)
        counter::addLine(store, counter::makeLine(product.料號, product.商品名稱, QString::number(quantity),
                                                  QString::number(price)));
    counter::CounterScreen screen;
    screen.orderNumber = screen.cardNumber = screen.taxNumber = ""; // as the sales screen's empty fields give them
    screen.prefix = "AB";
    screen.serial = serial;
    screen.kind = kind;
    if (kind == counter::InvoiceKind::ThreePart)
        screen.taxNumber = "87654321";
    SaleRow row;
    QCOMPARE(counter::storeSale(store, screen, loadStoreInfo(store), row).outcome, counter::CheckoutOutcome::Stored);
}

} // namespace nalo::test
