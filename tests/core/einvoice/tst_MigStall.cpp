// The stall's messages made from what it stores: e-invoices sold through the issue, voided and taken
// back through the sales return, and the numbers a period left unused; each file against the same
// hand-checked files as the message records.

#include "ErrorNumber.h"
#include "ExpectedMessages.h"
#include "TestStore.h"
#include "einvoice/Issue.h"
#include "einvoice/IssuedInvoice.h"
#include "einvoice/MigRules.h"
#include "einvoice/MigStall.h"
#include "einvoice/NumberRanges.h"
#include "shared/NaloError.h"
#include "shared/Today.h"
#include "transactions/EinvoiceReturn.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::einvoice;
using nalo::transactions::MessageReturn;
using nalo::transactions::takeBackWithMessage;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The seller as the hand-checked files have it.
StoreInfo seller()
{
    StoreInfo p = test::TestStore::sampleProfile();
    p.店別 = QStringLiteral("板橋門市");
    p.門市地址 = QStringLiteral("新北市板橋區文化路一段1號");
    p.門市電話 = QStringLiteral("02-2960-1234");
    p.門市傳真.clear();
    return p;
}

struct Line {
    QString name;
    int quantity;
    double price;
};

const QList<Line> kSale = {{QStringLiteral("光學滑鼠 & 墊"), 2, 350}, {QStringLiteral("USB隨身碟"), 1, 299}};

// One e-invoice sold: the issue and its rows of 銷售主檔 in one transaction, as checkout stores them;
// the random code made known for the files.
QString sell(Connection &store, const Buyer &buyer, const QDate &day, const QTime &time, const QString &random,
             const QList<Line> &lines = kSale)
{
    QString number;
    store.inTransaction([&] {
        double total = 0;
        for (const Line &line : lines)
            total += line.price * line.quantity;
        const StoreInfo p = seller();
        const std::optional<IssuedInvoice> issued = issueInvoice(store, {buyer, p.統一編號, p.店別, day, time, total});
        QVERIFY(issued);
        number = issued->number;
        for (const Line &line : lines)
            store.execute(
                "INSERT INTO 銷售主檔 VALUES ('P1', ?, ?, ?, '', ?, 'D', 'M', 'N', '', ?, ?, 'N', 'N', 0, 'N', '2')",
                {line.name, line.price, line.quantity, number, buyer.ban, today::shortText(day)});
        store.execute("UPDATE 電子發票 SET 隨機碼 = ? WHERE 發票號碼 = ?", {random, number});
    });
    return number;
}

StallMessages where(const test::TestStore &store)
{
    return {store.path("einvoice"), QString()};
}

// The F0401 recorded, as checkout records it with the sale, then written, as after the checkout's commit.
QStringList writeIssueMessage(Connection &store, const StoreInfo &profile, const QString &number,
                              const StallMessages &where)
{
    const IssuedInvoice invoice = *readIssuedInvoice(store, number);
    recordIssueMessage(store, number, invoice.date, invoice.time);
    return writeRecordedMessage(store, profile, MigKind::F0401, number, where);
}

} // namespace

class tst_MigStall : public QObject {
    Q_OBJECT
private slots:
    void init() { today::set(QDate(2025, 3, 5)); }
    void cleanup() { today::set(QDate()); }

    void issuedInvoicesAsCheckedByHand_data()
    {
        QTest::addColumn<QString>("ban");
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<QString>("donation");
        QTest::addColumn<QString>("file");
        QTest::newRow("consumer") << ""
                                  << ""
                                  << ""
                                  << "F0401-consumer.xml";
        QTest::newRow("carrier") << ""
                                 << "/ABC+123"
                                 << ""
                                 << "F0401-carrier.xml";
        QTest::newRow("donation") << ""
                                  << ""
                                  << "8585"
                                  << "F0401-donation.xml";
        QTest::newRow("business buyer") << "24549210"
                                        << ""
                                        << ""
                                        << "F0401-business.xml";
    }
    void issuedInvoicesAsCheckedByHand()
    {
        QFETCH(QString, ban);
        QFETCH(QString, carrier);
        QFETCH(QString, donation);
        QFETCH(QString, file);
        test::TestStore store;
        addRange(store.db(), "11404", "AB", "12345650", "12345699");
        const bool business = !ban.isEmpty();
        store.exec("UPDATE 電子發票字軌 SET 下一號 = ?", {business ? 12345679 : 12345678});
        const QString number = sell(store.db(), Buyer{ban, carrier, donation}, QDate(2025, 3, 5),
                                    business ? QTime(14, 10) : QTime(14, 3, 9), business ? "4567" : "0123");
        QCOMPARE(writeIssueMessage(store.db(), seller(), number, where(store)), QStringList());
        const QString path = store.path("einvoice/F0401_" + number + ".xml");
        QCOMPARE(QString::fromUtf8(bytesOf(path)), QString::fromUtf8(expected(file)));
        QCOMPARE(messageRecord(store.db(), MigKind::F0401, number).state, state::Written);
    }

