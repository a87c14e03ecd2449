/*
 * Turns a message structure into the bytes of its XML document, with one migXml overload for each
 * of the four kinds. Each overload makes a Writer, whose constructor puts down the declaration and
 * the root element, adds elements through it and returns what finish() gives. The order of the
 * calls is the order of the elements, so moving a line changes the message. Amounts and sequence
 * numbers are copied as the structure holds them; nothing is computed or compared here.
 */
#include "einvoice/MigXml.h"

#include "shared/Big5.h"
#include "shared/NaloError.h"

#include <QXmlStreamWriter>

namespace nalo::einvoice {

namespace {

// 7 March 2025 gives "20250307". An invalid date gives an empty string, which text() writes as an
// empty element without complaint.
QString dateText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

// Hours run from 00 to 23 and are padded, so five past nine in the morning is "09:05:00".
QString timeText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

// A message being written: the declaration, the root in its namespace, then elements in order.
class Writer {
public:
    // The root is left open here and closed by finish(); whatever is written in between becomes
    // its content.
    explicit Writer(MigKind kind) : m_xml(&m_bytes)
    {
        m_xml.setAutoFormatting(true);
        m_xml.setAutoFormattingIndent(2);
        m_xml.writeStartDocument();
        m_xml.writeStartElement(rootElement(kind));
        // The start tag of the root is still open, so the namespace is declared on it. The
        // elements inside are written without a prefix and so belong to the same namespace.
        m_xml.writeDefaultNamespace(migNamespace(kind));
    }

    // Each open() needs its own close(). A forgotten one raises no error, because finish() closes
    // whatever is open: the elements after it would just sit one level too deep.
    void open(const QString &name) { m_xml.writeStartElement(name); }
    void close() { m_xml.writeEndElement(); }
    // Writes the element even when the value is empty; use optional() where an empty value must
    // leave no element.
    void text(const QString &name, const QString &value)
    {
        // The writer would drop some control characters and keep others, which XML then turns into
        // line ends: the message would not say what is stored.
        if (big5::hasControlCharacter(value))
            throw NaloError(
                err::InvalidArgument,
                QStringLiteral(
                    "%1 的內容有控制字元（Tab、換行、ESC 等看不見的字），訊息無法照存檔的內容寫出：請更正這筆資料")
                    .arg(name));
        // The stream writer escapes the characters XML reserves, so a name such as A & B is passed
        // in as it is stored. Escaping it beforehand would show up in the message.
        m_xml.writeTextElement(name, value);
    }
    // The test is for an empty string alone: "0" or a single space still counts as a value and is
    // written.
    void optional(const QString &name, const QString &value)
    {
        if (!value.isEmpty())
            text(name, value);
    }

    // Seller and buyer share this layout; name is the element that tells them apart. Identifier
    // and Name are written even when empty, the other four only when they have a value.
    void party(const QString &name, const MigParty &party)
    {
        open(name);
        text(QStringLiteral("Identifier"), party.identifier);
        text(QStringLiteral("Name"), party.name);
        optional(QStringLiteral("Address"), party.address);
        optional(QStringLiteral("PersonInCharge"), party.personInCharge);
        optional(QStringLiteral("TelephoneNumber"), party.telephone);
        optional(QStringLiteral("FacsimileNumber"), party.facsimile);
        close();
    }

