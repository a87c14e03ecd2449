/*
 * Takes sample invoices through QR text, printer bytes and back to a picture, which the external
 * program zbarimg reads, so the codes are judged by what a scanner gets from the paper. The first
 * tests compare the texts alone; the later ones rebuild the picture from the bytes, then decode it
 * or measure its squares in dots. The last test goes through a store, where the sale rows, the key
 * file and the count of copies decide what is printed. Tests that decode need zbarimg on the path:
 * without it the list of symbols is empty and the comparison fails.
 */
#include "ProofPicture.h"
#include "TestStore.h"
#include "einvoice/CheckField.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/Escpos.h"
#include "einvoice/Issue.h"
#include "einvoice/NumberRanges.h"
#include "einvoice/ProofContent.h"
#include "shared/NaloError.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace nalo;
using namespace nalo::einvoice;

namespace {

const QByteArray kKey = QByteArray::fromHex("FE05F029154F6AA67A78B338ED2F6601");

// The amounts agree with each other: 350 × 2 + 350 × 1 = 1050 = 1000 + 50. The period's year is
// counted from 1911, so 2026 is 115. The second item's name holds a plain colon on purpose, since
// the colon also separates the fields of the QR text. An empty buyerBan makes a consumer's
// invoice.
IssuedInvoice sampleInvoice(const QString &buyerBan = QString())
{
    IssuedInvoice invoice;
    invoice.number = "AB12345600";
    invoice.period = "11512";
    invoice.randomCode = "0122";
    invoice.date = QDate(2026, 11, 5);
    invoice.time = QTime(13, 3, 0);
    invoice.sellerBan = "12345675";
    invoice.sellerName = "板橋文化店";
    invoice.buyerBan = buyerBan;
    invoice.totalAmount = 1050;
    invoice.salesAmount = 1000;
    invoice.taxAmount = 50;
    invoice.items = {{"P1", "無線滑鼠", 350, 2}, {"P2", "鍵盤:黑", 350, 1}};
    return invoice;
}

// The picture the printer makes of its bytes.
QImage printedPicture(const QByteArray &bytes)
{
    int width = 0;
    // rasterRows reports the width in dots through its second argument, and eight dots share a
    // byte. The qMax below keeps bytes without a picture from dividing by zero; they give an empty
    // image.
    const QByteArray rows = escpos::rasterRows(bytes, &width);
    const int widthBytes = width / 8;
    QImage image(width, int(rows.size() / qMax(1, widthBytes)), QImage::Format_Grayscale8);
    image.fill(255);
    // The highest bit of a byte is its leftmost dot: x = 10 looks in byte 1 with the mask 0x20. A
    // set bit is black on the white fill.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < width; ++x)
            if (quint8(rows[qsizetype(y) * widthBytes + x / 8]) & (0x80 >> (x % 8)))
                image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// What zbarimg reads off a picture, one symbol a line as "TYPE:content", sorted.
QStringList decoded(const QImage &image)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("proof.png");
    if (!image.save(file))
        return {"not saved"};
    QProcess zbar;
    zbar.start("zbarimg", {"-q", file});
    zbar.waitForFinished(30000);
    QStringList lines = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Sorting makes the order independent of how zbarimg scans: CODE-39 comes first, then the
    // right QR code, whose "*" sorts before the letters that begin the left one.
    lines.sort();
    return lines;
}

// Measured in pixels; left + side is the first column past the square.
struct Square {
    int left = 0, top = 0, side = 0, module = 0;
};

// The dark square of a QR code in a column range below the row below: its bounds and, from the width of
// its finder pattern's top row (seven modules), the size of a module.
Square qrSquare(const QImage &image, int below, int fromX, int toX)
{
    // The bounds start inside out, so the first dark pixel sets all four. If the range has none,
    // right stays at -1, the loop below never runs, and module comes back as 0.
    int left = toX, right = -1, top = image.height(), bottom = -1;
    for (int y = below; y < image.height(); ++y)
        for (int x = fromX; x < toX; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = qMin(left, x), right = qMax(right, x), top = qMin(top, y), bottom = qMax(bottom, y);
            }
    // The top left corner of the square belongs to a finder pattern, so the dark run from there is
    // seven modules wide: 28 pixels give a module of 4.
    int run = 0;
    while (left + run <= right && qGray(image.pixel(left + run, top)) < 128)
        ++run;
    return {left, top, qMax(right - left, bottom - top) + 1, run / 7};
}

// The last row of the Code 39 barcode: the last row with many dark-to-light changes.
int barcodeBottom(const QImage &image)
{
    // Code 39 draws five bars a character. The 19 characters of the text with the start and stop
    // signs make 105 bars, about 210 changes a row, well over the limit of 80. Without such a row
    // the result is 0.
    int last = 0;
    for (int y = 0; y < image.height(); ++y) {
        int changes = 0;
        for (int x = 1; x < image.width(); ++x)
            changes += (qGray(image.pixel(x, y)) < 128) != (qGray(image.pixel(x - 1, y)) < 128);
        if (changes > 80)
            last = y;
    }
    return last;
}

} // namespace

