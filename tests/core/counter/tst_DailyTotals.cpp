#include "TestStore.h"
#include "counter/DailyTotals.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::counter;

namespace {

const QString kDay = QStringLiteral("2024/03/15");

using Shown = QList<QPair<int, QString>>;

// One day of business at the sample store, with rows around it that the day's figures must leave out.
void fillDay(const test::TestStore &store)
{
    const QString day = kDay;
    const QString before = QStringLiteral("2024/03/14");
    // Cash sale, one line: 200.
    store.insertSale({{"發票號碼", "AB00000001"}, {"價格", 100}, {"數量", 2}, {"交易日期", day}});
    // Card sale, three lines: 800.
    for (const auto &[price, quantity] : QList<std::pair<int, int>>{{300, 1}, {150, 2}, {50, 4}})
        store.insertSale({{"發票號碼", "AB00000002"},
                          {"價格", price},
                          {"數量", quantity},
                          {"交易類別", "C"},
                          {"信用卡號", "************4444"},
                          {"交易日期", day}});
    // Deposit of 1000 on an order of 5000, in cash.
    store.insertSale({{"料號", "N"},
                      {"商品名稱", "訂單"},
                      {"發票號碼", "AB00000003"},
                      {"價格", 1000},
                      {"訂單號碼", "O0000001"},
                      {"訂金", "Y"},
                      {"訂單總價", 5000},
                      {"交易日期", day}});
    // Deposit of 300 on an order of 2000, by card.
    store.insertSale({{"料號", "N"},
                      {"商品名稱", "訂單"},
                      {"發票號碼", "AB00000006"},
                      {"價格", 300},
                      {"訂單號碼", "O0000003"},
                      {"訂金", "Y"},
                      {"訂單總價", 2000},
                      {"交易類別", "C"},
                      {"信用卡號", "************5555"},
                      {"交易日期", day}});
    // Settlement of an order whose deposit was taken the day before: lines worth 3000, in cash.
    store.insertSale({{"料號", "N"},
                      {"商品名稱", "訂單"},
                      {"發票號碼", "AB00000080"},
                      {"價格", 1500},
                      {"訂單號碼", "O0000002"},
                      {"訂金", "Y"},
                      {"訂單總價", 4500},
                      {"交易日期", before}});
    store.insertSale({{"發票號碼", "AB00000004"},
                      {"價格", 2000},
                      {"訂單號碼", "O0000002"},
                      {"訂金", "Y"},
                      {"沖應收", "Y"},
                      {"交易日期", day}});
    store.insertSale({{"發票號碼", "AB00000004"},
                      {"價格", 500},
                      {"數量", 2},
                      {"訂單號碼", "O0000002"},
                      {"訂金", "Y"},
                      {"沖應收", "Y"},
                      {"交易日期", day}});
    // An invoice voided the same day: a card deposit, out of every figure.
    store.insertSale({{"料號", "N"},
                      {"發票號碼", "AB00000005"},
                      {"價格", 700},
                      {"訂單號碼", "O0000009"},
                      {"訂金", "Y"},
                      {"訂單總價", 9000},
                      {"交易類別", "C"},
                      {"信用卡號", "************1111"},
                      {"沖銷欄", "Y"},
                      {"交易日期", day}});
    // Counter-rows of returns of earlier invoices, one cash, one card.
    store.insertSale({{"發票號碼", "AB00000090"}, {"價格", -100}, {"沖銷欄", "C"}, {"交易日期", day}});
    store.insertSale({{"發票號碼", "AB00000091"},
                      {"價格", -50},
                      {"數量", 2},
                      {"交易類別", "C"},
                      {"信用卡號", "************2222"},
                      {"沖銷欄", "C"},
                      {"交易日期", day}});
    // The day before.
    store.insertSale({{"發票號碼", "AB00000088"}, {"價格", 999}, {"交易日期", before}});
    // The void register, of several dates.
    store.insert("做廢發票", {"AB00000070", "2024/03/01"});
    store.insert("做廢發票", {"AB00000071", before});
    store.insert("做廢發票", {"AB00000072", day});
}

Shown refresh(const QString &day)
{
    Shown shown;
    Connection connection;
    refreshDailyTotals(connection, day, 2000, [&](int label, const QString &text) { shown << qMakePair(label, text); });
    return shown;
}

} // namespace

class tst_DailyTotals : public QObject {
    Q_OBJECT
private slots:
    void figuresOfTheDay()
    {
        test::TestStore store;
        fillDay(store);
        // D = 1000 + 300 + 3000, O = 5000 + 2000, S = 200 + 800 + 1000 + 300 - 100 - 100,
        // C = 200 + 1000 + 3000 - 100, K1 = 800 - 100, K2 = K1 + 300, M1 = 200 - 100.
        const Shown expected = {
            {OrdersValue, "7000"},  // O
            {TotalSales, "4800"},   // S + O - D = 2100 + 7000 - 4300
            {CashInDrawer, "6100"}, // C + float
            {CardTakings, "1000"},  // K2
            {OrdinarySales, "800"}, // M1 + K1
            {ValidInvoices, "5"},   // AB00000001, 2, 3, 4, 6
            {CardSlips, "3"},       // AB00000002, AB00000006 and the card counter-row's AB00000091
            {OrderCount, "3"},      // O0000001, 2, 3
            {VoidInvoices, "3"},
        };
        QCOMPARE(refresh(kDay), expected);
    }

    void anEmptyDay()
    {
        test::TestStore store;
        fillDay(store);
        const Shown expected = {
            {OrdersValue, "0"},   {TotalSales, "0"}, {CashInDrawer, "2000"}, {CardTakings, "0"},  {OrdinarySales, "0"},
            {ValidInvoices, "0"}, {CardSlips, "0"},  {OrderCount, "0"},      {VoidInvoices, "3"},
        };
        QCOMPARE(refresh("2024/03/16"), expected);
    }

    void dayQueriesUseTheDateIndex()
    {
        test::TestStore store;
        fillDay(store);
        Connection connection;
        const QStringList statements = dailyTotalsDayStatements();
        QCOMPARE(statements.size(), 10);
        for (const QString &statement : statements) {
            QSqlQuery plan = connection.exec("EXPLAIN QUERY PLAN " + statement, {kDay});
            QStringList details;
            while (plan.next())
                details << plan.value(3).toString();
            QVERIFY2(details.join(' ').contains("USING INDEX 銷售主檔_交易日期 (交易日期=?)"),
                     qPrintable(statement + " -> " + details.join(" | ")));
        }
    }
};

QTEST_GUILESS_MAIN(tst_DailyTotals)
#include "tst_DailyTotals.moc"
