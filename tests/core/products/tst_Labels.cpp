// Label commands and the run that sends them: the retailer codes, the name over two lines, the number
// of labels, and the byte stream of a run through the recording line and a real pseudo-terminal.

#include "ErrorNumber.h"
#include "LabelBytes.h"
#include "PseudoTerminal.h"
#include "RecordingSerialLine.h"
#include "TestStore.h"
#include "platform/QtSerialLine.h"
#include "products/LabelList.h"
#include "products/LabelRun.h"
#include "shared/Big5.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::products;

namespace {

// The commands of one label of the window's first edge case: 13-digit part, four Chinese characters,
// Code128, one copy.
const QByteArray kLabel = test::labelBytes("4712345678901", "\xb5\x4c\xbd\x75\xb7\xc6\xb9\xab", ""); // 無線滑鼠
// Sent once after the last label of a run, and also by a run of no labels.
const QByteArray kClosing = test::kLabelClosing;

// The commands whose bytes kLabel spells out. initialCommands gives the full set of lines and
// setRunCommands fills in those that depend on the run. splitName may be dereferenced here because
// this name is not blank.
LabelCommands exampleCommands()
{
    LabelCommands cmds = initialCommands();
    setRunCommands(cmds, "4712345678901", Symbology::Code128, *splitName("無線滑鼠"), "1");
    return cmds;
}

// A pace whose cancel a test sets, counting the DSR waits.
class TestPace : public SendPace {
public:
    // Only counts; no events are processed.
    void pump() override { ++pumps; }
    // Returns at once, so a busy printer costs the tests no real time. onWait lets a test change
    // something in the middle of a wait, such as setting the cancel.
    void waitForPrinter() override
    {
        ++waits;
        if (onWait)
            onWait();
    }
    bool cancelled() const override { return cancel; }

    // Set by a test from onWrite or onWait while a run is under way; the run sees it through
    // cancelled().
    bool cancel = false;
    int pumps = 0;
    int waits = 0;
    std::function<void()> onWait;
};

} // namespace

class tst_Labels : public QObject {
    Q_OBJECT
private slots:
    void retailerCodes_data()
    {
        QTest::addColumn<QString>("partNumber");
        QTest::addColumn<QString>("rodi");
        QTest::addColumn<QString>("vozodo");
        // The expected codes are 92, the part number and a check digit, the last digit of the sum
        // of all digits before it: 9+2+1+2+3+4+5 = 26 gives 6. The longer form adds 99999, making
        // 13 characters.
        QTest::newRow("12345") << "12345"
                               << "92123456"
                               << "9212345699999";
        // 9+2+1+0+0+0+8 = 20, so the check digit is 0.
        QTest::newRow("sum ending in 0") << "10008"
                                         << "92100080"
                                         << "9210008099999";
        // Letters stay in the code but add nothing: 9+2+1+2+3 = 17 gives 7.
        QTest::newRow("letters count 0") << "1A2B3"
                                         << "921A2B37"
                                         << "921A2B3799999";
    }

    void retailerCodes()
    {
        QFETCH(QString, partNumber);
        QFETCH(QString, rodi);
        QFETCH(QString, vozodo);
        QCOMPARE(retailerCode(partNumber, Company::Rodi), rodi);
        QCOMPARE(retailerCode(partNumber, Company::Vozodo), vozodo);
    }