class tst_ProofPicture : public QObject {
    Q_OBJECT

private slots:
    void qrContentsForTheKnownInvoice()
    {
        const IssuedInvoice invoice = sampleInvoice();
        // The fixed fields take 10 + 7 + 4 + 8 + 8 + 8 + 8 = 53 characters, which leaves 24 of the
        // 77 for the check field. The amounts are in hexadecimal: 1000 is 3e8 and 1050 is 41a.
        const QString head = qrHead(invoice, kKey);
        QCOMPARE(head.size(), 77);
        QCOMPARE(head, "AB12345600"
                       "1151105"
                       "0122"
                       "000003e8"
                       "0000041a"
                       "00000000"
                       "12345675"
                           + checkField(kKey, "AB12345600", "0122"));
        const QrPair pair = qrPair(invoice, kKey);
        QCOMPARE(pair.version, kMinQrVersion);
        QCOMPARE(pair.itemsWritten, 2);
        // The item text may run on from the left code into the right, so the right one's "**" is
        // dropped before joining. Each half is decoded by itself, so a character cut in two
        // between them would fail here. Items read name, quantity, price, and the colon inside a
        // name has become a full-width one.
        QCOMPARE(QString::fromUtf8(pair.left) + QString::fromUtf8(pair.right.mid(2)),
                 head + ":**********:2:2:1:無線滑鼠:2:350:鍵盤：黑:1:350");
        QVERIFY(pair.right.startsWith("**"));
        QCOMPARE(barcodeText(invoice), QString("11512AB123456000122"));
    }

    void manyItemsGrowTheCodesThenStopAtWholeItems()
    {
        IssuedInvoice invoice = sampleInvoice();
        invoice.items.clear();
        for (int i = 0; i < 40; ++i)
            invoice.items << InvoiceItem{"P", QStringLiteral("藍牙靜音滑鼠%1").arg(i), 590, 1};
        const QrPair pair = qrPair(invoice, kKey);
        QCOMPARE(pair.version, kMaxQrVersion);
        QVERIFY(pair.itemsWritten > 0 && pair.itemsWritten < 40);
        // Capacity is counted in bytes, and each of these Chinese characters takes three in UTF-8.
        QVERIFY(pair.left.size() <= qrByteCapacity(pair.version) && pair.right.size() <= qrByteCapacity(pair.version));
        const QString all = QString::fromUtf8(pair.left) + QString::fromUtf8(pair.right.mid(2));
        // The first count is the items written, the second all the items of the invoice. Names are
        // numbered from 0, so the last one written carries itemsWritten - 1, and ending on its
        // price shows that no item was cut short.
        QVERIFY(all.contains(QStringLiteral(":**********:%1:40:1:").arg(pair.itemsWritten)));
        QVERIFY(all.endsWith(QStringLiteral("藍牙靜音滑鼠%1:1:590").arg(pair.itemsWritten - 1)));
        // Somewhat more than fits in version 6, fewer than in 9: a version between.
        invoice.items.resize(10);
        const int version = qrPair(invoice, kKey).version;
        QVERIFY2(version > kMinQrVersion && version < kMaxQrVersion, qPrintable(QString::number(version)));
        QCOMPARE(qrPair(invoice, kKey).itemsWritten, 10);
    }

