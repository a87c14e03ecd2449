/*
 * Checks what is asked for, then stores an invoice and tracks the printing of its proof. The
 * checks buyerProblem and issueFieldProblem belong before issueInvoice, which takes a number and
 * passes it to recordIssue; a caller that already took a number calls recordIssue directly. The
 * invoice row, its deduction and its unprinted mark are written together, and depositsToDeduct and
 * proofToPrint later read those same tables. originalPrinted removes the mark, which turns further
 * prints into copies.
 */
#include "einvoice/Issue.h"

#include "data/Schema.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/NumberRanges.h"
#include "shared/Amounts.h"
#include "shared/Today.h"

#include <QRandomGenerator>

#include <cmath>

namespace nalo::einvoice {

// Each field is checked alone first, then the pairs. As every pair is refused, a buyer that passes
// has at most one field filled; one with none filled is a consumer who gets a printed proof.
std::optional<BuyerProblem> buyerProblem(const Buyer &buyer)
{
    if (!buyer.ban.isEmpty() && !validBan(buyer.ban))
        return BuyerProblem{QStringLiteral("  統一編號 %1 不對,請再檢查一次 ").arg(buyer.ban), BuyerField::Ban};
    if (!buyer.carrier.isEmpty() && carrierType(buyer.carrier).isEmpty())
        return BuyerProblem{
            QStringLiteral("  載具號碼不對:手機條碼是「/」加七碼,自然人憑證是兩個大寫字母加十四碼數字 "),
            BuyerField::Carrier};
    if (!buyer.donation.isEmpty() && !validDonationCode(buyer.donation))
        return BuyerProblem{QStringLiteral("  愛心碼是三到七碼數字 "), BuyerField::Donation};
    if (!buyer.carrier.isEmpty() && !buyer.donation.isEmpty())
        return BuyerProblem{QStringLiteral("  發票存入載具或捐贈,只能選一種 "), BuyerField::Donation};
    if (!buyer.ban.isEmpty() && !buyer.donation.isEmpty())
        return BuyerProblem{QStringLiteral("  打統一編號的發票不能捐贈 "), BuyerField::Donation};
    if (!buyer.ban.isEmpty() && !buyer.carrier.isEmpty())
        return BuyerProblem{QStringLiteral("  打統一編號的發票會印出證明聯,不存入載具 "), BuyerField::Carrier};
    return std::nullopt;
}

// bounded(10000) gives 0 to 9999, and the padding keeps four digits: 42 becomes "0042".
QString randomCode()
{
    // QRandomGenerator::system() reads the operating system's cryptographic source (getrandom).
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(10000), 4, 10, QLatin1Char('0'));
}

qint64 untaxedAmount(double total)
{
    return netAmount(total);
}

qint64 taxOf(double total)
{
    return taxAmount(total);
}

std::optional<IssuedInvoice> issueInvoice(Connection &connection, const IssueInput &input)
{
    const std::optional<QString> number = takeNumber(connection, periodOf(input.date));
    if (!number)
        return std::nullopt;
    return recordIssue(connection, *number, input);
}