    void theNameIsSplitByItsBytesPerCharacter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // At two bytes per character the first line holds 9 characters, so four fit and the second
        // line is empty, while ten in the next row leave one over.
        QTest::newRow("four Chinese") << "無線滑鼠"
                                      << "無線滑鼠"
                                      << "";
        QTest::newRow("ten Chinese") << "無線光學滑鼠藍牙鍵盤"
                                     << "無線光學滑鼠藍牙鍵"
                                     << "盤";
        // At one byte per character the first line holds 13 characters, and 7 are left for the
        // second.
        QTest::newRow("20 ASCII") << "ABCDEFGHIJKLMNOPQRST"
                                  << "ABCDEFGHIJKLM"
                                  << "NOPQRST";
        // 6 ASCII and 7 Chinese: 20 bytes of 13 characters.
        QTest::newRow("mixed") << "USB3.0隨身碟金屬外殼"
                               << "USB3.0隨身碟金屬"
                               << "外殼";
        // The ratio of the trimmed name; the cut of the name as shown, blanks and all.
        QTest::newRow("padded Chinese") << "無線滑鼠           "
                                        << "無線滑鼠     "
                                        << "      ";
        // Trimmed, this name has one byte per character, so the cut falls after 13 of its 15
        // characters, the leading blank counted. For the padded Chinese name above, 8 bytes over 4
        // characters give 2 and a cut after 9; with the blanks counted it would be 19 over 15, and
        // the cut would fall elsewhere.
        QTest::newRow("padded ASCII") << " HDMI 2M       "
                                      << " HDMI 2M     "
                                      << "  ";
    }

    void theNameIsSplitByItsBytesPerCharacter()
    {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const std::optional<NameLines> lines = splitName(name);
        QVERIFY(lines);
        QCOMPARE(lines->first, first);
        QCOMPARE(lines->second, second);
    }

    void aBlankNameHasNoSplit()
    {
        // A name of blanks trims to nothing, so there is no ratio to split by. The result is empty
        // and callers have to check it before use.
        QVERIFY(!splitName(""));
        QVERIFY(!splitName("     "));
        QCOMPARE(shownName("*無線滑鼠"), QString("無線滑鼠"));
        QCOMPARE(shownName("+*滑鼠"), QString("*滑鼠")); // dropped once
    }

    void theLabelCount_data()
    {
        QTest::addColumn<QString>("text");
        // The marker lies outside the accepted range, so it cannot be mistaken for a real count.
        // Zero and negative numbers are counts, not refusals.
        QTest::addColumn<int>("count"); // -99999: refused
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("blanks around") << " 3 " << 3;
        QTest::newRow("half to even, down") << "2.5" << 2;
        QTest::newRow("half to even, up") << "3.5" << 4;
        QTest::newRow("none") << "0" << 0;
        QTest::newRow("negative") << "-2" << -2;
        QTest::newRow("largest") << "32767" << 32767;
        QTest::newRow("too many") << "32768" << -99999;
        QTest::newRow("too few") << "-32769" << -99999;
        // The range is checked after rounding: 32767.5 lies halfway and goes to the even 32768,
        // one too many.
        QTest::newRow("rounds past the top") << "32767.5" << -99999;
        QTest::newRow("letters") << "abc" << -99999;
        QTest::newRow("empty") << "" << -99999;
        // The whole text has to be a number; a leading 3 is not enough.
        QTest::newRow("number then letters") << "3張" << -99999;
    }

    void theLabelCount()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(labelCount(text).value_or(-99999), count);
    }

    void theCommandLinesOfEachSymbology()
    {
        // The same commands are filled twice, showing that setRunCommands replaces the lines in
        // place. Index 6 is the bar code and 7 the number printed under it. Code 39 takes the
        // widths 1,2 where UPC-A takes 2,4, and the five digits go out as given, without padding.
        LabelCommands cmds = initialCommands();
        const NameLines name{"A", "B"};
        setRunCommands(cmds, "12345", Symbology::Code39, name, "1");
        QCOMPARE(cmds[6], QString("BARCODE 30,5,\"39\",28,0,0,1,2,\"12345\"\n"));
        setRunCommands(cmds, "12345", Symbology::UpcA, name, "1");
        QCOMPARE(cmds[6], QString("BARCODE 30,5,\"UPCA\",28,0,0,2,4,\"12345\"\n"));
        QCOMPARE(cmds[7], QString("TEXT 30,33,\"2\",0,1,1,\"12345\"\n"));
    }

    void aRunSendsEveryLabelAndTheClosingSize_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
        QTest::newRow("none") << 0;
        QTest::newRow("fewer than none") << -4;
    }

    // The expected bytes are put together from kLabel, not from the commands being sent, so a
    // wrong command line shows up here as well.
    void aRunSendsEveryLabelAndTheClosingSize()
    {
        QFETCH(int, count);
        test::RecordingSerialLine line;
        // The run neither opens nor closes the line: the caller opens it first, with the label
        // port settings.
        line.open("/dev/ttyS0", kLabelPortSettings, true);
        TestPace pace;
        QList<int> sent;
        const RunResult result = sendLabels(line, pace, exampleCommands(), count, [&](int i) { sent << i; });
        QByteArray expected;
        for (int i = 1; i <= count; ++i)
            expected += kLabel;
        expected += kClosing;
        QCOMPARE(line.written, expected);
        // A count of -4 reports 0 labels sent, not -4, and still sends the closing bytes.
        QCOMPARE(result.sent, std::max(count, 0));
        QVERIFY(!result.cancelled);
        QCOMPARE(sent.size(), std::max(count, 0));
        // The callback gets the number of each label, counted from 1.
        if (count == 3)
            QCOMPARE(sent, (QList<int>{1, 2, 3}));
        // Events are let through before every character: a Chinese character is one, not two.
        QVERIFY(pace.pumps >= int(big5::decode(expected).size()));
        QVERIFY(line.isOpen()); // the caller closes it
    }

    void aCancelStopsAtTheNextCharacter()
    {
        test::RecordingSerialLine line;
        line.open("/dev/ttyS0", kLabelPortSettings, true);
        TestPace pace;
        // Cancelled at the "B" of BARCODE of the second label.
        const qsizetype at = kLabel.size() + kLabel.indexOf("BARCODE");
        line.onWrite = [&](char) {
            if (line.written.size() == at + 1)
                pace.cancel = true;
        };
        QList<int> sent;
        const RunResult result = sendLabels(line, pace, exampleCommands(), 3, [&](int i) { sent << i; });
        QVERIFY(result.cancelled);
        // The second label was begun but not completed, so it is neither counted nor reported to
        // the callback.
        QCOMPARE(result.sent, 1);
        QCOMPARE(sent, QList<int>{1});
        // The last S cannot belong to BARCODE, where an A would follow the B. It opens a later
        // command text, which is given up after one character, just as sendLabelCommands does in
        // the next test when cancelled during its wait.
        QCOMPARE(line.written, kLabel + kLabel.left(kLabel.indexOf("BARCODE") + 1) + "S");
    }

    void theRunWaitsForTheDsrLine()
    {
        test::RecordingSerialLine line;
        line.open("/dev/ttyS0", kLabelPortSettings, true);
        TestPace pace;
        // Two seconds of a busy printer before the first character, then ready.
        line.dsrAnswers << false << false;
        // True means that the whole text went out. The two queued answers are used up first, one
        // wait for each, before the line reads as ready.
        QVERIFY(sendLabelCommands(line, pace, "CLS\n"));
        QCOMPARE(pace.waits, 2);
        QCOMPARE(line.written, QByteArray("CLS\n"));

        // A cancel during the wait ends it: the character waited for still goes, then the line stops.
        line.written.clear();
        // With no queued answers left the line now stays busy for good, so the cancel set in
        // onWait is the only thing that ends the wait.
        line.dsrReady = false;
        pace.waits = 0;
        pace.onWait = [&] { pace.cancel = true; };
        QVERIFY(!sendLabelCommands(line, pace, "SIZE 1.18,0.59\n"));
        QCOMPARE(pace.waits, 1);
        QCOMPARE(line.written, QByteArray("S"));
    }

    void aRunReachesARealPseudoTerminalByteForByte()
    {
        test::PseudoTerminal pty;
        QVERIFY2(pty.isValid(), "no pseudo-terminal");
        QtSerialLine line;
        line.open(pty.slavePath(), kLabelPortSettings, true);
        TestPace pace;
        // The callback is optional and left out here.
        sendLabels(line, pace, exampleCommands(), 2);
        line.close();
        const QByteArray expected = kLabel + kLabel + kClosing;
        // Compared as hex so that a failure shows the control and Big5 bytes in readable form.
        QCOMPARE(pty.read(int(expected.size())).toHex(' '), expected.toHex(' '));
    }

    void aListOfPartNumbers()
    {
        const LabelList list = parseLabelList("# delivery of Monday\r\n"
                                              "12345\n"
                                              "  4712345678901 ,  3 \n"
                                              "\n"
                                              "   # a note\n"
                                              "10481,\n"
                                              "10482,1,2\n"
                                              ",4\r"
                                              "10483,0");
        QCOMPARE(list.lines.size(), 3);
        QCOMPARE(list.lines[0].lineNumber, 2);
        QCOMPARE(list.lines[0].partNumber, QString("12345"));
        // A line without a comma asks for one label.
        QCOMPARE(list.lines[0].countText, QString("1"));
        QCOMPARE(list.lines[1].partNumber, QString("4712345678901"));
        QCOMPARE(list.lines[1].countText, QString("3"));
        QCOMPARE(list.lines[2].lineNumber, 9);
        // The count is kept as text and not judged here: a 0 passes, and prepareLabels is what
        // refuses a count such as "abc".
        QCOMPARE(list.lines[2].countText, QString("0"));
        QList<qint64> refused;
        for (const LabelListProblem &problem : list.problems)
            refused << problem.lineNumber;
        QCOMPARE(refused, (QList<qint64>{6, 7, 8}));
    }

    void aListLineIsMadeReadyAsTheWindowWould()
    {
        test::TestStore store;
        // Number and name are stored padded with blanks to 15 characters, so the lookups below
        // also have to find a part by its unpadded number.
        const auto part = [&](const QString &number, const QString &name) {
            store.insert("料號主檔", {number.leftJustified(15), name.leftJustified(15), "V1", "N", 1, 1, 100, 200,
                                      "AUDIO", "2024/05/01", "P"});
        };
        part("12345", "*藍牙耳機");
        part("4712345678901", "鍵盤");
        part("4719999999999", "");
        const auto prepare = [&](const QString &number, const QString &count, Company company) {
            return prepareLabels(store.db(), {1, number, count}, company, Symbology::Code128);
        };
        // std::get throws if the result holds the refusal text instead of the labels, so an
        // unexpected refusal fails the test here.
        const auto ready = std::get<PreparedLabels>(prepare("12345", "2", Company::Vozodo));
        QCOMPARE(ready.printed, QString("9212345699999"));
        QCOMPARE(ready.count, 2);
        QCOMPARE(ready.commands[6], QString("BARCODE 30,5,\"128\",28,0,0,2,4,\"9212345699999\"\n"));
        // Without its star the stored name is four characters and ten blanks. At two bytes per
        // character the first line takes 9 of them: the name and five blanks.
        QCOMPARE(ready.commands[8], QString("TEXT 10,52,\"TST24.BF2\",0,1,1,\"藍牙耳機     \"\n"));
        QCOMPARE(ready.commands[1], QString("CLS\n"));
        // A 13-digit number is never converted.
        QCOMPARE(std::get<PreparedLabels>(prepare("4712345678901", "1", Company::Rodi)).printed,
                 QString("4712345678901"));

        // The refusals in turn: the beginning of a stored number, which must not match that part;
        // a number not in the store; a part with a blank name, which cannot be split; and a count
        // that is no number. Each gives a text instead of labels.
        for (const auto &[number, count] :
             {std::pair<QString, QString>{"4712345", "1"}, {"99999", "1"}, {"4719999999999", "1"}, {"12345", "abc"}})
            QVERIFY2(std::holds_alternative<QString>(prepare(number, count, Company::General)), qPrintable(number));
    }
};

QTEST_GUILESS_MAIN(tst_Labels)
#include "tst_Labels.moc"
