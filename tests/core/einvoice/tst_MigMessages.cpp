// The tax platform's messages: their XML against hand-checked files, the guide's rules refusing broken
// messages with their reasons, the XSD check, and xmllint reading what is written.

#include "ExpectedMessages.h"
#include "XmlLint.h"
#include "einvoice/MigDecimal.h"
#include "einvoice/MigRules.h"
#include "einvoice/MigSchemaCheck.h"
#include "einvoice/MigXml.h"
#include "shared/NaloError.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace nalo::einvoice;

namespace {

// The tax number has to pass the check digit, since the rules look at the seller of each message
// built here: 12345675 sums to 39 and passes as 40 through its seventh digit 7.
MigParty seller()
{
    return {QStringLiteral("12345675"),
            QStringLiteral("板橋門市"),
            QStringLiteral("新北市板橋區文化路一段1號"),
            QString(),
            QStringLiteral("02-2960-1234"),
            QString()};
}

MigParty consumer()
{
    return {kConsumerBuyer, QStringLiteral("消費者"), {}, {}, {}, {}};
}

// The base that the other F0401 messages copy and alter. Its amounts must agree with each other: 2
// × 350 = 700, plus 299 makes 999, and with a consumer's tax of 0 the total is 999 as well.
MigInvoice consumerInvoice()
{
    MigInvoice invoice;
    invoice.number = QStringLiteral("AB12345678");
    invoice.date = QDate(2025, 3, 5);
    // Single-digit minutes and seconds show that the time is padded, as 14:03:09.
    invoice.time = QTime(14, 3, 9);
    invoice.seller = seller();
    invoice.buyer = consumer();
    // Kept as text, because a number would lose the leading zero.
    invoice.randomNumber = QStringLiteral("0123");
    // The ampersand in the first name has to be escaped in the XML and come back as one character
    // when the message is read.
    invoice.items = {{QStringLiteral("光學滑鼠 & 墊"), "2", "350", "700", 1},
                     {QStringLiteral("USB隨身碟"), "1", "299", "299", 2}};
    invoice.salesAmount = QStringLiteral("999");
    invoice.totalAmount = QStringLiteral("999");
    return invoice;
}

// What xmllint says of the bytes, written to a file of their own.
QString xmllintProblemOf(const QByteArray &bytes)
{
    // The folder and the file in it are deleted when this returns, so xmllint has to finish before
    // then; only its text goes back to the caller.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("m.xml")));
    // A file that cannot be opened or is written short is reported as a problem text too, so a
    // caller that expects an empty text fails instead of passing unchecked.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return file.errorString();
    // Closing flushes the buffered bytes; xmllint opens the file by name and could otherwise find
    // it empty or cut off.
    file.close();
    return nalo::test::xmllintProblem(file.fileName());
}

} // namespace

// Two paths meet here. Messages built in code are written by migXml and compared with hand-checked
// files, then read back by checkMessage and xmllint. The same files, each with one edit, are then
// fed to checkMessage to see the right reason come back. A change to a hand-checked file can
// therefore touch both tests.
class tst_MigMessages : public QObject {
    Q_OBJECT
private slots:
    // The messages are written while the table is being filled, so a NaloError from migXml would
    // surface here, before a row has run.
    void messagesAsCheckedByHand_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("file");

        QTest::newRow("F0401 consumer, printed") << migXml(consumerInvoice()) << "F0401-consumer.xml";

        MigInvoice carrier = consumerInvoice();
        // A printed proof and a carrier exclude each other, so the mark inherited from the
        // consumer invoice has to be turned off.
        carrier.printed = false;
        carrier.carrierType = QStringLiteral("3J0002");
        carrier.carrierId1 = carrier.carrierId2 = QStringLiteral("/ABC+123");
        QTest::newRow("F0401 on a mobile carrier") << migXml(carrier) << "F0401-carrier.xml";