// The first problem ends the search, store fields before items, so the cashier is told one thing
// to mend at a time. The seller's tax number is not looked at here; sellerProblems checks it.
std::optional<QString> issueFieldProblem(const StoreInfo &seller, const QStringList &itemNames)
{
    const struct {
        const QString &text;
        const char16_t *name;
        int most;
        bool required;
    } fields[] = {{seller.店別, u"公司名稱", kSellerNameMost, true},
                  {seller.門市地址, u"公司地址", kSellerAddressMost, true},
                  {seller.門市電話, u"電話", kSellerPhoneMost, false},
                  {seller.門市傳真, u"傳真", kSellerPhoneMost, false}};
    for (const auto &field : fields) {
        const QString name = QString::fromUtf16(field.name);
        if (field.required && field.text.trimmed().isEmpty())
            return QStringLiteral("  門市資料的%1是空的,電子發票必須有%1。請先在「門市資料」填好,再結帳  ").arg(name);
        if (field.text.size() > field.most)
            return QStringLiteral("  門市資料的%1有 %2 個字,電子發票最多 %3 個字。請先在「門市資料」改短,再結帳  ")
                .arg(name)
                .arg(field.text.size())
                .arg(field.most);
    }
    for (qsizetype i = 0; i < itemNames.size(); ++i) {
        if (itemNames[i].trimmed().isEmpty())
            return QStringLiteral("  第 %1 筆沒有商品名稱,電子發票的每一筆都要有品名。請按「表單修改」填上,或移除它  ")
                .arg(i + 1);
        if (itemNames[i].size() > kItemNameMost)
            return QStringLiteral("  第 %1 筆的商品名稱有 %2 個字,電子發票最多 %3 個字。請按「表單修改」改短  ")
                .arg(i + 1)
                .arg(itemNames[i].size())
                .arg(kItemNameMost);
    }
    return std::nullopt;
}

IssuedInvoice recordIssue(Connection &connection, const QString &number, const IssueInput &input)
{
    IssuedInvoice invoice;
    invoice.period = periodOf(input.date);
    invoice.number = number;
    invoice.randomCode = randomCode();
    invoice.date = input.date;
    // Dropping the milliseconds makes the returned time equal to the one read back from the
    // HH:mm:ss text.
    invoice.time = QTime(input.time.hour(), input.time.minute(), input.time.second());
    invoice.sellerBan = input.sellerBan;
    invoice.sellerName = input.sellerName;
    invoice.buyerBan = input.buyer.ban;
    // An unrecognised carrier would leave type and id empty and, without a donation, count as a
    // printed proof, which is why buyerProblem has to have passed first.
    invoice.carrierType = carrierType(input.buyer.carrier);
    invoice.carrierId = invoice.carrierType.isEmpty() ? QString() : input.buyer.carrier;
    invoice.donationCode = input.buyer.donation;
    invoice.printed = invoice.carrierId.isEmpty() && invoice.donationCode.isEmpty();
    invoice.totalAmount = std::llround(input.total);
    invoice.salesAmount = untaxedAmount(input.total);
    invoice.taxAmount = taxOf(input.total);
    // With goods of 1000 and a deduction of 300 the total is 700, and the order and both amounts
    // are kept. Without a deduction goodsAmount is just the total and no order is recorded.
    invoice.orderNumber = input.deducted > 0 ? input.order : QString();
    invoice.goodsAmount = input.deducted > 0 ? input.goods : invoice.totalAmount;
    invoice.depositDeducted = qMax<qint64>(input.deducted, 0);
    // Fields left out are stored as empty text instead of null.
    const auto text = [](const QString &value) { return value.isNull() ? QStringLiteral("") : value; };
    // The side tables are ensured only when a row goes into one, so code that reads them asks
    // schema::hasTable first.
    if (invoice.depositDeducted > 0 || invoice.printed)
        schema::ensureTables(connection, schema::issueTables());
    if (invoice.depositDeducted > 0)
        connection.execute(QStringLiteral("INSERT INTO 電子發票訂金扣抵 VALUES (?, ?, ?, ?)"),
                           {invoice.number, invoice.orderNumber, invoice.goodsAmount, invoice.depositDeducted});
    if (invoice.printed)
        connection.execute(QStringLiteral("INSERT INTO 電子發票證明聯未印 VALUES (?)"), {invoice.number});
    // Values go in by position, so their order must match the table's columns; the closing 0 is
    // 補印次數.
    connection.execute(QStringLiteral("INSERT INTO 電子發票 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                       {invoice.number, invoice.period, invoice.randomCode, today::shortText(invoice.date),
                        invoice.time.toString(QStringLiteral("HH:mm:ss")), text(invoice.sellerBan),
                        text(invoice.sellerName), text(invoice.buyerBan), text(invoice.carrierType),
                        text(invoice.carrierId), text(invoice.donationCode),
                        invoice.printed ? QStringLiteral("Y") : QStringLiteral("N"), invoice.salesAmount,
                        invoice.taxAmount, invoice.totalAmount});
    return invoice;
}

