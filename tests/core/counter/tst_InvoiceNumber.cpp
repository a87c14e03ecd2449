/*
 * Checks the life of an invoice number: its format, its uniqueness among the stored sales, the
 * zero-padding of a counter and the step to the next serial until the roll is used up. Both format
 * and uniqueness tests hand the returned message to one helper, which also covers the case of no
 * refusal. Only the uniqueness test opens a store; the others work on plain text and numbers.
 */
#include "TestStore.h"
#include "counter/InvoiceNumber.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::counter;

namespace {
// These are compared exactly, blanks included, and the first has none at its end. The length
// messages come from the header instead, because the typed entry and the set-number dialog each
// have their own.
const QString kLetters = "  發票號碼錯誤,發票頭兩碼應該是英文";
const QString kDigits = "  發票號碼錯誤,發票後八碼應該數字 ";
const QString kDuplicate = "  發票號碼重複,請確認是否輸入錯誤 ";

// An empty prompt means that the number must be accepted. A failed check returns only from this
// helper, so the calling test goes on with its next line although the failure is recorded.
void verifyRefusal(const std::optional<Message> &refusal, const QString &prompt)
{
    if (prompt.isEmpty()) {
        QVERIFY2(!refusal, qPrintable(refusal ? refusal->prompt : QString()));
        return;
    }
    QVERIFY(refusal);
    QCOMPARE(refusal->prompt, prompt);
    QCOMPARE(refusal->title, QString("發票號碼錯誤"));
    QCOMPARE(refusal->icon, BoxIcon::Stop);
    QCOMPARE(refusal->buttons, BoxButtons::Ok);
}
} // namespace

class tst_InvoiceNumber : public QObject {
    Q_OBJECT
private slots:
    void format_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("prompt"); // empty: accepted

