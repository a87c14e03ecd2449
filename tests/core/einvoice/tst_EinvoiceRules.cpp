/*
 * Pins down the rules for tax numbers, carriers, donation codes, two-month invoice periods, buyer
 * choices and random codes with fixed inputs and expected answers. Qt Test finds the private slots
 * through the meta-object. A slot ending in _data fills a table, and its namesake without the
 * ending then runs once per row, fetching the columns by name. Column names and types must
 * therefore agree between the two. The slots share no state, so one can be run alone.
 */
#include "einvoice/EinvoiceRules.h"
#include "einvoice/Issue.h"

#include <QtTest>

using namespace nalo::einvoice;

class tst_EinvoiceRules : public QObject {
    Q_OBJECT

private slots:
    void taxNumberCheckDigit_data()
    {
        QTest::addColumn<QString>("ban");
        QTest::addColumn<bool>("valid");
        // The digits are weighted 1, 2, 1, 2, 1, 2, 4, 1 and the digits of the products added up:
        // 0+8+5+9+5+4+2+7 = 40. A sum divisible by 5 passes.
        QTest::newRow("sum 40") << "04595257" << true;
        QTest::newRow("sum 5: valid only since the rule of 2023") << "00000005" << true;
        // A seventh digit of 7 gives 7 × 4 = 28 and 2 + 8 = 10, and the sum may then also be read
        // as one higher. Here 1+4+3+8+5+3+10+5 = 39 passes as 40; with a last digit of 8 the sum
        // is 42 or 43, and neither will do.
        QTest::newRow("seventh digit 7, sum 39 read as 40") << "12345675" << true;
        QTest::newRow("seventh digit 7, neither reading") << "12345678" << false;
        QTest::newRow("sum 31") << "22099132" << false;
        QTest::newRow("seven digits") << "0459525" << false;
        QTest::newRow("a letter") << "0459525A" << false;
        // The same digits as the first row in their full-width forms. QChar::isDigit accepts
        // these, so the rule has to ask for ASCII digits.
        QTest::newRow("full-width digits") << "０４５９５２５７" << false;
        QTest::newRow("empty") << "" << false;
    }
    void taxNumberCheckDigit()
    {
        QFETCH(QString, ban);
        QFETCH(bool, valid);
        QCOMPARE(validBan(ban), valid);
    }