    void thePrintedProofDecodesToWhatTheInvoiceCarries_data()
    {
        QTest::addColumn<QString>("buyer");
        QTest::newRow("consumer") << "";
        QTest::newRow("business") << "04595257";
    }
    void thePrintedProofDecodesToWhatTheInvoiceCarries()
    {
        QFETCH(QString, buyer);
        const IssuedInvoice invoice = sampleInvoice(buyer);
        const QByteArray bytes = print::receiptBytes(invoice, kKey, false, false);
        QVERIFY(bytes.startsWith("\x1b\x40"));
        QVERIFY(bytes.endsWith(escpos::cut() + escpos::drawerKick()));
        // A business buyer also gets the item list on a slip of its own: two pictures, two cuts.
        QCOMPARE(bytes.count(escpos::cut()), invoice.businessBuyer() ? 2 : 1);

        const QString buyerField = buyer.isEmpty() ? "00000000" : buyer;
        // The buyer's number changes only this text, so both data rows expect the same three
        // symbols; the item slip of a business buyer must add none.
        const QString left = "AB12345600"
                             "1151105"
                             "0122"
                             "000003e8"
                             "0000041a"
                             + buyerField + "12345675" + checkField(kKey, "AB12345600", "0122")
                             + ":**********:2:2:1:無線滑鼠:2:350:鍵盤：黑:1:350";
        // Every item fits in the left code: the right one holds its mark alone.
        const QStringList expected = {"CODE-39:11512AB123456000122", "QR-Code:**", "QR-Code:" + left};
        QCOMPARE(decoded(printedPicture(bytes)), expected);
        // The picture as naloctl writes it to a PNG reads the same.
        const QImage proof = print::proofImage(proofContent(invoice, kKey, false));
        QCOMPARE(proof.width(), print::kPaperDots);
        QCOMPARE(decoded(proof), expected);
    }

    void theCodesAreTheSameSizeAndLargeEnough()
    {
        const QImage picture = printedPicture(print::receiptBytes(sampleInvoice(), kKey, false, false));
        QCOMPARE(picture.width(), print::kPaperDots);
        // The search starts under the barcode, whose bars would otherwise stretch the bounds of
        // both squares. Each code is then looked for in its own half of the paper.
        const int below = barcodeBottom(picture) + 1;
        const Square left = qrSquare(picture, below, 0, print::kPaperDots / 2);
        const Square right = qrSquare(picture, below, print::kPaperDots / 2, print::kPaperDots);
        QCOMPARE(left.side, right.side);
        QCOMPARE(left.top, right.top);
        QVERIFY2(left.side >= 15 * print::kDotsPerMm, qPrintable(QString::number(left.side))); // 1.5 cm
        // This also stops the test before the divisions below when no square was found and module
        // is 0.
        QVERIFY(left.module >= 3);
        // A QR code of version v is 17 + 4v modules wide, so 41 modules are version 6. A remainder
        // in the next check would mean a wrongly measured edge or module.
        const int modules = left.side / left.module;
        QCOMPARE(left.side % left.module, 0);
        QVERIFY2((modules - 17) / 4 >= 6, qPrintable(QString::number(modules)));
        // A quiet zone of 2 mm at least around both.
        QVERIFY(left.left >= 16 && right.left - (left.left + left.side) >= 16
                && print::kPaperDots - (right.left + right.side) >= 16);
    }

    void aCopyIsMarkedAndNothingIsPrintedForACarrierOrADonation()
    {
        IssuedInvoice invoice = sampleInvoice();
        QCOMPARE(proofContent(invoice, kKey, true).title, QString("電子發票證明聯補印"));
        QCOMPARE(proofContent(invoice, kKey, false).title, QString("電子發票證明聯"));
        // A copy opens no drawer.
        QVERIFY(!print::receiptBytes(invoice, kKey, true, false).contains(escpos::drawerKick()));
        // The item list on request.
        QCOMPARE(print::receiptBytes(invoice, kKey, false, true).count(escpos::cut()), 2);
        // From here the invoice sits on a carrier and has no printed proof: the bytes hold no
        // picture and no cut, yet the drawer still opens.
        invoice.printed = false;
        invoice.carrierType = kMobileCarrier;
        invoice.carrierId = "/3ABC+7A";
        QCOMPARE(print::receiptBytes(invoice, kKey, false, false), escpos::initialize() + escpos::drawerKick());
    }