bool numberIssued(Connection &connection, const QString &number)
{
    return connection.value(QStringLiteral("SELECT 1 FROM 電子發票 WHERE 發票號碼 = ?"), {number}).isValid();
}

QString numberIssuedText(const QString &number)
{
    return QStringLiteral(
               "  電子發票號碼 %1 以前已經開立過:登錄的號碼與以前的號碼重疊,這筆銷售沒有存檔。請向總公司確認號碼,"
               "以 naloctl einvoice numbers 查看 ")
        .arg(hyphenated(number));
}

// SQLite's total() gives 0, not null, when no row matches, so an order without deposits needs no
// special case.
qint64 depositsToDeduct(Connection &connection, const QString &order)
{
    // A deposit's row is "N" / "訂單" with 訂金 "Y" and no 沖應收; a later day's return of it is its
    // counter-row (negative), a same-day one voids it ("Y").
    const double deposits =
        connection
            .value(QStringLiteral(
                       "SELECT total(價格 * 數量) FROM 銷售主檔 WHERE 訂單號碼 = ? AND 料號 = 'N' AND 商品名稱 = "
                       "'訂單' AND 訂金 = 'Y' AND 沖應收 <> 'Y' AND 沖銷欄 IN ('N', 'C')"),
                   {order})
            .toDouble();
    qint64 deducted = 0;
    // EXISTS counts each deduction once however many lines its sale has, where a join would add it
    // once per line.
    if (schema::hasTable(connection, QStringLiteral("電子發票訂金扣抵")))
        // A settlement whose invoice was voided whole deducts nothing.
        deducted = connection
                       .value(QStringLiteral("SELECT total(扣抵金額) FROM 電子發票訂金扣抵 AS d WHERE 訂單號碼 = ? AND "
                                             "EXISTS (SELECT 1 FROM 銷售主檔 AS s WHERE s.發票號碼 = d.發票號碼 AND "
                                             "s.發票種類 = ? AND s.沖銷欄 = 'N')"),
                              {order, kKindCode})
                       .toLongLong();
    // Deposits of 500 with 300 already deducted leave 200. If a deposit is returned after it was
    // deducted, the difference can fall below zero, and 0 is given instead.
    return qMax<qint64>(std::llround(deposits) - deducted, 0);
}

// For an invoice with a proof, the mark in 電子發票證明聯未印 alone decides between original and copy; a
// missing table means no original is waiting.
ProofPrint proofToPrint(Connection &connection, const IssuedInvoice &invoice)
{
    if (!invoice.printed)
        return ProofPrint::NoProof;
    if (schema::hasTable(connection, QStringLiteral("電子發票證明聯未印"))
        && connection.value(QStringLiteral("SELECT 1 FROM 電子發票證明聯未印 WHERE 發票號碼 = ?"), {invoice.number})
               .isValid())
        return ProofPrint::Original;
    return ProofPrint::Copy;
}

// Call this only once the print has succeeded: with the mark gone, proofToPrint gives a copy from
// then on.
void originalPrinted(Connection &connection, const QString &number)
{
    if (schema::hasTable(connection, QStringLiteral("電子發票證明聯未印")))
        connection.execute(QStringLiteral("DELETE FROM 電子發票證明聯未印 WHERE 發票號碼 = ?"), {number});
}

void countCopy(Connection &connection, const QString &number)
{
    connection.execute(QStringLiteral("UPDATE 電子發票 SET 補印次數 = 補印次數 + 1 WHERE 發票號碼 = ?"), {number});
}

} // namespace nalo::einvoice
