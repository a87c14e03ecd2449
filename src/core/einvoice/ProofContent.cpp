/*
 * Builds the texts, barcode and QR contents of an invoice's proof from an issued invoice; nothing
 * is drawn or stored. proofContent fills the printed lines and calls barcodeText and qrPair.
 * qrPair joins the fixed head from qrHead with the items and tries splitAt with growing versions,
 * then with fewer items, until both codes fit. Sizes are counted in UTF-8 bytes, while cuts are
 * made between characters.
 */
#include "einvoice/ProofContent.h"

#include "einvoice/CheckField.h"
#include "einvoice/EinvoiceRules.h"
#include "shared/Numbers.h"
#include "shared/Today.h"

namespace nalo::einvoice {

namespace {

// Eight digits with leading zeros keep the head's length fixed: 25 gives "00000019". A negative
// amount is written as zero, since its hexadecimal form would be longer than eight digits.
QString hex8(qint64 amount)
{
    return QStringLiteral("%1").arg(qMax<qint64>(amount, 0), 8, 16, QLatin1Char('0'));
}

// Seven digits, with the year padded to three: 5 November 2026 gives "1151105".
QString rocDate(const QDate &day)
{
    return QStringLiteral("%1").arg(today::rocYear(day), 3, 10, QLatin1Char('0'))
           + day.toString(QStringLiteral("MMdd"));
}

// An item as name:quantity:price; a colon in the name would start a new field.
QString itemText(const InvoiceItem &item)
{
    QString name = item.商品名稱.trimmed();
    name.replace(u':', u'：');
    return name + u':' + QString::number(item.數量) + u':' + plainNumber(item.價格);
}

// The longest start of text whose UTF-8 takes at most bytes, never splitting a character.
qsizetype fittingCharacters(const QString &text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A character outside the basic plane takes two QChars; it is measured and moved as one,
        // because half of it has no valid UTF-8 form.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
        const qsizetype length = pair ? 2 : 1;
        const qsizetype size = text.mid(i, length).toUtf8().size();
        if (used + size > bytes)
            break;
        used += size;
        i += length;
    }
    // The result counts QChars, not bytes, as left() and mid() in splitAt expect.
    return i;
}

// Lays out the text with the first written items and cuts it over two codes of this version;
// nullopt when the rest is too long for the right one. The left part fits by the way it is cut, so
// only the right is checked. With three items all written, 77 + 11 + 6 = 94 bytes come before the
// first item, so version 6 with its 134 bytes has 40 left for items, and the right code holds 132
// after its "**".
std::optional<QrPair> splitAt(const QString &head, const QList<InvoiceItem> &items, int written, int version)
{
    QStringList parts;
    for (int i = 0; i < written; ++i)
        parts << itemText(items[i]);
    // Gives both counts, items written and items in all, so a reader of the code can tell when
    // some were left out.
    QString all = head + QStringLiteral(":**********:%1:%2:1").arg(written).arg(items.size());
    if (!parts.isEmpty())
        all += u':' + parts.join(u':');
    const qsizetype capacity = qrByteCapacity(version);
    const qsizetype leftChars = fittingCharacters(all, capacity);
    const QByteArray right = "**" + all.mid(leftChars).toUtf8();
    if (right.size() > capacity)
        return std::nullopt;
    return QrPair{all.left(leftChars).toUtf8(), right, version, written};
}

} // namespace

int qrByteCapacity(int version)
{
    static const int capacity[] = {17, 32, 53, 78, 106, 134, 154, 192, 230, 271};
    // An unknown version has capacity 0, which even the "**" of the right code exceeds, so splitAt
    // gives nullopt for it.
    return version >= 1 && version <= 10 ? capacity[version - 1] : 0;
}

QString barcodeText(const IssuedInvoice &invoice)
{
    return invoice.period + invoice.number + invoice.randomCode;
}

QString qrHead(const IssuedInvoice &invoice, const QByteArray &key)
{
    const QString buyer = invoice.buyerBan.isEmpty() ? QStringLiteral("00000000") : invoice.buyerBan;
    // The order and width of these parts are fixed, as a reader finds them by position: 10 + 7 + 4
    // + 8 + 8 + 8 + 8 characters, then the check field's 24, make 77.
    return invoice.number + rocDate(invoice.date) + invoice.randomCode + hex8(invoice.salesAmount)
           + hex8(invoice.totalAmount) + buyer + invoice.sellerBan
           + checkField(key, invoice.number, invoice.randomCode);
}

QrPair qrPair(const IssuedInvoice &invoice, const QByteArray &key)
{
    const QString head = qrHead(invoice, key);
    // The codes carry the billed items, whereas the details slip in proofContent lists the items
    // as sold; the two can differ when a deposit is deducted.
    const QList<InvoiceItem> items = invoice.billedItems();
    const int count = int(items.size());
    for (int version = kMinQrVersion; version <= kMaxQrVersion; ++version)
        if (std::optional<QrPair> pair = splitAt(head, items, count, version))
            return *pair;
    // Drops items from the end, one at a time, at the largest version. The loop stops before zero,
    // which the last line handles.
    for (int written = count - 1; written > 0; --written)
        if (std::optional<QrPair> pair = splitAt(head, items, written, kMaxQrVersion))
            return *pair;
    // Dereferenced without a test because the head and the counts alone stay well below the 230
    // bytes of version 9.
    return *splitAt(head, items, 0, kMaxQrVersion);
}

ProofContent proofContent(const IssuedInvoice &invoice, const QByteArray &key, bool copy)
{
    ProofContent proof;
    proof.sellerName = invoice.sellerName;
    proof.title = copy ? QStringLiteral("電子發票證明聯補印") : QStringLiteral("電子發票證明聯");
    proof.period = periodName(invoice.period);
    proof.number = hyphenated(invoice.number);
    proof.dateTime =
        invoice.date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + invoice.time.toString(QStringLiteral("HH:mm:ss"));
    if (invoice.businessBuyer())
        proof.format = QStringLiteral("格式 25");
    proof.random = QStringLiteral("隨機碼 ") + invoice.randomCode;
    proof.total = QStringLiteral("總計 ") + QString::number(invoice.totalAmount);
    proof.seller = QStringLiteral("賣方 ") + invoice.sellerBan;
    if (invoice.businessBuyer())
        proof.buyer = QStringLiteral("買方 ") + invoice.buyerBan;
    proof.barcode = barcodeText(invoice);
    proof.qr = qrPair(invoice, key);

    proof.details << QStringLiteral("交易明細") << proof.number + u' ' + proof.dateTime;
    for (const InvoiceItem &item : invoice.items)
        proof.details
            << item.商品名稱.trimmed()
            << QStringLiteral("  %1 x %2 = %3").arg(item.數量).arg(plainNumber(item.價格), plainNumber(item.amount()));
    // The goods as sold, and the deposits whose own invoices already billed part of them.
    if (invoice.depositDeducted > 0)
        proof.details << QStringLiteral("訂單 %1 商品 %2").arg(invoice.orderNumber).arg(invoice.goodsAmount)
                      << QStringLiteral("扣除已開發票的訂金 -%1").arg(invoice.depositDeducted);
    // A business buyer sees the untaxed amount and the tax apart; for a consumer the slip goes
    // straight to the total.
    if (invoice.businessBuyer())
        proof.details << QStringLiteral("銷售額 %1").arg(invoice.salesAmount)
                      << QStringLiteral("稅額 %1").arg(invoice.taxAmount);
    proof.details << QStringLiteral("總計 %1").arg(invoice.totalAmount);
    return proof;
}

} // namespace nalo::einvoice
