/*
 * Checks the helpers that read typed text as a double, write a double as plain text, round halves
 * to even and narrow to 16 or 32 bits. Most tests come in pairs: Qt Test runs the slot ending in
 * _data to build a table, then calls its partner once per row, where QFETCH picks up the columns
 * by name. Values out of range must end in a thrown NaloError, not in a wrapped number.
 */
#include "shared/NaloError.h"
#include "shared/Numbers.h"

#include <QtTest>

#include <cmath>

using namespace nalo;

class tst_Numbers : public QObject {
    Q_OBJECT
private slots:
    // The rows fix one reading rule: blanks are dropped wherever they stand, reading stops at the
    // first character that cannot continue the number, and what was read so far is the value, or 0
    // if no digit was read.
    void numericValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("fraction") << "250.5" << 250.5;
        // The comma ends the number instead of grouping it, so 1 is read and the three zeros are
        // lost.
        QTest::newRow("grouping stops") << "1,000" << 1.0;
        QTest::newRow("inner blank") << "1 2" << 12.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("blanks only") << "      " << 0.0;
        QTest::newRow("leading blank") << " 12.50" << 12.5;
        QTest::newRow("two blanks then fraction") << "  250.5" << 250.5;
        QTest::newRow("currency sign after") << "1500元" << 1500.0;
        QTest::newRow("letters after") << "12abc" << 12.0;
        QTest::newRow("negative") << "-5" << -5.0;
        QTest::newRow("plus sign") << "+7" << 7.0;
        QTest::newRow("sign apart from digits") << "- 3 0" << -30.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        QTest::newRow("sign after digits stops") << "5-3" << 5.0;
        // The second sign cannot continue the number and no digit has been read yet, so the result
        // is 0, not 5 or -5.
        QTest::newRow("two signs") << "--5" << 0.0;
        QTest::newRow("point alone") << "." << 0.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("negative leading point") << "-.25" << -0.25;
        QTest::newRow("trailing point") << "7." << 7.0;
        QTest::newRow("second point stops") << "1.2.3" << 1.2;
        QTest::newRow("comma is no decimal point") << "12,5" << 12.0;
        QTest::newRow("no exponent") << "1e3" << 1.0;
        QTest::newRow("letter first") << "a12" << 0.0;
        QTest::newRow("leading zeros") << "00042" << 42.0;
        QTest::newRow("large whole") << "123456789012" << 123456789012.0;
        QTest::newRow("blank inside fraction") << "3. 1 4" << 3.14;
    }

    void numericValue()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // QCOMPARE allows doubles a tiny relative difference, but next to an expected 0 that
        // margin shrinks to nothing, so those rows must match exactly.
        QCOMPARE(nalo::numericValue(text), expected);
    }

    void numericValueIgnoresTheLocale()
    {
        const QLocale previous;
        // German writes the decimal point as a comma, so a reader that followed the default locale
        // would turn "12,5" into 12.5 instead of 12.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const double value = nalo::numericValue("12.5");
        const double comma = nalo::numericValue("12,5");
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the German default to the tests that follow.
        QLocale::setDefault(previous);
        QCOMPARE(value, 12.5);
        QCOMPARE(comma, 12.0);
    }

    void plainNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        // Too small to show, so neither an exponent nor a lone minus sign may remain.
        QTest::newRow("tiny negative") << -1e-20 << "0";
        QTest::newRow("tiny positive") << 1e-20 << "0";
        QTest::newRow("whole") << 1000.0 << "1000";
        QTest::newRow("negative") << -5.0 << "-5";
        QTest::newRow("fraction") << 12.5 << "12.5";
        QTest::newRow("negative fraction") << -0.75 << "-0.75";
        QTest::newRow("no grouping") << 1234567.0 << "1234567";
        QTest::newRow("large whole") << 98765432101.0 << "98765432101";
        QTest::newRow("tenth") << 0.1 << "0.1";
        // The sum is 0.30000000000000004 as a double, so the text has to be rounded to fewer
        // digits than a double can hold.
        QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.3";
        QTest::newRow("cents") << 19.99 << "19.99";
        // A qint64 ends near 9.2e18, so this value cannot pass through a 64-bit integer on its way
        // to text.
        QTest::newRow("above the 64-bit range") << 1e20 << "100000000000000000000";
    }

    void plainNumber()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(nalo::plainNumber(value), expected);
    }

    void plainNumberReadsBack()
    {
        for (double value : {250.5, -1234.25, 3.0, 0.001, 99999999.0})
            QCOMPARE(nalo::numericValue(nalo::plainNumber(value)), value);
    }

    // A tie goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Halves are exact in
    // binary, which makes these real ties.
    void roundHalfEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("0.5") << 0.5 << 0.0;
        QTest::newRow("1.5") << 1.5 << 2.0;
        QTest::newRow("2.5") << 2.5 << 2.0;
        QTest::newRow("3.5") << 3.5 << 4.0;
        QTest::newRow("-2.5") << -2.5 << -2.0;
        QTest::newRow("-3.5") << -3.5 << -4.0;
        QTest::newRow("below half") << 2.49 << 2.0;
        QTest::newRow("above half") << 2.51 << 3.0;
        QTest::newRow("whole") << 7.0 << 7.0;
    }

    void roundHalfEven()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(nalo::roundHalfEven(value), expected);
    }

    void wholeNumberRanges()
    {
        QCOMPARE(toInt16(32767), qint16(32767));
        QCOMPARE(toInt16(-32768), qint16(-32768));
        // Rounding comes before the range check: 32766.5 goes to the even 32766, and -32768.5
        // below goes to -32768, which still fits.
        QCOMPARE(toInt16(32766.5), qint16(32766));
        QCOMPARE(toInt16(-32768.5), qint16(-32768));
        QCOMPARE(toInt16(2.5), qint16(2));
        QCOMPARE(toInt32(2147483647.0), qint32(2147483647));
        // Written as a subtraction because 2147483648 does not fit an int before the minus sign is
        // applied.
        QCOMPARE(toInt32(-2147483648.0), qint32(-2147483647 - 1));
        QCOMPARE(toInt32(-3.5), qint32(-4));
    }

    void wholeNumberOverflow_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<double>("value");
        QTest::newRow("16 above") << 16 << 32768.0;
        // Below 32768 as typed, but the tie rounds to the even 32768, one more than a qint16
        // holds.
        QTest::newRow("16 rounds above") << 16 << 32767.5;
        QTest::newRow("16 below") << 16 << -32769.0;
        // NaN compares false with every bound, so a plain test for too small or too large would
        // let it through.
        QTest::newRow("16 NaN") << 16 << std::nan("");
        QTest::newRow("16 infinity") << 16 << HUGE_VAL;
        QTest::newRow("32 above") << 32 << 2147483648.0;
        QTest::newRow("32 rounds above") << 32 << 2147483647.5;
        QTest::newRow("32 below") << 32 << -2147483649.0;
    }

    void wholeNumberOverflow()
    {
        QFETCH(int, bits);
        QFETCH(double, value);
        try {
            if (bits == 16)
                toInt16(value);
            else
                toInt32(value);
            // Reached only when nothing was thrown; QFAIL records the failure and returns.
            QFAIL("no overflow error");
        } catch (const NaloError &error) {
            QCOMPARE(error.number(), err::Overflow);
            QVERIFY(!error.detail().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(tst_Numbers)
#include "tst_Numbers.moc"
