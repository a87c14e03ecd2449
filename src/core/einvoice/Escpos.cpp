/*
 * Turns a 1-bit picture into printer commands and reads such commands back, so that rasterRows
 * undoes raster. Each function returns bytes for the caller to join and send; nothing is kept
 * between calls.
 */
#include "einvoice/Escpos.h"

#include "shared/NaloError.h"

namespace nalo::einvoice::escpos {

namespace {
constexpr int kBandRows = 256;
}

QByteArray initialize()
{
    return QByteArray("\x1b\x40", 2);
}

QByteArray raster(const QByteArray &rows, int widthDots)
{
    const int widthBytes = widthDots / 8;
    if (widthDots <= 0 || widthDots % 8 != 0 || rows.size() % widthBytes != 0)
        throw NaloError(err::InvalidArgument, QStringLiteral("點陣圖的大小不對"));
    const int height = int(rows.size() / widthBytes);
    QByteArray out;
    for (int top = 0; top < height; top += kBandRows) {
        const int band = qMin(kBandRows, height - top);
        // The explicit length keeps the trailing zero byte, which would otherwise end the literal.
        // Width in bytes and height in rows follow, low byte first: 256 rows go out as 00 01.
        out += QByteArray("\x1d\x76\x30\x00", 4);
        out += char(widthBytes & 0xff);
        out += char(widthBytes >> 8);
        out += char(band & 0xff);
        out += char(band >> 8);
        out += rows.mid(qsizetype(top) * widthBytes, qsizetype(band) * widthBytes);
    }
    return out;
}

QByteArray cut()
{
    return QByteArray("\x1d\x56\x42\x00", 4);
}

QByteArray drawerKick()
{
    return QByteArray("\x1b\x70\x00\x19\xfa", 5);
}

QByteArray rasterRows(const QByteArray &bytes, int *widthDots)
{
    QByteArray rows;
    *widthDots = 0;
    for (qsizetype i = 0; i + 8 <= bytes.size();) {
        if (bytes.mid(i, 3) != QByteArray("\x1d\x76\x30", 3)) {
            ++i;
            continue;
        }
        const int widthBytes = quint8(bytes[i + 4]) | quint8(bytes[i + 5]) << 8;
        const int height = quint8(bytes[i + 6]) | quint8(bytes[i + 7]) << 8;
        *widthDots = widthBytes * 8;
        rows += bytes.mid(i + 8, qsizetype(widthBytes) * height);
        // Jumping over the whole band keeps picture bytes that look like a command from being read
        // as one.
        i += 8 + qsizetype(widthBytes) * height;
    }
    return rows;
}

} // namespace nalo::einvoice::escpos