    // The same-day return voids the invoice (F0501); the earlier day's return of a line is an allowance
    // (G0401) pointing to the line's place on the invoice. An invoice that is not electronic has neither.
    void returnsGiveTheirMessages()
    {
        test::TestStore store;
        addRange(store.db(), "11404", "AB", "12345650", "12345699");
        store.exec("UPDATE 電子發票字軌 SET 下一號 = 12345678");
        const QString sold = sell(store.db(), {}, QDate(2025, 3, 5), QTime(14, 3, 9), "0123");
        const QString voided = sell(store.db(), {}, QDate(2025, 3, 5), QTime(14, 30), "9999");
        store.insertSale({{"發票號碼", "AB00000001"}, {"交易日期", "2025/03/05"}}); // a printed invoice of old

        SaleRow row;
        MessageReturn v = takeBackWithMessage(store.db(), voided, {}, seller(), row, where(store), QTime(15, 20));
        QCOMPARE(v.taken.outcome, transactions::ReturnOutcome::Voided);
        QCOMPARE(v.kind, MigKind::F0501);
        QCOMPARE(v.problems, QStringList());
        QCOMPARE(bytesOf(store.path("einvoice/F0501_" + voided + ".xml")),
                 expected("F0501.xml").replace("AB12345678", voided.toUtf8()));

        // A week later the mouse line (the first) comes back; the second return of it gives nothing.
        today::set(QDate(2025, 3, 12));
        QList<qint64> rowids;
        store.db().forEach("SELECT rowid FROM 銷售主檔 WHERE 發票號碼 = ? ORDER BY rowid", {sold},
                           [&](const QSqlQuery &q) { rowids << q.value(0).toLongLong(); });
        MessageReturn a = takeBackWithMessage(store.db(), sold, {rowids[0]}, seller(), row, where(store), QTime(10, 0));
        QCOMPARE(a.taken.outcome, transactions::ReturnOutcome::Countered);
        QCOMPARE(a.kind, MigKind::G0401);
        QCOMPARE(a.number, QStringLiteral("A012250312001"));
        QCOMPARE(QString::fromUtf8(bytesOf(store.path("einvoice/G0401_A012250312001.xml"))),
                 QString::fromUtf8(expected("G0401.xml")));
        // The slip the customer signs and the store keeps.
        QCOMPARE(allowanceSlipLines(store.db(), seller(), a.number),
                 (QStringList{"銷貨退回折讓證明單", "折讓單號 A012250312001", "折讓日期 2025-03-12", "賣方 12345675",
                              "板橋門市", "買方 消費者", "原發票 AB-12345678", "發票日期 2025-03-05", "1 光學滑鼠 & 墊",
                              "  數量 2 未稅 667 稅 33", "合計 未稅 667 稅額 33", "退還金額 700", "買方簽收：",
                              "________________"}));
        QCOMPARE(takeBackWithMessage(store.db(), sold, {rowids[0]}, seller(), row, where(store)).kind, std::nullopt);

        // The second line, the same day: the day's second allowance, its line in place 2 of the invoice.
        MessageReturn b = takeBackWithMessage(store.db(), sold, {rowids[1]}, seller(), row, where(store), QTime(11, 0));
        QCOMPARE(b.number, QStringLiteral("A012250312002"));
        const QString second = QString::fromUtf8(bytesOf(store.path("einvoice/G0401_A012250312002.xml")));
        QVERIFY(second.contains("<OriginalSequenceNumber>2</OriginalSequenceNumber>"));
        // What is left of the invoice (999: 951 and 48) exactly: 951 - 667 untaxed, 48 - 33 tax.
        QVERIFY(second.contains("<Amount>284</Amount>") && second.contains("<Tax>15</Tax>"));

        QCOMPARE(takeBackWithMessage(store.db(), "AB00000001", {}, seller(), row, where(store)).kind, std::nullopt);
        QCOMPARE(uncarriedMessages(store.db()).size(), 3);
    }

