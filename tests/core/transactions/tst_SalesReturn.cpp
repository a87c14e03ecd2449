#include "ErrorNumber.h"
#include "TestStore.h"
#include "counter/DailyTotals.h"
#include "shared/NaloError.h"
#include "shared/Today.h"
#include "transactions/SalesReturn.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::transactions;

namespace {

const QString kToday = QStringLiteral("2024/03/15");
const QString kYesterday = QStringLiteral("2024/03/14");

// The rowids of an invoice's listed rows from the row the grid stands on, as the window hands them over.
QList<qint64> listedFrom(test::TestStore &store, const QString &invoice, int current = 0)
{
    ReturnListing listing(nullptr, store.db().database());
    listing.listForReturn(invoice);
    return listing.rowidsFrom(current);
}

StoreInfo stall(const QString &code)
{
    StoreInfo info = test::TestStore::sampleProfile();
    info.攤位代號 = code;
    return info;
}

// What the last checkout left in the shared record: another customer's card and tax number.
SaleRow lastCheckout()
{
    SaleRow row;
    row.發票種類 = "E";
    row.信用卡號 = "************9999";
    row.統一編號 = "11111111";
    return row;
}

// Yesterday's card invoice with a three-part form: 1 x 500 on order A0000001 and 2 x 150.
void yesterdaysInvoice(const test::TestStore &store)
{
    const QVariantMap common = {{"發票號碼", "AB00000100"},       {"發票種類", "T"},        {"交易類別", "C"},
                                {"信用卡號", "************1234"}, {"統一編號", "87654321"}, {"交易日期", kYesterday}};
    QVariantMap first = common;
    first.insert({{"料號", "4712345678901"},
                  {"商品名稱", "鍵盤"},
                  {"價格", 500},
                  {"數量", 1},
                  {"訂單號碼", "A0000001"},
                  {"訂金", "Y"}});
    QVariantMap second = common;
    second.insert({{"料號", "12345"}, {"商品名稱", "滑鼠"}, {"價格", 150}, {"數量", 2}});
    store.insertSale(first);
    store.insertSale(second);
}

} // namespace

