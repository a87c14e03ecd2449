// Amounts with fractions, as the head office's files write them: the same digits whichever way the
// amount was reckoned, and a net and tax that add up.

#include "shared/Amounts.h"
#include "shared/Numbers.h"

#include <QtTest>

using namespace nalo;

class tst_Amounts : public QObject {
    Q_OBJECT
private slots:
    void fractionalAmounts_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("net");
        QTest::addColumn<QString>("tax");
        QTest::newRow("33.3 × 3") << 33.3 << 3.0 << "99.9" << 95 << "4.9";
        QTest::newRow("0.1 × 3") << 0.1 << 3.0 << "0.3" << 0 << "0.3";
        QTest::newRow("a return, -33.3 × 3") << -33.3 << 3.0 << "-99.9" << -95 << "-4.9";
        // x / 1.05 exactly a half: rounded up, where floating point finds 0.49999...
        QTest::newRow("a half, 0.525") << 0.525 << 1.0 << "0.525" << 1 << "-0.475";
        QTest::newRow("10.5 × 3") << 10.5 << 3.0 << "31.5" << 30 << "1.5";
        QTest::newRow("whole, 1050") << 1050.0 << 1.0 << "1050" << 1000 << "50";
    }

    void fractionalAmounts()
    {
        QFETCH(double, price);
        QFETCH(double, quantity);
        QFETCH(QString, amount);
        QFETCH(int, net);
        QFETCH(QString, tax);
        const double line = lineAmount(price, quantity);
        QCOMPARE(plainNumber(line), amount);
        QCOMPARE(netAmount(line), net);
        QCOMPARE(plainNumber(exactTax(line)), tax);
    }

    void aSumTakenInFloatingPointWritesTheExactDigits()
    {
        // 總合銷售檔's sum(數量*價格) of 33.3 × 3 and 525, in SQLite's doubles, against the exact sum.
        const double floating = 33.3 * 3 + 525;
        QCOMPARE(plainNumber(exactAmount(floating)), QString("624.9"));
        QCOMPARE(exactAmount(floating), exactAmount(624.9));
    }
};

QTEST_GUILESS_MAIN(tst_Amounts)
#include "tst_Amounts.moc"
