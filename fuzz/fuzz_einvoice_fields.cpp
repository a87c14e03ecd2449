// The e-invoice's outside inputs: what the cashier types or the scanner sends into the buyer's fields,
// the key file's text, and item names that go into the QR codes.
//
// Input: "ban|carrier|donation|key|name|quantity" (UTF-8).

#include "FuzzCheck.h"
#include "einvoice/CheckField.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/Issue.h"
#include "einvoice/ProofContent.h"

using fuzz::show;
using namespace nalo::einvoice;

namespace {

// Every start of a valid value is one the field takes while it is typed.
void checkTyping(const QString &text)
{
    if (!carrierType(text).isEmpty())
        for (qsizetype i = 0; i <= text.size(); ++i)
            FUZZ_CHECK(carrierPrefix(text.left(i)), show(text));
    if (validDonationCode(text))
        for (qsizetype i = 0; i <= text.size(); ++i)
            FUZZ_CHECK(donationPrefix(text.left(i)), show(text));
    // A valid carrier is a mobile barcode or a certificate, never both, and is ASCII.
    if (!carrierType(text).isEmpty())
        FUZZ_CHECK(validMobileBarcode(text) != validCitizenCertificate(text) && text.toLatin1() == text.toUtf8(),
                   show(text));
}

void checkBuyer(const Buyer &buyer)
{
    const std::optional<BuyerProblem> problem = buyerProblem(buyer);
    // Accepted: each given field is valid, and at most one of carrier, donation and tax number is given
    // beside a business buyer's none.
    if (!problem) {
        FUZZ_CHECK(buyer.ban.isEmpty() || validBan(buyer.ban), show(buyer.ban));
        FUZZ_CHECK(buyer.carrier.isEmpty() || !carrierType(buyer.carrier).isEmpty(), show(buyer.carrier));
        FUZZ_CHECK(buyer.donation.isEmpty() || validDonationCode(buyer.donation), show(buyer.donation));
        FUZZ_CHECK(int(!buyer.ban.isEmpty()) + int(!buyer.carrier.isEmpty()) + int(!buyer.donation.isEmpty()) <= 1,
                   show(buyer.ban + u'|' + buyer.carrier + u'|' + buyer.donation));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QString> parts = fuzz::fields(data, size, 6);
    for (qsizetype i = 0; i < 3; ++i)
        checkTyping(parts[i]);
    checkBuyer({parts[0], parts[1], parts[2]});

    // A key text gives 16 bytes or nothing, and the check field is one Base64 block.
    const std::optional<QByteArray> key = parseKey(parts[3].toUtf8());
    FUZZ_CHECK(!key || key->size() == 16, show(parts[3]));
    const QByteArray usable = key ? *key : QByteArray(16, '\x5a');

    // Any item name: both codes within their version's bytes, the right one marked, the text whole.
    IssuedInvoice invoice;
    invoice.number = QStringLiteral("AB12345600");
    invoice.period = QStringLiteral("11512");
    invoice.randomCode = QStringLiteral("0122");
    invoice.date = QDate(2026, 11, 5);
    invoice.sellerBan = QStringLiteral("12345675");
    const int quantity = int(fuzz::parse<long long>(parts[5]).value_or(1) % 1000);
    for (int i = 0; i < 1 + quantity % 7; ++i)
        invoice.items << InvoiceItem{QStringLiteral("P"), parts[4], 100, quantity};
    FUZZ_CHECK(qrHead(invoice, usable).size() == 77, show(parts[4]));
    const QrPair pair = qrPair(invoice, usable);
    FUZZ_CHECK(pair.version >= kMinQrVersion && pair.version <= kMaxQrVersion, show(parts[4]));
    FUZZ_CHECK(pair.left.size() <= qrByteCapacity(pair.version) && pair.right.size() <= qrByteCapacity(pair.version),
               show(parts[4]));
    FUZZ_CHECK(pair.right.startsWith("**"), show(parts[4]));
    FUZZ_CHECK(QString::fromUtf8(pair.left).toUtf8() == pair.left
                   && QString::fromUtf8(pair.right).toUtf8() == pair.right,
               show(parts[4])); // never half a character in either code
    FUZZ_CHECK(pair.itemsWritten >= 0 && pair.itemsWritten <= invoice.items.size(), show(parts[4]));
    return 0;
}
