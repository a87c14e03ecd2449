/*
 * Table-driven checks of the two calculator functions: which text is copied as the amount due, and
 * what text the change comes out as. QtTest runs each _data slot first, then calls the slot of the
 * same name once per row, where QFETCH reads the columns by name. The values in a row must
 * therefore follow the order of its addColumn calls. Amounts go in and come out as text, so the
 * rows also fix how odd input is read.
 */
#include "utilities/Calculator.h"

#include <QtTest>

using namespace nalo::utilities;

class tst_Calculator : public QObject {
    Q_OBJECT
private slots:
    void amountDueCopy_data()
    {
        QTest::addColumn<bool>("deposit");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("copied"); // null: keeps what it shows
        QTest::newRow("sale total") << false << ""
                                    << "1500"
                                    << "1500";
        // The 99 would come back if the price were used without looking at the deposit flag.
        QTest::newRow("sale ignores the price field") << false << "99"
                                                      << "1500"
                                                      << "1500";
        QTest::newRow("deposit whatever the total") << true << "300"
                                                    << "1500"
                                                    << "300";
        // The leading blank and the comma survive, because the price text itself is the result and
        // not a number formatted again.
        QTest::newRow("copied as it stands") << true << " 1,000"
                                             << ""
                                             << " 1,000";
        QTest::newRow("fraction") << false << ""
                                  << "12.5"
                                  << "12.5";
        // QString() is null and means no result is expected; an empty but non-null text here would
        // instead demand a result holding "".
        QTest::newRow("empty sale") << false << ""
                                    << "" << QString();
        QTest::newRow("zero total") << false << ""
                                    << "0" << QString();
        QTest::newRow("negative total") << false << ""
                                        << "-200" << QString();
        QTest::newRow("deposit not typed yet: no fallback to the total") << true << ""
                                                                         << "1500" << QString();
        QTest::newRow("deposit of letters") << true << "abc"
                                            << "1500" << QString();
    }

    void amountDueCopy()
    {
        QFETCH(bool, deposit);
        QFETCH(QString, price);
        QFETCH(QString, total);
        QFETCH(QString, copied);
        // The full qualification is needed: inside this slot the plain name finds the slot itself
        // and hides the function under test.
        const std::optional<QString> result = nalo::utilities::amountDueCopy(deposit, price, total);
        QCOMPARE(result.has_value(), !copied.isNull());
        // Reading an empty optional is undefined. The comparison above has already ended the test
        // if a result and an expected copy do not go together.
        if (result)
            QCOMPARE(*result, copied);
    }

    void changeText_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("change");
        QTest::newRow("change") << "2000"
                                << "1500"
                                << "500";
        QTest::newRow("short") << "1800"
                               << "2000"
                               << "-200";
        QTest::newRow("exact") << "1500"
                               << "1500"
                               << "0";
        // Only the 1 before the comma is read, so the change is 1 - 1500 = -1499.
        QTest::newRow("reading stops at the comma") << "1,000"
                                                    << "1500"
                                                    << "-1499";
        QTest::newRow("nothing received") << ""
                                          << "1500"
                                          << "-1500";
        QTest::newRow("nothing due") << "12.5"
                                     << ""
                                     << "12.5";
        QTest::newRow("blanks ignored") << " 2 000 "
                                        << "1500"
                                        << "500";
        // The amount due is cut at its comma as well: 2000 - 1 = 1999.
        QTest::newRow("copied grouping") << "2000"
                                         << "1,500"
                                         << "1999";
        // Plain double subtraction gives about 0.0999999999999943 here, which must not reach the
        // text.
        QTest::newRow("fraction without a binary tail") << "100.1"
                                                        << "100"
                                                        << "0.1";
        QTest::newRow("cents") << "1000"
                               << "999.99"
                               << "0.01";
        QTest::newRow("letters") << "abc"
                                 << "xyz"
                                 << "0";
        // Fifteen digits are still calculated exactly; with one more, in the rows further down,
        // the answer is an empty text instead of a rounded number.
        QTest::newRow("fifteen digits") << "123456789012345"
                                        << "5"
                                        << "123456789012340";
        // Twenty-one digits are written, but leading and trailing zeros are not counted against
        // the limit: 100.5 - 0.5 = 100.
        QTest::newRow("placing zeros do not count") << "000100.500000000000000"
                                                    << "0.5"
                                                    << "100";
        QTest::newRow("sixteen digits") << "1234567890123456"
                                        << "1500"
                                        << "";
        // One significant digit alone does not make a number acceptable: placed after 300 zeros it
        // still yields the empty text.
        QTest::newRow("a tiny fraction") << "0." + QString(300, u'0') + "1"
                                         << "1"
                                         << "";
        // A value of this size is beyond the range of a double, about 1.8e308, and must give the
        // empty text too.
        QTest::newRow("four hundred digits") << QString(400, u'9') << "1"
                                             << "";
        QTest::newRow("due of sixteen digits") << "2000"
                                               << "1234567890123456"
                                               << "";
    }

    void changeText()
    {
        QFETCH(QString, received);
        QFETCH(QString, due);
        QFETCH(QString, change);
        QCOMPARE(nalo::utilities::changeText(received, due), change);
    }
};

QTEST_GUILESS_MAIN(tst_Calculator)
#include "tst_Calculator.moc"
