/*
 * Pins down the entry rules of the counter screen through four functions that take plain values,
 * so no test store is needed. The tests follow the path of an entry: single keys go to
 * keyAccepted, whole texts to acceptedFieldText, a finished field to checkOnLeave, and a price is
 * set against its cost by priceColour. Every test is a pair, in which the _data slot fills a table
 * and QTest then runs its partner once per row. Rows are independent of each other, so a new case
 * needs only a new row.
 */
#include "counter/FieldRules.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::counter;

// QTest tables carry their cells by meta-type. The macro has to stand outside any namespace and
// before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(nalo::counter::PriceColour)
Q_DECLARE_METATYPE(nalo::BoxIcon)
Q_DECLARE_METATYPE(std::optional<double>)

class tst_FieldRules : public QObject {
    Q_OBJECT
private slots:
    void keys_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QChar>("key");
        QTest::addColumn<bool>("accepted");

        // Backspace arrives as a character like any other key, so the rows expect it to pass; a
        // digits-only filter without this exception would leave a typing error uncorrectable.
        const QChar backspace(8);
        // The field number goes into the row name, which keeps the names distinct and shows in a
        // failure which field broke the rule.
        for (int field : {InvoiceSerial, PartNumber, Quantity, Price}) {
            const QByteArray f = QByteArray::number(field);
            QTest::newRow(f + " digit") << field << QChar(u'7') << true;
            QTest::newRow(f + " zero") << field << QChar(u'0') << true;
            QTest::newRow(f + " backspace") << field << backspace << true;
            QTest::newRow(f + " letter") << field << QChar(u'a') << false;
            QTest::newRow(f + " point") << field << QChar(u'.') << false;
            QTest::newRow(f + " minus") << field << QChar(u'-') << false;
            QTest::newRow(f + " blank") << field << QChar(u' ') << false;
            // A full-width digit is refused as a single key, yet acceptedFieldText converts it
            // when it comes as part of a whole text.
            QTest::newRow(f + " full-width digit") << field << QChar(u'５') << false;
        }
        QTest::newRow("prefix digit") << int(InvoicePrefix) << QChar(u'9') << false;
        QTest::newRow("prefix zero") << int(InvoicePrefix) << QChar(u'0') << false;
        QTest::newRow("prefix letter") << int(InvoicePrefix) << QChar(u'a') << true;
        QTest::newRow("prefix backspace") << int(InvoicePrefix) << backspace << true;
        // These three fields take digits, letters and signs alike; their length is judged later,
        // by checkOnLeave.
        for (int field : {OrderNumber, TaxNumber, CardNumber}) {
            const QByteArray f = QByteArray::number(field);
            QTest::newRow(f + " digit") << field << QChar(u'3') << true;
            QTest::newRow(f + " letter") << field << QChar(u'x') << true;
            QTest::newRow(f + " sign") << field << QChar(u'-') << true;
        }
    }
    void keys()
    {
        QFETCH(int, field);
        QFETCH(QChar, key);
        QFETCH(bool, accepted);
        QCOMPARE(keyAccepted(field, key), accepted);
    }

    void fieldTexts_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("accepted"); // null: refused

        // A default-constructed QString is null, whereas the "" of the empty price row is empty
        // but not null. The test tells refusal from an accepted empty text by that difference
        // alone.
        const QString refused;
        QTest::newRow("price digits") << int(Price) << "350"
                                      << "350";
        // Accepted digits come back in ASCII form, so full-width 350 has to equal plain 350.
        QTest::newRow("price full-width") << int(Price) << "３５０"
                                          << "350";
        QTest::newRow("price mixed widths") << int(Price) << "1２3"
                                            << "123";
        QTest::newRow("price empty") << int(Price) << ""
                                     << "";
        QTest::newRow("price with yuan") << int(Price) << "350元" << refused;
        QTest::newRow("price with comma") << int(Price) << "1,500" << refused;
        QTest::newRow("quantity fraction") << int(Quantity) << "1.5" << refused;
        // This character is a digit to Unicode too, so a bare QChar::isDigit test would wrongly
        // let it through.
        QTest::newRow("quantity Arabic-Indic digit") << int(Quantity) << "٣" << refused;
        QTest::newRow("part pasted with blank") << int(PartNumber) << "47123 45678901" << refused;
        // Backspace is accepted as a key but refused inside a text, where it would be stored as a
        // character.
        QTest::newRow("part control character") << int(PartNumber) << QString("123\b45") << refused;
        QTest::newRow("serial") << int(InvoiceSerial) << "００００１２３４"
                                << "00001234";
        // The case is kept: lower-case letters are neither refused nor raised here.
        QTest::newRow("prefix letters") << int(InvoicePrefix) << "ab"
                                        << "ab";
        QTest::newRow("prefix full-width digit") << int(InvoicePrefix) << "A１" << refused;
        // In this field the full-width digit stays as it is; the conversion seen in the price and
        // serial rows does not apply.
        QTest::newRow("order number takes anything") << int(OrderNumber) << "３元,x"
                                                     << "３元,x";
        // Pasted or scanned in: a control character is stored by no field.
        QTest::newRow("order number with a tab") << int(OrderNumber) << "1234\t5678" << refused;
        QTest::newRow("tax number with a line end") << int(TaxNumber) << "12345675\r\n" << refused;
        // The literal is split after the escape because a hex escape takes in all hex digits that
        // follow, and 1234567890 would become part of it.
        QTest::newRow("card with ESC") << int(CardNumber)
                                       << "\x1b"
                                          "1234567890"
                                       << refused;
        QTest::newRow("prefix with DEL") << int(InvoicePrefix) << "A\x7f" << refused;
        QTest::newRow("carrier with a tab") << int(Carrier) << "/ABC+123\t" << refused;
    }
    void fieldTexts()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, accepted);
        const std::optional<QString> result = acceptedFieldText(field, text);
        if (accepted.isNull()) {
            // value_or gives the failure text a value whether or not the optional holds one.
            QVERIFY2(!result, qPrintable(result.value_or(QString())));
            return;
        }
        // QVERIFY leaves the function when it fails, so the next line never dereferences an empty
        // optional.
        QVERIFY(result);
        QCOMPARE(*result, accepted);
    }

    // The rows give fields by number: 0 serial, 1 order, 2 tax number, 3 card, 4 part number, 5
    // quantity, 6 price, 7 prefix. Renumbering the fields would make these rows test the wrong
    // rule.
    void checksOnLeave_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("cashRegister");
        QTest::addColumn<QString>("prompt"); // empty: the field may be left
        QTest::addColumn<QString>("title");
        QTest::addColumn<BoxIcon>("icon");

        // The prompts are compared character by character, so the blanks at both ends and the line
        // break in the part number text count.
        const QString serialMsg = "  發票號碼錯誤,發票後八碼應該是數字 ";
        const QString orderMsg = "  訂單號碼錯誤,編號長度不可超過八碼 ";
        const QString taxMsg = "  統一編號錯誤,編號長度不可超過八碼 ";
        const QString cardMsg = "  信用卡號錯誤,信用卡號長度應該是 11 及 16 碼 ";
        const QString partMsg = "         料號錯誤,請先修正料號         \n料號應該是 13 碼或 5 碼";
        const QString limitMsg = "  電子發票的金額上限為99999元,請改用手開發票 ";
        const QString prefixMsg = "  發票號碼錯誤,號碼開頭應該是兩碼英文 ";
        const BoxIcon none = BoxIcon::None, stop = BoxIcon::Stop;

        // field, text, letter field, cash-register invoice, then the refusal (no prompt: the field may be left)
        auto add = [](const char *name, int field, const QString &text, const QString &prefix, bool cashRegister,
                      const QString &prompt = {}, const QString &title = {}, BoxIcon icon = BoxIcon::None) {
            // The last three parameters default to no refusal, so a row that ends after the
            // cash-register flag states that the field may be left.
            QTest::newRow(name) << field << text << prefix << cashRegister << prompt << title << icon;
        };
        // The serial's length matters only once a prefix is present: seven digits are refused with
        // AB and pass with an empty prefix.
        add("serial 7 with prefix", 0, "1234567", "AB", true, serialMsg, "發票號碼錯誤", stop);
        add("serial 9 with prefix", 0, "123456789", "AB", true, serialMsg, "發票號碼錯誤", stop);
        add("serial 8 with prefix", 0, "12345678", "AB", true);
        add("serial 7 without prefix", 0, "1234567", "", true);

        // Exactly eight characters pass, and both 7 and 9 get the same message. A letter may be
        // among them, as in A1234567.
        add("order 7", 1, "1234567", "", true, orderMsg, "訂單編號錯誤", stop);
        add("order 9", 1, "123456789", "", true, orderMsg, "訂單編號錯誤", stop);
        add("order 8", 1, "A1234567", "", true);

        add("tax 7", 2, "1234567", "", true, taxMsg, "統一編號錯誤", stop);
        add("tax 8", 2, "12345675", "", true);

        // Only lengths 11 and 16 pass; 12 and 15 lie between them and show that this is no range.
        add("card 12", 3, "123456789012", "", true, cardMsg, "信用卡號錯誤", stop);
        add("card 15", 3, "123456789012345", "", true, cardMsg, "信用卡號錯誤", stop);
        add("card 11", 3, "12345678901", "", true);
        add("card 16", 3, "1234567890123456", "", true);

        add("part number 12 digits", 4, "471234567890", "", true, partMsg, "錯誤", none);
        add("part number 6 digits", 4, "123456", "", true, partMsg, "錯誤", none);
        add("part number 13 digits", 4, "4712345678901", "", true);
        add("part number 5 digits", 4, "12345", "", true);

        add("quantity any length", 5, "1234567890", "", true);

        // The limit depends on the invoice kind: 100000 is refused with the cash-register flag and
        // passes without it, while 99999 passes either way.
        add("price 6 register", 6, "100000", "", true, limitMsg, "金額違反規定", none);
        add("price 6 hand-written", 6, "100000", "", false);
        add("price 99999 register", 6, "99999", "", true);
        add("price 99999 hand-written", 6, "99999", "", false);

        add("prefix 1", 7, "A", "", true, prefixMsg, "發票號碼錯誤", stop);
        add("prefix 3", 7, "ABC", "", true, prefixMsg, "發票號碼錯誤", stop);
        add("prefix 2", 7, "ab", "", true);

        // Text that the invoice printer cannot print (no Big5 form), once the length is right.
        const QString big5Msg = "  此欄有發票上無法印出的字,請更正 ";
        add("order with the euro sign, which Big5 has", 1, "A123456\u20ac", "", true);
        // Six ASCII characters and two others make the right length of eight, so the refusal comes
        // from the accented letter, which Big5 lacks.
        add("order with a character outside Big5", 1, "A12345\u00e9\u4e00", "", true, big5Msg, "資料錯誤", stop);
        add("tax number outside Big5", 2, "1234567\u00e9", "", true, big5Msg, "資料錯誤", stop);
        // The emoji takes two UTF-16 units, so ten digits and one emoji count as 12 and fail on
        // length first. In the next row nine digits make 11, the length passes and the Big5 check
        // answers.
        add("card outside Big5", 3, "1234567890\U0001F600", "", true, cardMsg, "信用卡號錯誤", stop);
        add("card 11 outside Big5", 3, "123456789\U0001F600", "", true, big5Msg, "資料錯誤", stop);

        const QString controlMsg = "  此欄有控制字元(Tab、換行、ESC 等看不見的字),請更正 ";
        // Each control character is counted in the length, giving 8, 11 and 2 here, so these texts
        // pass the length rule and reach the control character check.
        add("order with a tab", 1, "1234\t567", "", true, controlMsg, "資料錯誤", stop);
        add("card with ESC", 3, "1234567890\x1b", "", true, controlMsg, "資料錯誤", stop);
        add("prefix with a line end", 7, "A\n", "", true, controlMsg, "資料錯誤", stop);

        // An empty text may be left in each of the eight fields, even the serial beside a filled
        // prefix; otherwise the cursor could not pass through an unused field.
        for (int field = 0; field <= 7; ++field)
            add(("empty " + QByteArray::number(field)).constData(), field, "", "AB", true);
    }
    void checksOnLeave()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, prefix);
        QFETCH(bool, cashRegister);
        QFETCH(QString, prompt);
        QFETCH(QString, title);
        QFETCH(BoxIcon, icon);

        const std::optional<Message> refusal = checkOnLeave(field, text, prefix, cashRegister);
        if (prompt.isEmpty()) {
            QVERIFY2(!refusal, qPrintable(refusal ? refusal->prompt : QString()));
            return;
        }
        QVERIFY(refusal);
        QCOMPARE(refusal->prompt, prompt);
        QCOMPARE(refusal->title, title);
        QCOMPARE(refusal->icon, icon);
        // Every refusal offers just the Ok button, so the table has no column for it.
        QCOMPARE(refusal->buttons, BoxButtons::Ok);
    }

    void priceColours_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<std::optional<double>>("cost");
        QTest::addColumn<PriceColour>("colour");

        // The cell must have the column's exact type; a plain 100.0 would be streamed as a double
        // and not match the optional.
        const std::optional<double> cost100 = 100.0;
        QTest::newRow("below cost") << "90" << cost100 << PriceColour::Red;
        QTest::newRow("double but not above 300") << "250" << cost100 << PriceColour::Yellow;
        QTest::newRow("300 is not above 300") << "300" << cost100 << PriceColour::Yellow;
        // Green needs both conditions, above 300 and above twice the cost. At cost 100, 250 is
        // more than double but too low, and at cost 200, 400 is only exactly double, so both stay
        // yellow.
        QTest::newRow("more than double above 300") << "350" << cost100 << PriceColour::Green;
        QTest::newRow("301") << "301" << cost100 << PriceColour::Green;
        QTest::newRow("above cost") << "150" << cost100 << PriceColour::Yellow;
        QTest::newRow("at cost") << "100" << cost100 << PriceColour::Unchanged;
        QTest::newRow("exactly double above 300") << "400" << std::optional<double>(200.0) << PriceColour::Yellow;
        QTest::newRow("no cost") << "90" << std::optional<double>() << PriceColour::Unchanged;
        // A cost of 0 counts as unknown. Compared as a number, 90 would be above cost and turn
        // yellow.
        QTest::newRow("cost 0") << "90" << std::optional<double>(0.0) << PriceColour::Unchanged;
        // Read as 0, an empty price would fall below cost and turn red.
        QTest::newRow("empty price") << "" << cost100 << PriceColour::Unchanged;
    }
    void priceColours()
    {
        QFETCH(QString, price);
        QFETCH(std::optional<double>, cost);
        QFETCH(PriceColour, colour);
        QCOMPARE(priceColour(price, cost), colour);
    }
};

// The guiless main starts a core application without a GUI. The .moc include is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_FieldRules)
#include "tst_FieldRules.moc"
