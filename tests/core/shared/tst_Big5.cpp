#include "shared/Big5.h"
#include "shared/NaloError.h"

#include <QtTest>

using namespace nalo;

class tst_Big5 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(big5::available(), "this Qt has no windows-950-2000 converter"); }

    // Code points and their code page 950 bytes, both ways.
    void table_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << "AB 12" << QByteArray("AB 12");
        QTest::newRow("first hanzi") << "一乙" << QByteArray::fromHex("a440a441");
        QTest::newRow("common") << "中文" << QByteArray::fromHex("a4a4a4e5");
        QTest::newRow("store words") << "門市料號" << QByteArray::fromHex("aaf9a5abaec6b8b9");
        QTest::newRow("ideographic space, comma") << "　，" << QByteArray::fromHex("a140a141");
        QTest::newRow("last of level two") << "龘" << QByteArray::fromHex("f9d5");
        QTest::newRow("ETEN hanzi F9D6-F9DC")
            << "碁銹裏墻恒粧嫺" << QByteArray::fromHex("f9d6f9d7f9d8f9d9f9daf9dbf9dc");
        QTest::newRow("ETEN first box corner") << "╔" << QByteArray::fromHex("f9dd");
        QTest::newRow("ETEN last, dark shade") << "▓" << QByteArray::fromHex("f9fe");
        QTest::newRow("euro") << "€" << QByteArray::fromHex("a3e1");
        QTest::newRow("box drawing ═╞╡╪") << QString(QChar(0x2550)) + QChar(0x255E) + QChar(0x2561) + QChar(0x256A)
                                          << QByteArray::fromHex("f9f9f9e9f9ebf9ea");
        QTest::newRow("mixed") << "USB 集線器" << QByteArray("USB ") + QByteArray::fromHex("b6b0bd75beb9");
        // The last character's trail byte is in the ASCII range (0x41 is also "A"), and ASCII follows.
        QTest::newRow("ASCII around, trail byte 0x41 last") << "A一B乙C" << QByteArray::fromHex("41a44042a44143");
    }

    void table()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(big5::encode(text), bytes);
        QCOMPARE(big5::decode(bytes), text);
        QCOMPARE(big5::byteLength(text), bytes.size());
        QVERIFY(big5::encodable(text));
        // Straight to UTF-8, into a buffer that held a longer text before.
        big5::Decoder decoder;
        QByteArray utf8("left from a longer record before this one");
        decoder.decodeToUtf8(bytes, utf8);
        QCOMPARE(utf8, text.toUtf8());
    }

    void characterOutsideBig5BecomesQuestionMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("accented latin") << "caf" + QString(QChar(0xE9)) << QByteArray("caf?");
        QTest::newRow("kana") << "A" + QString(QChar(0x3042)) + "B" << QByteArray("A?B");
        QTest::newRow("beyond the BMP, one byte")
            << QString::fromUcs4(U"\U0001F600中") << QByteArray::fromHex("3fa4a4");
        // No "?" marks it, so only reading back tells that the text would not print as typed.
        QTest::newRow("invisible zero-width space, left out")
            << "12" + QString(QChar(0x200B)) + "34" << QByteArray("1234");
    }

    void characterOutsideBig5BecomesQuestionMark()
    {
        // encode does not fail on such text, so a caller that must not lose characters has to ask
        // encodable first. byteLength counts what encode really writes, for example 4 for "caf?".
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(big5::encode(text), bytes);
        QVERIFY(!big5::encodable(text));
        QCOMPARE(big5::byteLength(text), bytes.size());
    }

    // Looking for "?" in the encoded bytes would wrongly refuse these words, so encodable has to
    // tell a typed question mark from a substitute.
    void aTypedQuestionMarkIsEncodable()
    {
        QVERIFY(big5::encodable("幾個?"));
        QVERIFY(big5::encodable(""));
    }

    // In the first four rows a lead byte lacks a valid trail byte: a4a4a4 is one whole character
    // and then half of another. The last row has a well-formed pair to which no character belongs.
    void badBytesAreAnErrorOfTheirRecord_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("lone lead byte at the end") << QByteArray::fromHex("41a4");
        QTest::newRow("lead byte before a line feed") << QByteArray::fromHex("a40a41");
        QTest::newRow("lead byte before a blank") << QByteArray::fromHex("a4204142");
        QTest::newRow("odd half after a whole character") << QByteArray::fromHex("a4a4a4");
        QTest::newRow("unassigned code") << QByteArray::fromHex("a3c0");
    }

    void badBytesAreAnErrorOfTheirRecord()
    {
        QFETCH(QByteArray, bytes);
        try {
            // The second argument names the record; it has to turn up in the error's detail so
            // that the bad line can be found.
            big5::decode(bytes, "pnmaster.txt 第 12 行");
            QFAIL("bad bytes decoded without an error");
        } catch (const NaloError &error) {
            QCOMPARE(error.number(), err::InvalidArgument);
            QVERIFY2(error.detail().contains("pnmaster.txt 第 12 行"), qPrintable(error.detail()));
        }
    }

    void decodingStartsAfreshForEachRecord()
    {
        // A dangling lead byte at the end of one record must not swallow the start of the next.
        QVERIFY_THROWS_EXCEPTION(NaloError, big5::decode(QByteArray::fromHex("41a4")));
        // Had the a4 of the failed record been kept, the bytes would pair as a4a4 and e541 and not
        // as a4e5 and 41.
        QCOMPARE(big5::decode(QByteArray::fromHex("a4e541")), QString("文A"));
        // Nor does a bad record leave one file's decoder failing every record after it.
        big5::Decoder decoder;
        QVERIFY_THROWS_EXCEPTION(NaloError, decoder.decode(QByteArray::fromHex("a3c0")));
        QCOMPARE(decoder.decode(QByteArray::fromHex("a4e541")), QString("文A"));
    }

    void fitField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("padded") << "AB" << 5 << QByteArray("AB   ");
        QTest::newRow("exact") << "ABCDE" << 5 << QByteArray("ABCDE");
        QTest::newRow("cut") << "ABCDEFG" << 5 << QByteArray("ABCDE");
        QTest::newRow("empty") << "" << 3 << QByteArray("   ");
        QTest::newRow("width zero") << "AB" << 0 << QByteArray();
        QTest::newRow("chinese padded by bytes") << "中文" << 6 << QByteArray::fromHex("a4a4a4e52020");
        QTest::newRow("chinese exact") << "中文" << 4 << QByteArray::fromHex("a4a4a4e5");
        QTest::newRow("split character becomes blank") << "中文字" << 5 << QByteArray::fromHex("a4a4a4e520");
        QTest::newRow("split after one byte") << "A中" << 2 << QByteArray::fromHex("4120");
        QTest::newRow("split at the first byte") << "中" << 1 << QByteArray(" ");
        QTest::newRow("keeps leading blanks") << "  12.5" << 8 << QByteArray("  12.5  ");
        QTest::newRow("no Big5 form") << QString(QChar(0xE9)) + "x" << 4 << QByteArray("?x  ");
        QTest::newRow("beyond the BMP") << QString::fromUcs4(U"\U0001F600中") << 4 << QByteArray::fromHex("3fa4a420");
        QTest::newRow("zero-width space left out")
            << QString(QChar(0x200B)) + "中" << 3 << QByteArray::fromHex("a4a420");
    }

    // The text as a field, and the same from UTF-8 through the writer an export uses.
    void fitField()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QByteArray, field);
        QCOMPARE(big5::fitField(text, width), field);
        big5::FieldWriter writer;
        QByteArray written(width, 'x');
        writer.fit(text.toUtf8(), written.data(), width);
        QCOMPARE(written, field);
    }

    // The writer's table against the converter: every character of the Basic Multilingual Plane but
    // the surrogates, in one text, gives the converter's bytes for that text.
    void fieldWriterMatchesTheConverter()
    {
        QString all;
        for (char16_t code = 1; code < 0xFFFF; ++code)
            if (code < 0xD800 || code >= 0xE000)
                all += QChar(code);
        const QByteArray expected = big5::encode(all);
        big5::FieldWriter writer;
        const QByteArray utf8 = all.toUtf8();
        QByteArray written(expected.size(), 'x');
        writer.fit(utf8, written.data(), int(written.size()));
        QCOMPARE(written.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            if (written[i] != expected[i])
                QFAIL(qPrintable(QStringLiteral("first difference at byte %1").arg(i)));
        // Bytes that are not UTF-8 read as the decoder reads them, U+FFFD, which has no Big5 form.
        QByteArray field(4, 'x');
        writer.fit(QByteArray("\xC3(A\xE4"), field.data(), 4);
        QCOMPARE(field, QByteArray("?(A?"));
    }

    // Unlike fitField this adds no padding, so the result may be shorter than the limit. The bytes
    // are 41, a4a4, a4e5: a limit of 2 would split 中 and gives only "A", 3 keeps it, and 9 exceeds
    // the 5 bytes there are and returns them all.
    void cutBytesKeepsWholeCharacters()
    {
        const QByteArray bytes = QByteArray("A") + QByteArray::fromHex("a4a4a4e5");
        QCOMPARE(big5::cutBytes(bytes, 2), QByteArray("A"));
        QCOMPARE(big5::cutBytes(bytes, 3), QByteArray("A") + QByteArray::fromHex("a4a4"));
        QCOMPARE(big5::cutBytes(bytes, 9), bytes);
        QCOMPARE(big5::cutBytes(bytes, 0), QByteArray());
        // A trail byte in the ASCII range must not be taken for a character of its own.
        const QByteArray yi = QByteArray::fromHex("a441a441");
        QCOMPARE(big5::cutBytes(yi, 3), QByteArray::fromHex("a441"));
    }
};

QTEST_GUILESS_MAIN(tst_Big5)
#include "tst_Big5.moc"
