/*
 * Draws an invoice's proof and item list as pictures, packs them into bits and sends them to the
 * receipt printer. printEinvoice() leads: it reads the invoice, decides what is due, has
 * receiptBytes() build the whole job, sends it, and only then records the print. The drawing
 * functions share one pattern: a running y moves down a white image taller than needed, which is
 * cropped to the height used.
 */
#include "ProofPicture.h"

#include "Code39.h"
#include "einvoice/Escpos.h"
#include "einvoice/Issue.h"
#include "platform/LptChannel.h"
#include "shared/NaloError.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace nalo::print {

namespace {

constexpr int kMargin = 8;         // dots left and right of the texts
constexpr int kQuietZone = 16;     // 2 mm around each code
constexpr int kBarcodeHeight = 64; // 8 mm

QFont font(int pixels, bool bold)
{
    QFont f(QStringLiteral("Noto Sans CJK TC"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setStyleStrategy(QFont::NoAntialias); // a thermal dot is black or white
    return f;
}

// Draw the texts of one line, left and right (either may be empty), or one centred; returns the height.
int textLine(QPainter &painter, int top, int pixels, bool bold, const QString &left, const QString &right = QString(),
             bool centred = false)
{
    // The height comes from the font's metrics, not from the pixel size, so callers must add the
    // returned value to their y instead of assuming a line is as tall as its font size.
    painter.setFont(font(pixels, bold));
    const int height = QFontMetrics(painter.font()).height();
    const QRect line(kMargin, top, kPaperDots - 2 * kMargin, height);
    if (centred) {
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, left);
    } else {
        // Both texts share one rectangle and are not measured against each other, so two long ones
        // would overlap.
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, left);
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, right);
    }
    return height;
}

using QrCode = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

QrCode encode(const QByteArray &data, int version)
{
    // The version is a minimum: libqrencode takes a larger one when the data does not fit. The
    // deleter is QRcode_free because the library allocates the code itself.
    QrCode code(QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), version,
                                  QR_ECLEVEL_L),
                QRcode_free);
    if (!code)
        throw NaloError(err::InvalidArgument, QStringLiteral("無法產生 QR Code (libqrencode)"));
    return code;
}

void drawQr(QPainter &painter, const QRcode &code, int left, int top, int module)
{
    // The lowest bit of a module's byte says whether it is black; libqrencode keeps other
    // information in the higher bits, so the byte must be masked and not compared with 1.
    for (int y = 0; y < code.width; ++y)
        for (int x = 0; x < code.width; ++x)
            if (code.data[y * code.width + x] & 1)
                painter.fillRect(left + x * module, top + y * module, module, module, Qt::black);
}

QImage blank(int height)
{
    // A new QImage holds uninitialised pixels, so it has to be filled before anything is drawn.
    QImage image(kPaperDots, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage cropped(const QImage &image, int height)
{
    return image.copy(0, 0, kPaperDots, height);
}

} // namespace

QImage proofImage(const einvoice::ProofContent &proof)
{
    // Declared before the painter, so that an exception further down destroys the painter first
    // and the image after it.
    QImage image = blank(1200);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    int y = kMargin;
    y += textLine(painter, y, 30, true, proof.sellerName, QString(), true);
    y += textLine(painter, y, 36, true, proof.title, QString(), true);
    y += textLine(painter, y, 48, true, proof.period, QString(), true);
    y += textLine(painter, y, 48, true, proof.number, QString(), true);
    y += textLine(painter, y, 22, false, proof.dateTime, proof.format);
    y += textLine(painter, y, 22, false, proof.random, proof.total);
    y += textLine(painter, y, 22, false, proof.seller, proof.buyer);

    // Code 39: a narrow element is one dot, centred.
    y += 8;
    // 19 characters become 21 with the frame: 21 * 15 + 20 gaps = 335 dots, starting at x = (384 -
    // 335) / 2 = 24. The limit is 22 characters, 24 * 15 + 23 = 383 dots; a longer text gives a
    // negative x or runs to the paper's edge.
    const QList<int> widths = code39::elements(proof.barcode);
    int length = 0;
    for (int w : widths)
        length += w;
    int x = (kPaperDots - length) / 2;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        // Even entries are bars and are filled; odd ones are spaces and only move x on.
        if (i % 2 == 0)
            painter.fillRect(x, y, widths[i], kBarcodeHeight, Qt::black);
        x += widths[i];
    }
    y += kBarcodeHeight + kQuietZone;

    // Both QR codes at the same version, so the same size, side by side and top-aligned.
    const QrCode left = encode(proof.qr.left, proof.qr.version);
    // Asks for the version the left code really got, which may be above proof.qr.version. If the
    // right data needs a still larger one the widths differ, and the shared module size below
    // would no longer hold.
    const QrCode right = encode(proof.qr.right, left->version);
    if (right->width != left->width)
        throw NaloError(err::InvalidArgument, QStringLiteral("兩個 QR Code 的大小不同"));
    // Whole dots only, rounded down, so modules stay square and equally wide. At version 6 a code
    // is 41 modules wide: (384 - 48) / 82 = 4 dots a module, size 164, gap (384 - 328) / 3 = 18,
    // so the codes start at x = 18 and x = 200.
    const int module = (kPaperDots - 3 * kQuietZone) / (2 * left->width);
    const int size = module * left->width;
    const int gap = (kPaperDots - 2 * size) / 3;
    drawQr(painter, *left, gap, y, module);
    drawQr(painter, *right, 2 * gap + size, y, module);
    y += size + kQuietZone;
    painter.end();
    return cropped(image, y);
}

