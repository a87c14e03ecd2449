/*
 * Turns the text lines of a recorded allowance into one picture and sends it as ESC/POS bytes. The
 * lines travel as the details of an otherwise default ProofContent, so the proof's own drawing
 * code lays them out.
 */
#include "AllowanceSlipPrint.h"

#include "ProofPicture.h"
#include "einvoice/Escpos.h"
#include "einvoice/MigStall.h"

namespace nalo::print {

QByteArray slipBytes(const QStringList &lines)
{
    einvoice::ProofContent content;
    content.details = lines;
    return einvoice::escpos::initialize() + einvoice::escpos::raster(bitRows(detailsImage(content)), kPaperDots)
           + einvoice::escpos::cut();
}

void printAllowanceSlip(Connection &store, const StoreInfo &profile, const QString &allowanceNumber,
                        const QString &target)
{
    sendToPrinter(slipBytes(einvoice::allowanceSlipLines(store, profile, allowanceNumber)), target);
}

} // namespace nalo::print
