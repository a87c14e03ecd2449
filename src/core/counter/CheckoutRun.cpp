/*
 * Carries a confirmed checkout through in a fixed order: storeSale commits first, then the
 * e-invoice message is written, then the paper is printed. The two later steps have separate try
 * blocks, so a message that fails still lets the proof print. Their NaloErrors end up in
 * CheckoutRun, while one from storeSale passes to the caller.
 */
#include "counter/CheckoutRun.h"

#include "platform/DeviceMap.h"
#include "shared/Today.h"

namespace nalo::counter {

PrintInput printInput(const CounterScreen &screen, const StoreInfo &store, qint32 orderDeposit)
{
    PrintInput input;
    input.store = store;
    input.taxNumber = screen.taxNumber;
    input.cardNumber = screen.cardNumber;
    input.orderNumber = screen.orderNumber;
    input.depositText = screen.priceText;
    input.deposit = screen.mode == OrderMode::Deposit;
    input.settlement = screen.mode == OrderMode::Settlement;
    input.orderDeposit = orderDeposit;
    // A fresh reading of the clock, which past midnight can differ from the stored sale's date;
    // runCheckout overwrites it for that reason.
    input.dateText = today::shortText();
    return input;
}

SaleOutputs SaleOutputs::configured(std::function<void(const QString &einvoiceNumber)> printProof)
{
    // Loading inside the lambdas keeps a NaloError from it within runCheckout's try blocks, after
    // the commit.
    return {[] { return einvoice::StallMessages::of(DeviceMap::load()); }, [] { return DeviceMap::load().lpt1(); },
            std::move(printProof)};
}

CheckoutRun runCheckout(Connection &connection, const CounterScreen &screen, const StoreInfo &store, SaleRow &saleRow,
                        qint32 orderDeposit, const SaleOutputs &outputs)
{
    CheckoutRun run;
    run.sale = storeSale(connection, screen, store, saleRow);
    // Comes before the outcome check because a settlement refused for its lines has already read
    // its deposit. With 300 passed in, a settlement that read 500 gives 500; an ordinary sale
    // keeps 300.
    run.orderDeposit = run.sale.orderDeposit.value_or(orderDeposit);
    if (run.sale.outcome != CheckoutOutcome::Stored)
        return run;
    const QString &einvoiceNumber = run.sale.einvoiceNumber;
    // What follows the commit cannot undo the sale: a failure is reported with it.
    if (!einvoiceNumber.isEmpty() && outputs.messageFolders) {
        try {
            run.messageProblems = einvoice::writeRecordedMessage(connection, store, einvoice::MigKind::F0401,
                                                                 einvoiceNumber, outputs.messageFolders());
        } catch (const NaloError &error) {
            run.messageProblems = {error.detail()};
        }
    }
    try {
        if (screen.kind == InvoiceKind::CashRegister && outputs.invoicePrinter) {
            // The printed date is the stored one: the clock was read once, for the sale.
            PrintInput input = printInput(screen, store, run.orderDeposit);
            input.dateText = saleRow.交易日期;
            run.formsPrinted = printInvoice(connection, input, outputs.invoicePrinter());
        } else if (screen.kind == InvoiceKind::Electronic && outputs.printProof)
            outputs.printProof(einvoiceNumber);
    } catch (const NaloError &error) {
        run.printFailure = error;
    }
    return run;
}

} // namespace nalo::counter