QImage detailsImage(const einvoice::ProofContent &proof)
{
    const int lineHeight = QFontMetrics(font(22, false)).height();
    // Sized for two lines more than the list has, plus some spare, because the first line is drawn
    // as a larger bold heading. An empty list still gives a valid image.
    QImage image = blank(int(proof.details.size() + 2) * (lineHeight + 4) + 2 * kMargin + 40);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    int y = kMargin;
    for (qsizetype i = 0; i < proof.details.size(); ++i)
        y += textLine(painter, y, i == 0 ? 30 : 22, i == 0, proof.details[i], QString(), i == 0);
    painter.end();
    return cropped(image, y + kMargin);
}

QByteArray bitRows(const QImage &image)
{
    // Grayscale gives one byte a pixel, so a single threshold decides: below 128 is a printed dot.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // Rounded up to whole bytes; 384 dots make 48 bytes a row. The leftmost pixel is the highest
    // bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
    const int widthBytes = (gray.width() + 7) / 8;
    QByteArray rows(qsizetype(widthBytes) * gray.height(), '\0');
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            if (line[x] < 128)
                rows[qsizetype(y) * widthBytes + x / 8] =
                    char(rows[qsizetype(y) * widthBytes + x / 8] | (0x80 >> (x % 8)));
    }
    return rows;
}

QByteArray receiptBytes(const einvoice::IssuedInvoice &invoice, const QByteArray &key, bool copy, bool withDetails)
{
    namespace escpos = einvoice::escpos;
    // For an original without a proof and without details, the initialisation and the drawer kick
    // are the whole job.
    QByteArray bytes = escpos::initialize();
    const einvoice::ProofContent proof = einvoice::proofContent(invoice, key, copy);
    if (invoice.printed)
        bytes += escpos::raster(bitRows(proofImage(proof)), kPaperDots) + escpos::cut();
    if ((invoice.printed && invoice.businessBuyer()) || withDetails)
        bytes += escpos::raster(bitRows(detailsImage(proof)), kPaperDots) + escpos::cut();
    if (!copy)
        bytes += escpos::drawerKick();
    return bytes;
}

einvoice::ProofPrint printEinvoice(Connection &connection, const QString &number, bool atCheckout, bool withDetails,
                                   const QString &target, const QString &keyFile)
{
    const std::optional<einvoice::IssuedInvoice> invoice = einvoice::readIssuedInvoice(connection, number);
    if (!invoice)
        throw NaloError(err::NoCurrentRow, QStringLiteral("沒有號碼 %1 的電子發票").arg(number));
    const einvoice::ProofPrint what = einvoice::proofToPrint(connection, *invoice);
    // Only the checkout of a sale without a proof opens the drawer; later it has only its item list.
    const bool original =
        what == einvoice::ProofPrint::Original || (what == einvoice::ProofPrint::NoProof && atCheckout);
    // Leaves before the key file is read, as there is nothing to print and no drawer to open.
    if (what == einvoice::ProofPrint::NoProof && !original && !withDetails)
        return what;
    // Must come before the recording: if reading the key, drawing or sending throws, the invoice
    // keeps its state and the next attempt prints the same kind of proof again.
    sendToPrinter(receiptBytes(*invoice, einvoice::loadKey(keyFile), !original, withDetails), target);
    if (what == einvoice::ProofPrint::Original)
        einvoice::originalPrinted(connection, number);
    else if (what == einvoice::ProofPrint::Copy)
        einvoice::countCopy(connection, number);
    return what;
}

void sendToPrinter(const QByteArray &bytes, const QString &target)
{
    LptChannel channel(target, LptChannel::kReceiptPrinter);
    channel.write(bytes);
    // Closed before returning, so printEinvoice() records a print only after the channel is
    // finished with.
    channel.close();
}

} // namespace nalo::print
