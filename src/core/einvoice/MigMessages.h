#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

// The messages a stall sends to the tax platform (message guide 4.1), as plain records: what each
// holds, before it becomes XML. Amounts and quantities are decimal texts as they are written
// (MigDecimal makes them); the validator judges the XML, not these records.
namespace nalo::einvoice {

enum class MigKind { F0401, F0501, G0401, E0402 };

inline constexpr MigKind kAllMigKinds[] = {MigKind::F0401, MigKind::F0501, MigKind::G0401, MigKind::E0402};

QString kindCode(MigKind kind); // "F0401"
std::optional<MigKind> kindFromCode(const QString &code);
QString migNamespace(MigKind kind); // "urn:GEINV:eInvoiceMessage:F0401:4.1"
QString rootElement(MigKind kind);  // "Invoice"

// The buyer identifier of a consumer invoice.
inline const QString kConsumerBuyer = QStringLiteral("0000000000");

struct MigParty {
    QString identifier;
    QString name;
    QString address;
    QString personInCharge;
    QString telephone;
    QString facsimile;
};

// F0401: an electronic invoice issued.
struct MigInvoiceItem {
    QString description;
    QString quantity;
    QString unitPrice;
    QString amount;
    int sequence = 0;
};

struct MigInvoice {
    QString number; // AB12345678
    QDate date;
    QTime time;
    MigParty seller;
    MigParty buyer;
    QString invoiceType = QStringLiteral("07");
    bool donated = false;
    QString carrierType; // empty: no carrier
    QString carrierId1;
    QString carrierId2;
    bool printed = true;
    QString npoban; // 愛心碼 of a donation
    QString randomNumber;
    QList<MigInvoiceItem> items;
    QString salesAmount;
    QString taxAmount = QStringLiteral("0");
    QString totalAmount;
};

// F0501: an electronic invoice voided whole.
struct MigCancel {
    QString number;
    QDate invoiceDate;
    QString buyerId;
    QString sellerId;
    QDate cancelDate;
    QTime cancelTime;
    QString reason;
};

// G0401: lines of an earlier invoice taken back.
struct MigAllowanceItem {
    QDate originalInvoiceDate;
    QString originalInvoiceNumber;
    int originalSequence = 0;
    QString originalDescription;
    QString quantity;
    QString unitPrice;
    QString amount; // before tax
    QString tax;
    int sequence = 0;
};

struct MigAllowance {
    QString number;
    QDate date;
    MigParty seller;
    MigParty buyer;
    QList<MigAllowanceItem> items;
    QString taxAmount;
    QString totalAmount;
};

// E0402: the numbers of a period's track that were not used.
struct MigBlankRange {
    QString begin; // eight digits
    QString end;
};

struct MigBlank {
    QString headBan;
    QString branchBan;
    QString invoiceType = QStringLiteral("07");
    QString yearMonth; // ROC year and the period's even month: 11402
    QString track;     // AB
    QList<MigBlankRange> ranges;
};

} // namespace nalo::einvoice