    // The allowances of an invoice add up to it: the tax is split on each allowance as a whole, and no
    // allowance takes more than is left of the invoice's untaxed amount or its tax.
    void allowancesAddUpToTheirInvoice_data()
    {
        QTest::addColumn<QList<int>>("returns"); // how many of the three lines each later day's return takes
        QTest::addColumn<QList<int>>("untaxed"); // each allowance's untaxed amount
        QTest::addColumn<QList<int>>("taxes");
        QTest::newRow("all at once") << QList<int>{3} << QList<int>{29} << QList<int>{1};
        QTest::newRow("one, then two") << QList<int>{1, 2} << QList<int>{10, 19} << QList<int>{0, 1};
        QTest::newRow("one by one") << QList<int>{1, 1, 1} << QList<int>{10, 10, 9} << QList<int>{0, 0, 1};
    }
    void allowancesAddUpToTheirInvoice()
    {
        QFETCH(QList<int>, returns);
        QFETCH(QList<int>, untaxed);
        QFETCH(QList<int>, taxes);
        test::TestStore store;
        addRange(store.db(), "11404", "AB", "12345650", "12345699");
        const Line ten{QStringLiteral("筆"), 1, 10};
        const QString sold =
            sell(store.db(), Buyer{"04595257", "", ""}, QDate(2025, 3, 5), QTime(9, 0), "0001", {ten, ten, ten});
        QCOMPARE(readIssuedInvoice(store.db(), sold)->salesAmount, 29);
        QList<qint64> rowids;
        store.db().forEach("SELECT rowid FROM 銷售主檔 WHERE 發票號碼 = ? ORDER BY rowid", {sold},
                           [&](const QSqlQuery &q) { rowids << q.value(0).toLongLong(); });
        today::set(QDate(2025, 3, 6));
        SaleRow row;
        for (int i = 0; i < returns.size(); ++i) {
            const MessageReturn r = takeBackWithMessage(store.db(), sold, rowids.mid(0, returns[i]), seller(), row,
                                                        where(store), QTime(10, i));
            QCOMPARE(r.problems, QStringList());
            rowids = rowids.mid(returns[i]);
            const QString g0401 = QString::fromUtf8(bytesOf(store.path("einvoice/G0401_" + r.number + ".xml")));
            QVERIFY2(g0401.contains(QString("<TaxAmount>%1</TaxAmount>").arg(taxes[i]))
                         && g0401.contains(QString("<TotalAmount>%1</TotalAmount>").arg(untaxed[i])),
                     qPrintable(g0401));
        }
    }

    // A message the rules refuse leaves the sale stored and says why; the outbox writes it once mended.
    void refusedThenMendedByTheOutbox()
    {
        test::TestStore store;
        addRange(store.db(), "11404", "AB", "12345650", "12345699");
        const QString number = sell(store.db(), {}, QDate(2025, 3, 5), QTime(9, 0), "0001");
        StoreInfo noAddress = seller();
        noAddress.門市地址.clear();
        const QStringList problems = writeIssueMessage(store.db(), noAddress, number, where(store));
        QCOMPARE(problems, QStringList{"缺少必要的 Main/Seller/Address"});
        QCOMPARE(messageRecord(store.db(), MigKind::F0401, number).state, state::Refused);

        // A checkout that ended before its message was recorded: the outbox finds the invoice all the same.
        const QString unrecorded = sell(store.db(), {}, QDate(2025, 3, 5), QTime(9, 5), "0002");
        const OutboxResult outbox = runOutbox(store.db(), seller(), where(store));
        QCOMPARE(outbox.problems, QStringList());
        QCOMPARE(outbox.rewritten.size(), 2);
        for (const QString &n : {number, unrecorded})
            QVERIFY(checkMessage(bytesOf(store.path("einvoice/F0401_" + n + ".xml"))).valid());
    }

