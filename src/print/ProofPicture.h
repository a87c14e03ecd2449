#pragma once

#include "data/Connection.h"
#include "einvoice/CheckField.h"
#include "einvoice/Issue.h"
#include "einvoice/IssuedInvoice.h"
#include "einvoice/ProofContent.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// The e-invoice proof as a picture at the receipt printer's resolution, and the printer's bytes.
// Needs a QGuiApplication (the offscreen platform serves) for the fonts.
namespace nalo::print {

// 58 mm paper at 203 dpi: 384 dots across, 8 dots a millimetre.
constexpr int kPaperDots = 384;
constexpr int kDotsPerMm = 8;

// The proof: texts, Code 39 and the two QR codes side by side. Black on white, kPaperDots wide.
QImage proofImage(const einvoice::ProofContent &proof);
// The item list (交易明細) on a slip of its own.
QImage detailsImage(const einvoice::ProofContent &proof);

// A picture as rows of bits for the printer: dark dots are 1.
QByteArray bitRows(const QImage &image);

// What the receipt printer gets for an invoice: the proof (marked 補印 on a copy), then the item list
// when the buyer is a business or withDetails, each cut off, and the drawer kick after an original.
// An invoice on a carrier or donated prints no proof: its item list when withDetails, and the drawer
// kick for an original.
QByteArray receiptBytes(const einvoice::IssuedInvoice &invoice, const QByteArray &key, bool copy, bool withDetails);

// Print a stored invoice on the receipt printer, as einvoice::proofToPrint says: the original while
// none has printed (it opens the drawer; then it is recorded as printed), else a copy marked 補印, which
// is counted. An invoice on a carrier or donated has no proof: at its checkout the drawer opens (with
// its item list when withDetails); later only its item list prints, when withDetails, and nothing is
// counted. Returns what it was. Reads the key file. Throws NaloError(err::NoCurrentRow) when no
// e-invoice has the number, and as sendToPrinter and loadKey do; nothing is recorded then.
einvoice::ProofPrint printEinvoice(Connection &connection, const QString &number, bool atCheckout, bool withDetails,
                                   const QString &target, const QString &keyFile = einvoice::kKeyFile);

// Send bytes to the receipt printer target (a device, a file or "cups:QUEUE"), as the invoice printer
// is reached. Throws NaloError(err::PathFileAccess) when it cannot.
void sendToPrinter(const QByteArray &bytes, const QString &target);

} // namespace nalo::print