        MigInvoice donation = consumerInvoice();
        // Not printed is allowed here because the invoice is donated; with neither a carrier nor a
        // donation the rules refuse it. The donation mark in turn demands the code set below.
        donation.printed = false;
        donation.donated = true;
        donation.npoban = QStringLiteral("8585");
        QTest::newRow("F0401 donated") << migXml(donation) << "F0401-donation.xml";

        MigInvoice business = consumerInvoice();
        business.number = QStringLiteral("AB12345679");
        business.time = QTime(14, 10, 0);
        business.buyer = {QStringLiteral("24549210"), QStringLiteral("24549210"), {}, {}, {}, {}};
        business.randomNumber = QStringLiteral("4567");
        // A business buyer's lines are without tax: 350 / 1.05 is 333.3333333 at seven decimals,
        // and twice that is exactly 666.6666666. Rounding the line to end in 7 would no longer be
        // quantity times price as written.
        business.items = {{QStringLiteral("光學滑鼠 & 墊"), "2", decimal::fromDouble(350 / 1.05), "666.6666666", 1},
                          {QStringLiteral("USB隨身碟"), "1", decimal::fromDouble(299 / 1.05), "284.7619048", 2}};
        // The lines add up to 666.6666666 + 284.7619048 = 951.4285714, written as the whole amount
        // 951. Tax is 951 × 0.05 = 47.55, rounded to 48, and 951 + 48 gives back the 999 that was
        // paid.
        business.salesAmount = QStringLiteral("951");
        business.taxAmount = QStringLiteral("48");
        business.totalAmount = QStringLiteral("999");
        QTest::newRow("F0401 business buyer") << migXml(business) << "F0401-business.xml";

        // Issued and cancelled on the same day, the earliest the rules accept; a cancel date one
        // day before the invoice is among the broken messages.
        QTest::newRow("F0501") << migXml(MigCancel{QStringLiteral("AB12345678"), QDate(2025, 3, 5), kConsumerBuyer,
                                                   QStringLiteral("12345675"), QDate(2025, 3, 5), QTime(15, 20),
                                                   QStringLiteral("銷貨退回")})
                               << "F0501.xml";

        MigAllowance allowance;
        allowance.number = QStringLiteral("A012250312001");
        allowance.date = QDate(2025, 3, 12);
        allowance.seller = seller();
        allowance.buyer = consumer();
        // The line refers back to the invoice it reduces by date, number and line. Two mice at
        // 333.3333333 come to 667 without tax and 33 tax, together the 700 paid for them.
        allowance.items = {{QDate(2025, 3, 5), QStringLiteral("AB12345678"), 1, QStringLiteral("光學滑鼠 & 墊"), "2",
                            "333.3333333", "667", "33", 1}};
        allowance.taxAmount = QStringLiteral("33");
        // The total leaves the tax out: it is 667, the line amount, and not 700.
        allowance.totalAmount = QStringLiteral("667");
        QTest::newRow("G0401") << migXml(allowance) << "G0401.xml";