    // The original prints until one has printed (a failed printout does not count), opening the drawer;
    // then copies marked 補印, counted. An invoice on a carrier has no proof to print again.
    void aStoredInvoicePrintsItsOriginalOnceThenCopies()
    {
        test::TestStore store;
        Connection &c = store.db();
        addRange(c, "11512", "AB", "12345600", "12345649");
        std::optional<IssuedInvoice> issued, carried;
        c.inTransaction([&] {
            issued = issueInvoice(c, {Buyer{}, "12345675", "板橋文化店", QDate(2026, 11, 5), QTime(13, 3), 700});
            carried = issueInvoice(
                c, {Buyer{"", "/3ABC+7A", ""}, "12345675", "板橋文化店", QDate(2026, 11, 5), QTime(13, 4), 700});
        });
        // issueInvoice was given only the total of 700; the item name, quantity and price expected
        // in the QR text below come from these rows, tied to the invoice by its number.
        for (const IssuedInvoice &i : {*issued, *carried})
            store.insertSale({{"料號", "P1"},
                              {"商品名稱", "無線滑鼠"},
                              {"價格", 350},
                              {"數量", 2},
                              {"發票號碼", i.number},
                              {"發票種類", "D"}});
        QFile key(store.path("einvoice.key"));
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write(kKey.toHex() + "\n");
        // Closing writes the buffered key to disk before any printing needs it.
        key.close();
        key.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const QString receipt = store.path("receipt.bin");
        // Reads the file afresh at each call and gives empty bytes when it is missing. The check
        // that a copy holds no drawer kick relies on each printout replacing the one before, as
        // the original ended with one.
        const auto printed = [&] {
            QFile file(receipt);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // The failed attempt comes first on purpose: the next print must still be the original.
        // QFAIL returns from the test, so a print that wrongly succeeds ends it here.
        try {
            print::printEinvoice(c, issued->number, true, false, "/dev/nalo-no-receipt-printer");
            QFAIL("printed");
        } catch (const NaloError &e) {
            QVERIFY2(e.detail().contains("收據印表機 /dev/nalo-no-receipt-printer"), qPrintable(e.detail()));
        }
        QCOMPARE(print::printEinvoice(c, issued->number, false, false, receipt), ProofPrint::Original);
        const QStringList read = decoded(printedPicture(printed()));
        QCOMPARE(read.size(), 3);
        QCOMPARE(read[0], "CODE-39:11512" + issued->number + issued->randomCode);
        QVERIFY(read[2].startsWith("QR-Code:" + issued->number + "1151105" + issued->randomCode));
        QVERIFY(read[2].endsWith(":**********:1:1:1:無線滑鼠:2:350"));
        QVERIFY(printed().endsWith(escpos::drawerKick()));
        QCOMPARE(readIssuedInvoice(c, issued->number)->copies, 0);
        QCOMPARE(print::printEinvoice(c, issued->number, false, false, receipt), ProofPrint::Copy);
        QVERIFY(!printed().contains(escpos::drawerKick()));
        QCOMPARE(readIssuedInvoice(c, issued->number)->copies, 1);

        // Removed so that the check for a missing file shows that this call wrote nothing, rather
        // than finding the earlier copy.
        QFile::remove(receipt);
        QCOMPARE(print::printEinvoice(c, carried->number, false, false, receipt), ProofPrint::NoProof);
        QVERIFY(!QFile::exists(receipt));
        QCOMPARE(print::printEinvoice(c, carried->number, false, true, receipt), ProofPrint::NoProof);
        QCOMPARE(printed().count(escpos::cut()), 1); // the item list only
        QVERIFY(!printed().contains(escpos::drawerKick()));
        QCOMPARE(readIssuedInvoice(c, carried->number)->copies, 0);
        // This number is the last of the range, and only two of its fifty were issued, so there is
        // no invoice to print.
        QVERIFY_THROWS_EXCEPTION(NaloError, print::printEinvoice(c, "AB12345649", true, false, receipt));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it;
// without that line the class's meta-object would be undefined when linking.
QTEST_MAIN(tst_ProofPicture)
#include "tst_ProofPicture.moc"