class tst_SalesReturn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { today::set(QDate(2024, 3, 15)); }
    void cleanupTestCase() { today::set(QDate()); }

    void todaysInvoiceIsVoidedWholeAndLeavesTheTotals()
    {
        test::TestStore store;
        for (const auto &[part, price] : {std::pair{"11111", 100}, {"22222", 200}, {"33333", 300}})
            store.insertSale({{"料號", part}, {"價格", price}, {"發票號碼", "AB00000001"}});
        store.insertSale({{"發票號碼", "AB00000002"}, {"價格", 50}});
        SaleRow saleRow;

        // Only the first line is listed as the grid's current one: a same-day return takes the whole invoice.
        const QList<qint64> fromLast = listedFrom(store, "AB00000001", 2);
        const ReturnResult result = takeBackInvoice(store.db(), "AB00000001", fromLast, stall("2"), saleRow);
        QCOMPARE(result.outcome, ReturnOutcome::Voided);
        QCOMPARE(result.rows, 3);
        QCOMPARE(store.rows("銷售主檔", "沖銷欄 = 'Y'").size(), 3);
        QCOMPARE(store.rows("銷售主檔", "發票號碼 = 'AB00000002' AND 沖銷欄 = 'N'").size(), 1);
        QCOMPARE(store.rows("銷售主檔").size(), 4); // nothing added

        ReturnListing after(nullptr, store.db().database());
        after.listAfterReturn("AB00000001");
        QCOMPARE(after.rowCount(), 0);

        QMap<int, QString> figures;
        counter::refreshDailyTotals(store.db(), kToday, 0,
                                    [&](int label, const QString &text) { figures[label] = text; });
        QCOMPARE(figures[counter::ValidInvoices], QString("1"));
        QCOMPARE(figures[counter::TotalSales], QString("50"));
    }

    void yesterdaysInvoiceGetsCounterRowsOfItsOwnLines()
    {
        test::TestStore store;
        yesterdaysInvoice(store);
        QCOMPARE(issuedBeforeToday(store.db(), "AB00000100"), std::optional<bool>(true));
        SaleRow saleRow = lastCheckout();

        const ReturnResult result =
            takeBackInvoice(store.db(), "AB00000100", listedFrom(store, "AB00000100"), stall("5"), saleRow);
        QCOMPARE(result.outcome, ReturnOutcome::Countered);
        QCOMPARE(result.rows, 2);

        const QList<QStringList> rows = store.texts("銷售主檔");
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0][13], QString("N")); // the returned rows stay live
        QCOMPARE(rows[1][13], QString("N"));
        QCOMPARE(rows[2], (QStringList{"4712345678901", "鍵盤", "-500", "1", "A0000001", "AB00000100", "T", "C", "Y",
                                       "************1234", "87654321", kToday, "N", "C", "0", "N", "5"}));
        QCOMPARE(rows[3], (QStringList{"12345", "滑鼠", "-150", "2", "", "AB00000100", "T", "C", "N",
                                       "************1234", "87654321", kToday, "N", "C", "0", "N", "5"}));
        // The shared record went through the last counter-row.
        QCOMPARE(saleRow.信用卡號, QString("************1234"));
        QCOMPARE(saleRow.價格, -150.0);

        ReturnListing after(nullptr, store.db().database());
        after.listAfterReturn("AB00000100");
        QCOMPARE(after.rowCount(), 4);

        // The counter-rows, dated today, do not make the invoice one of today.
        QCOMPARE(issuedBeforeToday(store.db(), "AB00000100"), std::optional<bool>(true));

        // A second return, listed afresh or not, finds nothing left to take back and writes nothing.
        for (const QList<qint64> &listed : {listedFrom(store, "AB00000100"), QList<qint64>{}}) {
            const ReturnResult again = takeBackInvoice(store.db(), "AB00000100", listed, stall("5"), saleRow);
            QCOMPARE(again.outcome, ReturnOutcome::NothingToTakeBack);
            QCOMPARE(store.rows("銷售主檔").size(), 4);
        }
    }

    // From the line the grid stands on to the last; identical lines (the same part twice) are told
    // apart by how many the invoice has and how many have been taken back.
    void eachLineIsTakenBackOnce()
    {
        test::TestStore store;
        for (int i = 0; i < 2; ++i)
            store.insertSale({{"料號", "12345"}, {"價格", 150}, {"發票號碼", "AB00000100"}, {"交易日期", kYesterday}});
        store.insertSale({{"料號", "54321"}, {"價格", 900}, {"發票號碼", "AB00000100"}, {"交易日期", kYesterday}});
        SaleRow saleRow;
        const auto takeFrom = [&](int current) {
            return takeBackInvoice(store.db(), "AB00000100", listedFrom(store, "AB00000100", current), stall("2"),
                                   saleRow);
        };
        const auto counterParts = [&] {
            QStringList parts;
            for (const QVariantList &row : store.rows("銷售主檔", "沖銷欄 = 'C'"))
                parts << row[0].toString();
            return parts;
        };

        QCOMPARE(takeFrom(1).rows, 2); // the second 12345 and 54321
        QCOMPARE(counterParts(), (QStringList{"12345", "54321"}));
        // Listed now: three lines and two counter-rows; from the first, only the other 12345 is left.
        QCOMPARE(takeFrom(0).rows, 1);
        QCOMPARE(counterParts(), (QStringList{"12345", "54321", "12345"}));
        QCOMPARE(takeFrom(0).outcome, ReturnOutcome::NothingToTakeBack);
        QCOMPARE(store.rows("銷售主檔").size(), 6);
    }

    void nothingToTakeBackWritesNothing_data()
    {
        QTest::addColumn<QString>("state"); // 沖銷欄 of the invoice's one row, or "" for no row at all
        QTest::newRow("no such invoice") << "";
        QTest::newRow("voided already") << "Y";
        QTest::newRow("only a counter-row") << "C";
    }

    void nothingToTakeBackWritesNothing()
    {
        QFETCH(QString, state);
        test::TestStore store;
        if (!state.isEmpty())
            store.insertSale({{"發票號碼", "AB00000100"}, {"沖銷欄", state}, {"價格", state == "C" ? -100 : 100}});
        const QList<QVariantList> before = store.rows("銷售主檔");
        SaleRow saleRow;
        QCOMPARE(issuedBeforeToday(store.db(), "AB00000100"), std::nullopt);
        const ReturnResult result =
            takeBackInvoice(store.db(), "AB00000100", listedFrom(store, "AB00000100"), stall("2"), saleRow);
        QCOMPARE(result.outcome, ReturnOutcome::NothingToTakeBack);
        QCOMPARE(store.rows("銷售主檔"), before);
    }

    // A failure part way through the counter-rows leaves the invoice as it was.
    void aFailedReturnWritesNoCounterRow()
    {
        test::TestStore store;
        yesterdaysInvoice(store);
        store.exec(
            "CREATE TRIGGER second_counter_row BEFORE INSERT ON 銷售主檔 WHEN NEW.沖銷欄 = 'C' AND "
            "(SELECT count(*) FROM 銷售主檔 WHERE 沖銷欄 = 'C') >= 1 BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        SaleRow saleRow;
        const QList<qint64> listed = listedFrom(store, "AB00000100");
        QCOMPARE(test::errorNumber([&] { takeBackInvoice(store.db(), "AB00000100", listed, stall("2"), saleRow); }),
                 err::Database);
        QCOMPARE(store.rows("銷售主檔", "沖銷欄 = 'C'").size(), 0);
        // The connection is usable again: the same return goes through once the cause is gone.
        store.exec("DROP TRIGGER second_counter_row");
        QCOMPARE(takeBackInvoice(store.db(), "AB00000100", listed, stall("2"), saleRow).rows, 2);
    }

    void theLookupListsTheReturnColumns()
    {
        test::TestStore store;
        yesterdaysInvoice(store);
        store.insertSale({{"發票號碼", "AB00000100"}, {"沖銷欄", "Y"}});
        ReturnListing listing(nullptr, store.db().database());
        listing.listForReturn("AB00000100");
        QStringList headers;
        for (int c = 0; c < listing.columnCount(); ++c)
            headers << listing.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"料號", "商品名稱", "價格", "數量", "小計", "訂單號碼", "交易類別", "交易日期",
                                       "rowid"}));
        QCOMPARE(listing.rowCount(), 2); // the voided row is not listed
        QCOMPARE(listing.data(listing.index(1, 4)).toInt(), 300);
        listing.listAll(QString());
        QCOMPARE(listing.rowCount(), 0);
        QCOMPARE(listing.columnCount(), 18);
    }
};

QTEST_GUILESS_MAIN(tst_SalesReturn)
#include "tst_SalesReturn.moc"