    void blankNumbersOfAnEndedPeriod()
    {
        test::TestStore store;
        addRange(store.db(), "11402", "AB", "12345650", "12345699");
        addRange(store.db(), "11402", "AB", "12345750", "12345799");
        addRange(store.db(), "11402", "CD", "00000000", "00000049");
        addRange(store.db(), "11404", "AB", "00000000", "00000049");
        store.exec("UPDATE 電子發票字軌 SET 下一號 = 12345680 WHERE 起號 = 12345650");
        store.exec("UPDATE 電子發票字軌 SET 下一號 = 50 WHERE 字軌 = 'CD'"); // all used

        // Still running on its last day; and a period that is no period.
        today::set(QDate(2025, 2, 28));
        try {
            writeBlankMessages(store.db(), seller(), "11402", where(store));
            QFAIL("blank numbers of a running period");
        } catch (const NaloError &error) {
            QCOMPARE(error.detail(), QStringLiteral("114年01-02月 還沒有結束，到 2025/03/01 才能申報空白號碼"));
        }
        QCOMPARE(test::errorNumber([&] { writeBlankMessages(store.db(), seller(), "11403", where(store)); }),
                 err::InvalidArgument);

        today::set(QDate(2025, 3, 1));
        const BlankResult result = writeBlankMessages(store.db(), seller(), "11402", where(store));
        QCOMPARE(result.problems, QStringList());
        QCOMPARE(result.written, QStringList{store.path("einvoice/E0402_11402AB_A012.xml")});
        QCOMPARE(QString::fromUtf8(bytesOf(result.written[0])), QString::fromUtf8(expected("E0402.xml")));

        // Once carried, a rerun leaves the report as it went, and no number of the track is issued.
        store.exec("UPDATE 電子發票訊息 SET 狀態 = 'C' WHERE 訊息別 = 'E0402'");
        const BlankResult again = writeBlankMessages(store.db(), seller(), "11402", where(store));
        QCOMPARE(again.carried, QStringList{"11402AB_A012"});
        QCOMPARE(again.written, QStringList());
        QCOMPARE(messageRecord(store.db(), MigKind::E0402, "11402AB_A012").state, state::Carried);
        QCOMPARE(takeNumber(store.db(), "11402"), std::nullopt);
        QCOMPARE(takeNumber(store.db(), "11404"), std::optional<QString>("AB00000000"));

        // A blank number recorded under another mark (before the store's mark changed) is still made again.
        MigRecord old = messageRecord(store.db(), MigKind::E0402, "11402AB_A012");
        old.number = "11402AB_2";
        QCOMPARE(QString::fromUtf8(storedMessage(store.db(), seller(), old)), QString::fromUtf8(expected("E0402.xml")));
    }

    // Stalls 2 of four stores returning on the same day: four allowance numbers, four blank-number
    // marks, each a valid allowance number; a code of letters and digits keeps the mark it had.
    void numbersUniqueAcrossStores()
    {
        test::TestStore store;
        QSet<QString> numbers;
        QSet<QString> marks;
        for (const QString &code : {"板橋", "台北", "A-1", "A1"}) {
            StoreInfo profile = seller();
            profile.地區等級 = code;
            profile.攤位代號 = "2";
            store.exec("DELETE FROM 電子發票訊息"); // each its own store: none has given a number today
            QString number;
            store.db().inTransaction([&] {
                number = recordAllowance(store.db(), profile, "AB12345678", {}, QDate(2027, 1, 5), QTime(10, 0));
            });
            QVERIFY2(QRegularExpression("^[0-9A-Za-z]{1,16}$").match(number).hasMatch(), qPrintable(number));
            numbers.insert(number);
            marks.insert(stallMark(profile));
        }
        QCOMPARE(numbers.size(), 4);
        QCOMPARE(marks.size(), 4);
        StoreInfo plain = seller();
        plain.地區等級 = "A1";
        plain.攤位代號 = "2";
        QCOMPARE(stallMark(plain), QStringLiteral("A12"));
    }
};

QTEST_GUILESS_MAIN(tst_MigStall)
#include "tst_MigStall.moc"
