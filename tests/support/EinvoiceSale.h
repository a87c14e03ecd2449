#pragma once

#include "counter/CheckoutRun.h"
#include "counter/SaleLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nalo::test {

// One e-invoice sale of a keyboard at 350 through the real checkout, its F0401 written to the folders
// of the working folder's nalosale.ini; the invoice's number. Stops the test when it is refused.
inline QString sellOneEinvoice(Connection &store, const StoreInfo &profile)
{
    counter::addLine(store, counter::makeLine("P1", "鍵盤", "1", "350"));
    counter::CounterScreen screen;
    screen.kind = counter::InvoiceKind::Electronic;
    screen.orderNumber = screen.cardNumber = screen.taxNumber = "";
    SaleRow row;
    const counter::CheckoutRun run =
        counter::runCheckout(store, screen, profile, row, 0, counter::SaleOutputs::configured({}));
    if (run.sale.outcome != counter::CheckoutOutcome::Stored || !run.messageProblems.isEmpty())
        qFatal("checkout refused");
    return run.sale.einvoiceNumber;
}

// A file the upload client or the platform would leave, its folders made first.
inline void writeTestFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

} // namespace nalo::test