        const QString length = kTypedNumberLengthMessage;
        // The row raises the case itself before the check, so it says nothing about how lower-case
        // letters would be judged.
        QTest::newRow("upper-cased entry") << QString("ab12345678").toUpper() << QString();
        QTest::newRow("leading zeros") << "AB00000001" << QString();
        QTest::newRow("nine characters") << "AB1234567" << length;
        QTest::newRow("eleven characters") << "AB123456789" << length;
        QTest::newRow("empty") << "" << length;
        QTest::newRow("digit second") << "A112345678" << kLetters;
        QTest::newRow("digit first") << "0A12345678" << kLetters;
        QTest::newRow("nine second") << "A912345678" << kLetters;
        // The first two characters are only required not to be digits, which is why # passes even
        // though the message asks for letters.
        QTest::newRow("any non-digit prefix") << "#A12345678" << QString();
        QTest::newRow("letter in serial") << "AB1234567X" << kDigits;
        QTest::newRow("blank in serial") << "AB1234 678" << kDigits;
        // Nothing is converted here: a full-width digit in the serial is refused, unlike in
        // acceptedFieldText.
        QTest::newRow("full-width digit in serial") << "AB1234５678" << kDigits;
        // Eleven characters that also start with digits and end in a letter: the length is judged
        // first. The next row has the right length and breaks both other rules, and the letters
        // message wins.
        QTest::newRow("length before letters") << "1234567890A" << length;
        QTest::newRow("letters before digits") << "12ABCDEFGH" << kLetters;
    }
    void format()
    {
        QFETCH(QString, entry);
        QFETCH(QString, prompt);
        verifyRefusal(checkInvoiceFormat(entry, kTypedNumberLengthMessage), prompt);
    }

    // One row each of a normal sale, a voided one (Y) and a return's counter-row (C). All three
    // block their number, so a voided number cannot be given out again.
    void newNumberMustNotBeUsedByAnyRow()
    {
        test::TestStore store;
        store.insertSale({{"發票號碼", "AB00000001"}, {"沖銷欄", "N"}});
        store.insertSale({{"發票號碼", "AB00000002"}, {"沖銷欄", "Y"}});
        store.insertSale({{"發票號碼", "AB00000003"}, {"沖銷欄", "C"}, {"價格", -100}});

        verifyRefusal(checkNewInvoiceNumber(store.db(), "AB00000001"), kDuplicate);
        verifyRefusal(checkNewInvoiceNumber(store.db(), "AB00000002"), kDuplicate);
        verifyRefusal(checkNewInvoiceNumber(store.db(), "AB00000003"), kDuplicate);
        verifyRefusal(checkNewInvoiceNumber(store.db(), "AB00000004"), QString());
        // The prefix is part of the number: the same eight digits are taken under AB and free
        // under CD.
        verifyRefusal(checkNewInvoiceNumber(store.db(), "CD00000001"), QString());
        // The format comes first, with the set-number dialog's own length message.
        verifyRefusal(checkNewInvoiceNumber(store.db(), "AB0000001"), kSetNumberLengthMessage);

        QVERIFY(invoiceNumberUsed(store.db(), "AB00000002"));
        QVERIFY(!invoiceNumberUsed(store.db(), "AB00000004"));
        // The checks only read; the store still holds the three rows inserted above.
        QCOMPARE(store.rows("銷售主檔").size(), 3);
    }

    void padding_data()
    {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("padded");
        // An empty counter stays empty and does not become eight zeros.
        QTest::newRow("0") << "" << QString("");
        QTest::newRow("1") << "9" << QString("00000009");
        QTest::newRow("2") << "10" << QString("00000010");
        QTest::newRow("3") << "100" << QString("00000100");
        QTest::newRow("4") << "1234" << QString("00001234");
        QTest::newRow("5") << "12345" << QString("00012345");
        QTest::newRow("6") << "123456" << QString("00123456");
        QTest::newRow("7") << "1234567" << QString("01234567");
        QTest::newRow("8") << "12345678" << QString("12345678");
        // Padding only lengthens: nine digits come back whole, not cut to eight.
        QTest::newRow("9") << "123456789" << QString("123456789");
        // Judged by the trimmed length, prepended to the text as it is.
        QTest::newRow("blanks") << " 12 " << QString("000000 12 ");
        // The trimmed length is 0, so the text is treated like the empty one and returned
        // unchanged.
        QTest::newRow("only blanks") << "   " << QString("   ");
    }
    void padding()
    {
        QFETCH(QString, counter);
        QFETCH(QString, padded);
        QCOMPARE(padInvoiceNumber(counter), padded);
    }

    void advance_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("forms");
        QTest::addColumn<QString>("next"); // empty: the roll is used up
        QTest::newRow("one form") << "00000009" << 1 << "00000010";
        // The serial moves on by the number of forms, 9 + 3 = 12, and is padded back to eight
        // digits.
        QTest::newRow("three forms") << "00000009" << 3 << "00000012";
        QTest::newRow("carry to hundreds") << "00000099" << 1 << "00000100";
        QTest::newRow("two forms to 101") << "00000099" << 2 << "00000101";
        QTest::newRow("no forms") << "00001234" << 0 << "00001234";
        QTest::newRow("eight digits") << "12345678" << 1 << "12345679";
        // 99999999 is still a usable number, so reaching it does not exhaust the roll.
        QTest::newRow("last number") << "99999998" << 1 << "99999999";
        // One more would need nine digits. The roll is then reported as exhausted instead of
        // wrapping round to zero.
        QTest::newRow("past the last") << "99999999" << 1 << QString();
        QTest::newRow("far past the last") << "99999997" << 5 << QString();
    }
    void advance()
    {
        QFETCH(QString, serial);
        QFETCH(int, forms);
        QFETCH(QString, next);
        const SerialAdvance advanced = advanceSerial(serial, forms);
        // The flag and the text must agree: an exhausted roll has an empty serial, and any other
        // result has a serial to print next. QString compares null and empty as equal, so either
        // form passes.
        QCOMPARE(advanced.exhausted, next.isEmpty());
        QCOMPARE(advanced.serial, next);
    }

    void usedUpRollIsToldWithAStop()
    {
        const Message told = invoiceRollUsedUpMessage();
        // Only this phrase and the leading blanks are fixed; the rest of the wording may change
        // without breaking the test.
        QVERIFY(told.prompt.contains("發票號碼設定"));
        QVERIFY(told.prompt.startsWith("  "));
        QCOMPARE(told.title, QString("發票號碼錯誤"));
        QCOMPARE(told.icon, BoxIcon::Stop);
        QCOMPARE(told.buttons, BoxButtons::Ok);
    }
};

QTEST_GUILESS_MAIN(tst_InvoiceNumber)
#include "tst_InvoiceNumber.moc"