    QByteArray finish()
    {
        // Ends the root and anything else still open, so the bytes are a whole document only after
        // this call.
        m_xml.writeEndDocument();
        return m_bytes;
    }

private:
    // Must stay declared before m_xml: members are built in the order of declaration and destroyed
    // in reverse, and m_xml is given this array's address when it is built.
    QByteArray m_bytes;
    QXmlStreamWriter m_xml;
};

} // namespace

// F0401 has three sections under the root: Main for the invoice and its parties, Details with one
// ProductItem per line, and Amount for the totals.
QByteArray migXml(const MigInvoice &invoice)
{
    Writer w(MigKind::F0401);
    w.open(QStringLiteral("Main"));
    w.text(QStringLiteral("InvoiceNumber"), invoice.number);
    w.text(QStringLiteral("InvoiceDate"), dateText(invoice.date));
    w.text(QStringLiteral("InvoiceTime"), timeText(invoice.time));
    w.party(QStringLiteral("Seller"), invoice.seller);
    w.party(QStringLiteral("Buyer"), invoice.buyer);
    w.text(QStringLiteral("InvoiceType"), invoice.invoiceType);
    // This flag is written as 1 or 0, but PrintMark below as Y or N. Both are stated when false
    // too, not left out.
    w.text(QStringLiteral("DonateMark"), invoice.donated ? QStringLiteral("1") : QStringLiteral("0"));
    w.optional(QStringLiteral("CarrierType"), invoice.carrierType);
    w.optional(QStringLiteral("CarrierId1"), invoice.carrierId1);
    w.optional(QStringLiteral("CarrierId2"), invoice.carrierId2);
    w.text(QStringLiteral("PrintMark"), invoice.printed ? QStringLiteral("Y") : QStringLiteral("N"));
    w.optional(QStringLiteral("NPOBAN"), invoice.npoban);
    w.optional(QStringLiteral("RandomNumber"), invoice.randomNumber);
    w.close();
    w.open(QStringLiteral("Details"));
    for (const MigInvoiceItem &item : invoice.items) {
        w.open(QStringLiteral("ProductItem"));
        w.text(QStringLiteral("Description"), item.description);
        w.text(QStringLiteral("Quantity"), item.quantity);
        w.text(QStringLiteral("UnitPrice"), item.unitPrice);
        // The tax type is the same constant on every line and in the totals, with one fixed rate.
        // That is why the free-tax and zero-tax amounts below are a constant 0: an invoice mixing
        // kinds of sale would need new fields in MigInvoice.
        w.text(QStringLiteral("TaxType"), QStringLiteral("1"));
        w.text(QStringLiteral("Amount"), item.amount);
        w.text(QStringLiteral("SequenceNumber"), QString::number(item.sequence));
        w.close();
    }
    w.close();
    w.open(QStringLiteral("Amount"));
    w.text(QStringLiteral("SalesAmount"), invoice.salesAmount);
    w.text(QStringLiteral("FreeTaxSalesAmount"), QStringLiteral("0"));
    w.text(QStringLiteral("ZeroTaxSalesAmount"), QStringLiteral("0"));
    w.text(QStringLiteral("TaxType"), QStringLiteral("1"));
    w.text(QStringLiteral("TaxRate"), QStringLiteral("0.05"));
    w.text(QStringLiteral("TaxAmount"), invoice.taxAmount);
    w.text(QStringLiteral("TotalAmount"), invoice.totalAmount);
    w.close();
    return w.finish();
}

// F0501 is flat: its elements stand directly under the root, with no Main or Details, and the
// parties are given by identifier alone. InvoiceDate is the day of the invoice being cancelled,
// CancelDate the day of the cancelling.
QByteArray migXml(const MigCancel &cancel)
{
    Writer w(MigKind::F0501);
    w.text(QStringLiteral("CancelInvoiceNumber"), cancel.number);
    w.text(QStringLiteral("InvoiceDate"), dateText(cancel.invoiceDate));
    w.text(QStringLiteral("BuyerId"), cancel.buyerId);
    w.text(QStringLiteral("SellerId"), cancel.sellerId);
    w.text(QStringLiteral("CancelDate"), dateText(cancel.cancelDate));
    w.text(QStringLiteral("CancelTime"), timeText(cancel.cancelTime));
    w.text(QStringLiteral("CancelReason"), cancel.reason);
    return w.finish();
}

QByteArray migXml(const MigAllowance &allowance)
{
    Writer w(MigKind::G0401);
    w.open(QStringLiteral("Main"));
    w.text(QStringLiteral("AllowanceNumber"), allowance.number);
    w.text(QStringLiteral("AllowanceDate"), dateText(allowance.date));
    w.party(QStringLiteral("Seller"), allowance.seller);
    w.party(QStringLiteral("Buyer"), allowance.buyer);
    // 2: the seller makes the allowance out.
    w.text(QStringLiteral("AllowanceType"), QStringLiteral("2"));
    w.close();
    w.open(QStringLiteral("Details"));
    // Each item carries its own original invoice date and number, as the Main section names no
    // invoice. It also has two sequence numbers: the line's on the original invoice and the item's
    // in this allowance, for example 3 and 1.
    for (const MigAllowanceItem &item : allowance.items) {
        w.open(QStringLiteral("ProductItem"));
        w.text(QStringLiteral("OriginalInvoiceDate"), dateText(item.originalInvoiceDate));
        w.text(QStringLiteral("OriginalInvoiceNumber"), item.originalInvoiceNumber);
        w.text(QStringLiteral("OriginalSequenceNumber"), QString::number(item.originalSequence));
        w.text(QStringLiteral("OriginalDescription"), item.originalDescription);
        w.text(QStringLiteral("Quantity"), item.quantity);
        w.text(QStringLiteral("UnitPrice"), item.unitPrice);
        w.text(QStringLiteral("Amount"), item.amount);
        w.text(QStringLiteral("Tax"), item.tax);
        w.text(QStringLiteral("AllowanceSequenceNumber"), QString::number(item.sequence));
        w.text(QStringLiteral("TaxType"), QStringLiteral("1"));
        w.close();
    }
    w.close();
    w.open(QStringLiteral("Amount"));
    w.text(QStringLiteral("TaxAmount"), allowance.taxAmount);
    w.text(QStringLiteral("TotalAmount"), allowance.totalAmount);
    w.close();
    return w.finish();
}

// One E0402 covers one track of one period, its unused numbers given as pairs of first and last.
// With no ranges Details is still written, but empty.
QByteArray migXml(const MigBlank &blank)
{
    Writer w(MigKind::E0402);
    w.open(QStringLiteral("Main"));
    w.text(QStringLiteral("HeadBan"), blank.headBan);
    w.text(QStringLiteral("BranchBan"), blank.branchBan);
    w.text(QStringLiteral("InvoiceType"), blank.invoiceType);
    w.text(QStringLiteral("YearMonth"), blank.yearMonth);
    w.text(QStringLiteral("InvoiceTrack"), blank.track);
    w.close();
    w.open(QStringLiteral("Details"));
    for (const MigBlankRange &range : blank.ranges) {
        w.open(QStringLiteral("BranchTrackBlankItem"));
        // Both ends are passed on as text, so leading zeros such as those of 00000050 stay as the
        // caller set them.
        w.text(QStringLiteral("InvoiceBeginNo"), range.begin);
        w.text(QStringLiteral("InvoiceEndNo"), range.end);
        w.close();
    }
    w.close();
    return w.finish();
}

} // namespace nalo::einvoice