        // Two separate ranges in one message, so that the writer has to repeat the range element.
        // The period is 11402, since a period is named by its even month.
        QTest::newRow("E0402") << migXml(MigBlank{QStringLiteral("12345675"),
                                                  QStringLiteral("12345675"),
                                                  QStringLiteral("07"),
                                                  QStringLiteral("11402"),
                                                  QStringLiteral("AB"),
                                                  {{"12345680", "12345699"}, {"12345750", "12345799"}}})
                               << "E0402.xml";
    }
    void messagesAsCheckedByHand()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, file);
        // Compared as decoded text, so that a mismatch is shown with readable Chinese instead of
        // escaped bytes.
        QCOMPARE(QString::fromUtf8(xml), QString::fromUtf8(expected(file)));
        const MigVerdict verdict = checkMessage(xml);
        QVERIFY2(verdict.valid(), qPrintable(verdict.problems.join(u'\n')));
        // The kind may be dereferenced here because the check above leaves the test when the
        // verdict is not valid. File names start with the five-character code, so
        // F0401-carrier.xml gives F0401.
        QCOMPARE(kindCode(*verdict.kind), file.left(5));
        // Known by what it holds: its number (for E0402 the first blank number ends it) and day.
        QVERIFY2(!verdict.number.isEmpty() && xml.contains(verdict.number.section(u'_', -1).toUtf8()),
                 qPrintable(verdict.number));
        // Blank numbers belong to a period and not to a day, so E0402 is the one kind here that
        // has an empty day.
        QCOMPARE(verdict.day.isEmpty(), file.startsWith("E0402"));
        QVERIFY(verdict.day.isEmpty() || xml.contains(verdict.day.toUtf8()));
        const QString lint = xmllintProblemOf(xml);
        QVERIFY2(lint.isEmpty(), qPrintable(lint));
    }

    // Each broken form of a valid message is refused, with a reason that names what is wrong.
    void brokenMessagesRefused_data()
    {
        // Each row is one edit: in the named file the text "from" becomes "to", and "reason" must
        // turn up among the problems. The rows match the files character by character, indentation
        // included.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("reason");
        const QString consumer = QStringLiteral("F0401-consumer.xml");
        QTest::newRow("required element missing") << consumer << "<InvoiceTime>14:03:09</InvoiceTime>"
                                                  << ""
                                                  << "缺少必要的 Main/InvoiceTime";
        QTest::newRow("seller address missing") << consumer << "<Address>新北市板橋區文化路一段1號</Address>"
                                                << ""
                                                << "缺少必要的 Main/Seller/Address";
        QTest::newRow("elements out of order")
            << consumer << "<InvoiceType>07</InvoiceType>\n    <DonateMark>0</DonateMark>"
            << "<DonateMark>0</DonateMark>\n    <InvoiceType>07</InvoiceType>"
            << "Main/InvoiceType 的位置不對";
        // 12345678 has eight digits but sums to 42, or 43 in the second reading for a seventh
        // digit of 7, so it is the check digit that refuses it.
        QTest::newRow("wrong seller BAN") << consumer << "<Identifier>12345675</Identifier>"
                                          << "<Identifier>12345678</Identifier>"
                                          << "「12345678」不是正確的統一編號";
        // The ten zeros of a consumer are replaced by an eight-digit number that sums to 39. Its
        // seventh digit is 2, so 40 is not open to it.
        QTest::newRow("wrong buyer BAN") << consumer << "<Identifier>0000000000</Identifier>"
                                         << "<Identifier>87654321</Identifier>"
                                         << "Main/Buyer/Identifier";
        QTest::newRow("invoice number") << consumer << "<InvoiceNumber>AB12345678"
                                        << "<InvoiceNumber>ab12345678"
                                        << "不是兩個大寫英文字母加八位數字";
        // Eight digits that look like a date; 30 February shows that the calendar is consulted and
        // not just the shape.
        QTest::newRow("date") << consumer << "<InvoiceDate>20250305"
                              << "<InvoiceDate>20250230"
                              << "不是日期 yyyyMMdd";
        QTest::newRow("time") << consumer << "<InvoiceTime>14:03:09"
                              << "<InvoiceTime>24:03:09"
                              << "不是時間 HH:mm:ss";
        QTest::newRow("8 decimals")
            << consumer << "<UnitPrice>350</UnitPrice>"
            << "<UnitPrice>350.00000001</UnitPrice>"
            << "Details/ProductItem/UnitPrice 「350.00000001」不是不帶正負號、最多 7 位小數的數字";
        QTest::newRow("tax amount with a fraction") << "F0401-business.xml"
                                                    << "<TaxAmount>48<"
                                                    << "<TaxAmount>48.5<"
                                                    << "TaxAmount 「48.5」不是不帶正負號的整數";
        QTest::newRow("sequence gap") << consumer << "<SequenceNumber>2</SequenceNumber>"
                                      << "<SequenceNumber>3</SequenceNumber>"
                                      << "應該是 2（序號從 1 起連續）";
        QTest::newRow("line not quantity times price") << consumer << "<Amount>700</Amount>"
                                                       << "<Amount>710</Amount>"
                                                       << "Details/ProductItem/Amount 710 不等於數量乘單價";
        // The sum is off by 100. A difference below one, as in the business invoice with 951
        // against 951.4285714, has to pass, since the amount there is a rounded one.
        QTest::newRow("lines do not add up") << consumer << "<SalesAmount>999<"
                                             << "<SalesAmount>1099<"
                                             << "明細金額合計 999 與";
        QTest::newRow("total not sales plus tax") << consumer << "<TotalAmount>999<"
                                                  << "<TotalAmount>998<"
                                                  << "TotalAmount 998 不等於銷售額合計加稅額 999";
        QTest::newRow("consumer with tax amount") << consumer << "<TaxAmount>0<"
                                                  << "<TaxAmount>48<"
                                                  << "消費者的發票 TaxAmount 應是 0";
        // 951 × 0.05 = 47.55: the rounded 48 is accepted, 40 is too far off.
        QTest::newRow("business tax not 5 %") << "F0401-business.xml"
                                              << "<TaxAmount>48<"
                                              << "<TaxAmount>40<"
                                              << "TaxAmount 40 與 SalesAmount 乘稅率 47.55 不符";
        QTest::newRow("print mark N without carrier or donation") << consumer << "<PrintMark>Y"
                                                                  << "<PrintMark>N"
                                                                  << "PrintMark 是 N 時必須有載具或捐贈";
        QTest::newRow("printed and on a carrier") << "F0401-carrier.xml"
                                                  << "<PrintMark>N"
                                                  << "<PrintMark>Y"
                                                  << "PrintMark 是 Y（已列印證明聯）時不可有載具";
        // The new value still has eight characters but lacks the slash. The closing tag in the
        // pattern keeps the edit to CarrierId1.
        QTest::newRow("mobile barcode") << "F0401-carrier.xml"
                                        << "/ABC+123</CarrierId1>"
                                        << "ABC+1234</CarrierId1>"
                                        << "不是手機條碼";
        // The donation mark stays set while the code goes, so the two contradict each other.
        QTest::newRow("donation without 愛心碼") << "F0401-donation.xml"
                                                 << "<NPOBAN>8585</NPOBAN>"
                                                 << ""
                                                 << "必須有 NPOBAN";
        QTest::newRow("愛心碼 of 2 digits") << "F0401-donation.xml"
                                            << "<NPOBAN>8585"
                                            << "<NPOBAN>85"
                                            << "NPOBAN 「85」格式不對";
        QTest::newRow("consumer without random code") << consumer << "<RandomNumber>0123</RandomNumber>"
                                                      << ""
                                                      << "必須有 RandomNumber";
        // 61 characters are 183 bytes in UTF-8; the reason speaks of 61, so characters are counted
        // and not bytes.
        QTest::newRow("name over 60 characters") << consumer << "<Name>板橋門市</Name>"
                                                 << "<Name>" + QString(61, u'店') + "</Name>"
                                                 << "有 61 個字，最多 60 個字";
        QTest::newRow("unknown element") << consumer << "<RandomNumber>"
                                         << "<Lucky>7</Lucky><RandomNumber>"
                                         << "Main/Lucky 不是這裡的元素";
        QTest::newRow("3.2 namespace") << consumer << ":F0401:4.1"
                                       << ":F0401:3.2"
                                       << "不是 4.1 版的訊息";
        // Just the opening tag is changed. The closing tag no longer matches it, so the message
        // already fails as XML, before its root could be judged.
        QTest::newRow("root of another message") << consumer << "<Invoice xmlns"
                                                 << "<Allowance xmlns"
                                                 << "不是正確的 XML";
        // The entity is declared but never used: the declaration itself is enough to be refused.
        QTest::newRow("document type") << consumer << "<Invoice xmlns"
                                       << "<!DOCTYPE Invoice [<!ENTITY x \"y\">]><Invoice xmlns"
                                       << "不可有 DOCTYPE 宣告";
        // The forty balanced elements sit inside Main, itself inside the root, and so reach level
        // 42, past the limit of 32.
        QTest::newRow("nested past the bounds")
            << consumer << "<RandomNumber>"
            << QString("<x>").repeated(40) + QString("</x>").repeated(40) + "<RandomNumber>"
            << "元素包了超過 32 層";
        // 18 characters in front of the 4 already there make 22.
        QTest::newRow("cancel reason over 20") << "F0501.xml"
                                               << "<CancelReason>銷貨退回"
                                               << "<CancelReason>" + QString(18, u'退') + "銷貨退回"
                                               << "最多 20 個字";
        QTest::newRow("cancel before issue") << "F0501.xml"
                                             << "<CancelDate>20250305"
                                             << "<CancelDate>20250304"
                                             << "CancelDate 早於 InvoiceDate";
        QTest::newRow("allowance tax not the lines'") << "G0401.xml"
                                                      << "<TaxAmount>33<"
                                                      << "<TaxAmount>32<"
                                                      << "Amount/TaxAmount 32 不等於明細稅額合計 33";
        QTest::newRow("allowance sequence from 2") << "G0401.xml"
                                                   << "<AllowanceSequenceNumber>1<"
                                                   << "<AllowanceSequenceNumber>2<"
                                                   << "應該是 1（序號從 1 起連續）";
        // The first range starts at 12345680, so an end of 12345670 lies before it.
        QTest::newRow("blank range backwards") << "E0402.xml"
                                               << "<InvoiceEndNo>12345699"
                                               << "<InvoiceEndNo>12345670"
                                               << "起號大於迄號";
        QTest::newRow("blank period of an odd month") << "E0402.xml"
                                                      << "<YearMonth>11402"
                                                      << "<YearMonth>11403"
                                                      << "YearMonth 「11403」格式不對";
    }
    void brokenMessagesRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, reason);
        const QString original = QString::fromUtf8(expected(file));
        // Guards the table itself: if a hand-checked file no longer holds the text, the row fails
        // here and names it, rather than going on with a message that was never broken.
        QVERIFY2(original.contains(from), qPrintable(from));
        QString broken = original;
        // Replaces the first occurrence and no other, so where a text occurs more than once, its
        // first place in the file is the one that breaks.
        broken.replace(original.indexOf(from), from.size(), to);
        const MigVerdict verdict = checkMessage(broken.toUtf8());
        QVERIFY(!verdict.valid());
        // One edit can break several rules, such as a line amount that also upsets the sum, so the
        // reason is looked for among all the problems.
        QVERIFY2(verdict.problems.join(u'\n').contains(reason), qPrintable(verdict.problems.join(u'\n')));
    }

    // A text the XML would not carry as it is (ESC dropped, a line end normalised) makes no message.
    void controlCharactersMakeNoMessage()
    {
        for (const QString &reason : {QString("銷貨\x1b退回"), QString("銷貨\r\n退回"), QString("\t")}) {
            const MigCancel cancel{"AB12345678",      QDate(2025, 3, 5), kConsumerBuyer, "12345675",
                                   QDate(2025, 3, 5), QTime(15, 20),     reason};
            try {
                migXml(cancel);
                // Reached when migXml returns normally, which means the text was accepted.
                QFAIL("written");
            } catch (const nalo::NaloError &error) {
                QCOMPARE(error.number(), nalo::err::InvalidArgument);
                QVERIFY2(error.detail().startsWith("CancelReason 的內容有控制字元"), qPrintable(error.detail()));
            }
        }
    }

    // Decimals are whole counts of 0.0000001: 12.5 is 125000000 and the smallest step is 1.
    // Keeping them as integers lets quantity, price and amount be compared without binary
    // rounding.
    void decimalTexts()
    {
        QCOMPARE(decimal::parse(u"12.5"), 125000000);
        QCOMPARE(decimal::parse(u"0.0000001"), 1);
        // An eighth decimal gives no value instead of being rounded away. The second argument in
        // the next check lowers the number of decimals allowed, there to none.
        QCOMPARE(decimal::parse(u"0.00000001"), std::nullopt);
        QCOMPARE(decimal::parse(u"1.5", 0), std::nullopt);
        for (const char *bad : {"", ".5", "5.", "1e3", " 1", "1,000", "--1"})
            QVERIFY2(!decimal::parse(QString::fromLatin1(bad)), bad);
        // Twenty nines are past a 64-bit integer even before scaling; the answer is no value, not
        // a wrapped one.
        QCOMPARE(decimal::parse(u"99999999999999999999"), std::nullopt);
        QCOMPARE(decimal::text(125000000), QStringLiteral("12.5"));
        // The sign has to survive although the whole part is 0.
        QCOMPARE(decimal::text(-1), QStringLiteral("-0.0000001"));
        // 299 / 1.05 is 284.76190476..., rounded at the seventh decimal to 284.7619048. A whole
        // amount, as in the next check, is written without a point or trailing zeros.
        QCOMPARE(decimal::fromDouble(299 / 1.05), QStringLiteral("284.7619048"));
        QCOMPARE(decimal::fromDouble(1200), QStringLiteral("1200"));
    }

    // With the guide's XSD placed in folders/mig-schema, libxml2 checks against it as well.
    void schemaCheckWhenPlaced()
    {
        QTemporaryDir dir;
        // The folder is still empty, and a missing schema counts as nothing to report, so the
        // check stays optional.
        QCOMPARE(schemaProblems(expected("E0402.xml"), MigKind::E0402, dir.path()), QStringList());
        // A cut-down schema of our own (the track may only be "AB"), to see a failure come back.
        QVERIFY(QFile::copy(QFINDTESTDATA("schema/E0402.xsd"), dir.filePath("E0402.xsd")));
        // The schema is found by the kind's code as its file name, which is why the copy above has
        // to be called E0402.xsd.
        QCOMPARE(schemaFile(dir.path(), MigKind::E0402), dir.filePath("E0402.xsd"));
        QCOMPARE(schemaProblems(expected("E0402.xml"), MigKind::E0402, dir.path()), QStringList());
        // CD is a well-formed track, so it is the schema's own restriction that refuses it.
        const QStringList problems = schemaProblems(
            expected("E0402.xml").replace("<InvoiceTrack>AB", "<InvoiceTrack>CD"), MigKind::E0402, dir.path());
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems[0].startsWith("XSD：第 8 行：") && problems[0].contains("InvoiceTrack"),
                 qPrintable(problems[0]));
        // The parsed schema is kept, but a changed file is read again: now only "CDE" is a track.
        QFile changed(dir.filePath("E0402.xsd"));
        QVERIFY(changed.open(QIODevice::ReadOnly));
        // The new value is longer than the old one, so the file changes in size as well as in
        // content, even if both versions are written within the same clock tick.
        const QByteArray schema = changed.readAll().replace("value=\"AB\"", "value=\"CDE\"");
        // QFile refuses to open a file that is already open, so it is closed before being opened
        // again for writing.
        changed.close();
        QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Truncate) && changed.write(schema) == schema.size());
        // The new schema must be on disk before it is read again below; until the close, bytes may
        // still sit in the buffer.
        changed.close();
        // The message that passed a moment ago now fails, since its track AB is no longer allowed.
        // An old parsed schema would still give no problems.
        QCOMPARE(schemaProblems(expected("E0402.xml"), MigKind::E0402, dir.path()).size(), 1);
        // No XSD for this kind in the folder: nothing to check against.
        QCOMPARE(schemaProblems(expected("F0501.xml"), MigKind::F0501, dir.path()), QStringList());
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_MigMessages)
#include "tst_MigMessages.moc"
