/*
 * Checks how void invoice numbers are registered, by calling registerVoidInvoice on a new
 * TestStore in each test run and reading the table 做廢發票 back. The day is pinned for the whole
 * class because it is part of the stored row. Refusals are compared with the warning from
 * checkVoidNumber, and the last test follows the stored rows into the daily totals.
 */
#include "TestStore.h"
#include "counter/DailyTotals.h"
#include "shared/Today.h"
#include "transactions/VoidRegister.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::transactions;

class tst_VoidRegister : public QObject {
    Q_OBJECT

    static QList<QStringList> registerRows(const test::TestStore &store)
    {
        // Only the first two columns, number and day, are kept as text, so expected rows can be
        // written as string lists.
        QList<QStringList> rows;
        for (const QVariantList &row : store.rows("做廢發票"))
            rows << QStringList{row[0].toString(), row[1].toString()};
        return rows;
    }

private slots:
    void initTestCase() { today::set(QDate(2024, 3, 15)); }
    void cleanupTestCase() { today::set(QDate()); }

    void registersTheNumberUpperCasedWithToday()
    {
        test::TestStore store;
        const VoidRegistration done = registerVoidInvoice(store.db(), "ab12345678");
        QCOMPARE(done.outcome, VoidOutcome::Registered);
        QCOMPARE(done.number, QString("AB12345678"));
        QCOMPARE(registerRows(store), (QList<QStringList>{{"AB12345678", "2024/03/15"}}));

        // Empty input has an outcome of its own, apart from a refusal, and must add no row: the
        // count below stays at 1.
        QCOMPARE(registerVoidInvoice(store.db(), QString()).outcome, VoidOutcome::Empty);
        QCOMPARE(store.rows("做廢發票").size(), 1);
    }

    void refusesWhatTheFieldCheckWarnsAbout_data()
    {
        // A number passes with two letters followed by eight digits. The prompts are compared
        // whole, including their leading and trailing blanks.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("nine characters") << "AB1234567"
                                         << "  發票號碼錯誤,發票號碼必須是十碼數字 ";
        QTest::newRow("eleven characters") << "AB123456789"
                                           << "  發票號碼錯誤,發票號碼必須是十碼數字 ";
        // Ten characters long, so the length is right and only the second character, a digit,
        // breaks the prefix rule.
        QTest::newRow("digit in the prefix") << "A112345678"
                                             << "  發票號碼錯誤,發票頭兩碼應該是英文";
        // The lower-case prefix is accepted; the final x is what fails.
        QTest::newRow("letter in the serial") << "ab1234567x"
                                              << "  發票號碼錯誤,發票後八碼應該數字 ";
    }

    void refusesWhatTheFieldCheckWarnsAbout()
    {
        QFETCH(QString, typed);
        QFETCH(QString, prompt);
        test::TestStore store;
        // The warning on leaving the field and the refusal of the registration are the same box.
        const std::optional<Message> warning = checkVoidNumber(typed);
        // Must come before the dereferences below: QVERIFY returns from the test when there is no
        // warning.
        QVERIFY(warning);
        QCOMPARE(warning->prompt, prompt);
        QCOMPARE(warning->title, QString("發票號碼錯誤"));
        QCOMPARE(warning->icon, BoxIcon::Stop);
        const VoidRegistration refused = registerVoidInvoice(store.db(), typed);
        QCOMPARE(refused.outcome, VoidOutcome::Refused);
        QCOMPARE(refused.refusal->prompt, prompt);
        QVERIFY(store.rows("做廢發票").isEmpty());
    }

    // Registered once each: a second registration would count the form twice in the totals panel.
    void aNumberIsRegisteredOnceAndCountedWhateverItsDay()
    {
        test::TestStore store;
        QCOMPARE(registerVoidInvoice(store.db(), "AB12345678").outcome, VoidOutcome::Registered);
        // Typed in lower case on purpose: the duplicate has to be found although the stored number
        // is in upper case.
        const VoidRegistration again = registerVoidInvoice(store.db(), "ab12345678");
        QCOMPARE(again.outcome, VoidOutcome::Refused);
        QVERIFY2(again.refusal->prompt.contains("已經登錄"), qPrintable(again.refusal->prompt));
        QCOMPARE(again.refusal->icon, BoxIcon::Stop);

        // Gives the second number a different day from the first. The day is set back afterwards,
        // so the totals are asked for the 15th while one row belongs to the 16th.
        today::set(QDate(2024, 3, 16));
        QCOMPARE(registerVoidInvoice(store.db(), "AB12345679").outcome, VoidOutcome::Registered);
        today::set(QDate(2024, 3, 15));
        QCOMPARE(store.rows("做廢發票").size(), 2);

        QString voided;
        // The callback receives every figure with its label, and only the count of void invoices
        // is kept.
        counter::refreshDailyTotals(store.db(), today::shortText(), 0, [&](int label, const QString &text) {
            if (label == counter::VoidInvoices)
                voided = text;
        });
        // One row from each day; the refused duplicate adds nothing.
        QCOMPARE(voided, QString("2"));
    }
};

QTEST_GUILESS_MAIN(tst_VoidRegister)
#include "tst_VoidRegister.moc"