    void carriersAndDonationCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<bool>("donation");
        // A slash and seven characters, eight in all, from digits, capitals and the signs + - and
        // a full stop. The rows below miss by case, by length or by a blank.
        QTest::newRow("mobile barcode") << "/3ABC+7A" << kMobileCarrier << false;
        QTest::newRow("mobile with - and .") << "/A-B.0Z9" << kMobileCarrier << false;
        QTest::newRow("mobile lower case") << "/3abc+7a"
                                           << "" << false;
        QTest::newRow("mobile six") << "/3ABC+7"
                                    << "" << false;
        QTest::newRow("mobile nine") << "/3ABC+7AB"
                                     << "" << false;
        QTest::newRow("mobile with a blank") << "/3ABC 7A"
                                             << "" << false;
        // Two capitals and fourteen digits. The next row keeps the length of 16 but has a digit in
        // second place, so a length check alone would let it through.
        QTest::newRow("citizen certificate") << "TP03000001234567" << kCitizenCarrier << false;
        QTest::newRow("certificate one letter") << "T103000001234567"
                                                << "" << false;
        QTest::newRow("certificate short") << "TP0300000123456"
                                           << "" << false;
        QTest::newRow("donation three") << "123"
                                        << "" << true;
        QTest::newRow("donation seven") << "1234567"
                                        << "" << true;
        QTest::newRow("donation two") << "12"
                                      << "" << false;
        QTest::newRow("donation eight") << "12345678"
                                        << "" << false;
    }
    void carriersAndDonationCodes()
    {
        QFETCH(QString, text);
        QFETCH(QString, carrier);
        QFETCH(bool, donation);
        QCOMPARE(carrierType(text), carrier);
        QCOMPARE(validDonationCode(text), donation);
    }

    void typingStaysOnAPossibleValue()
    {
        // The prefix checks judge a half-typed text: it passes while more typing could still
        // complete it, and a complete value passes too. The empty text has to pass, or a field
        // could never be cleared.
        for (const QString &text : {"", "/", "/3AB", "/3ABC+7A", "T", "TP", "TP0300", "TP03000001234567"})
            QVERIFY2(carrierPrefix(text), qPrintable(text));
        // No further typing can mend these: one character too many, a small letter, a start that
        // fits neither carrier, a letter where the certificate's digits begin, and a tail after a
        // complete certificate.
        for (const QString &text : {"/3ABC+7AB", "/a", "1", "TPX", "TP03000001234567 8"})
            QVERIFY2(!carrierPrefix(text), qPrintable(text));
        QVERIFY(donationPrefix("") && donationPrefix("1234567"));
        QVERIFY(!donationPrefix("12345678") && !donationPrefix("12a"));
    }

    void periods()
    {
        // A period is the year less 1911 followed by the even month that closes the pair: November
        // 2026 gives 115 and 12, January 2027 gives 116 and 02.
        QCOMPARE(periodOf(QDate(2026, 11, 1)), QString("11512"));
        QCOMPARE(periodOf(QDate(2026, 12, 31)), QString("11512"));
        QCOMPARE(periodOf(QDate(2027, 1, 1)), QString("11602"));
        QCOMPARE(periodOf(QDate(2015, 4, 17)), QString("10404"));
        QCOMPARE(periodOf(QDate(2011, 3, 1)), QString("10004"));
        QCOMPARE(periodName("11512"), QString("115年11-12月"));
        QCOMPARE(periodName("10404"), QString("104年03-04月"));
        // The end is the first day after the period, so it is compared as an exclusive bound; for
        // 11512 it already lies in the next year.
        QCOMPARE(periodEnd("11512"), QDate(2027, 1, 1));
        for (const QString &p : {"11512", "10402"})
            QVERIFY(validPeriod(p));
        // Refused in turn: an odd month, month zero, a month past twelve, four digits, six digits,
        // and a letter in the year.
        for (const QString &p : {"11511", "11500", "11514", "1151", "115122", "A1512"})
            QVERIFY2(!validPeriod(p), qPrintable(p));
    }

    void buyerChoices_data()
    {
        QTest::addColumn<QString>("ban");
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<QString>("donation");
        QTest::addColumn<int>("problem"); // -1 none, else the BuyerField
        QTest::newRow("printed proof") << ""
                                       << ""
                                       << "" << -1;
        QTest::newRow("carrier") << ""
                                 << "/3ABC+7A"
                                 << "" << -1;
        QTest::newRow("donation") << ""
                                  << ""
                                  << "168" << -1;
        QTest::newRow("business") << "04595257"
                                  << ""
                                  << "" << -1;
        // One more than the valid 04595257 makes the sum 41, and with a seventh digit of 5 there
        // is no second reading.
        QTest::newRow("bad tax number") << "04595258"
                                        << ""
                                        << "" << int(BuyerField::Ban);
        QTest::newRow("bad carrier") << ""
                                     << "/3ABC"
                                     << "" << int(BuyerField::Carrier);
        QTest::newRow("bad donation") << ""
                                      << ""
                                      << "12" << int(BuyerField::Donation);
        // Both values are good by themselves; the combination is refused, and the donation field
        // gets the blame. The two rows after it do the same for a business buyer, naming the field
        // that cannot stand beside a tax number.
        QTest::newRow("carrier and donation") << ""
                                              << "/3ABC+7A"
                                              << "168" << int(BuyerField::Donation);
        QTest::newRow("business donates") << "04595257"
                                          << ""
                                          << "168" << int(BuyerField::Donation);
        QTest::newRow("business on a carrier") << "04595257"
                                               << "/3ABC+7A"
                                               << "" << int(BuyerField::Carrier);
    }
    void buyerChoices()
    {
        QFETCH(QString, ban);
        QFETCH(QString, carrier);
        QFETCH(QString, donation);
        QFETCH(int, problem);
        const std::optional<BuyerProblem> found = buyerProblem(Buyer{ban, carrier, donation});
        // The optional is flattened to an int so that one column can hold both "no problem" and
        // the field.
        QCOMPARE(found ? int(found->field) : -1, problem);
        if (found)
            QVERIFY(!found->text.trimmed().isEmpty());
    }

    void randomCodesAreFourDigitsAndVary()
    {
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString code = randomCode();
            // The length is checked on the text because toInt drops leading zeros: 0042 is a good
            // code although its value is 42.
            QCOMPARE(code.size(), 4);
            QVERIFY(code.toInt() >= 0 && code.toInt() <= 9999);
            seen << code;
        }
        // 200 even draws from 10000 codes give about 198 different ones, so asking for more than
        // 150 leaves wide room for chance repeats yet catches a generator that is stuck.
        QVERIFY(seen.size() > 150);
    }
};

QTEST_GUILESS_MAIN(tst_EinvoiceRules)
#include "tst_EinvoiceRules.moc"
