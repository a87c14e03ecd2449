#pragma once

#include "einvoice/IssuedInvoice.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the proof of an electronic invoice (電子發票證明聯) carries: its texts, the Code 39 barcode and
// the two QR codes. The picture is drawn from this by nalo_print.
namespace nalo::einvoice {

// The smallest and largest QR version the proof uses: both codes side by side on 384 dots with their
// quiet zones keep at least 3 dots a module up to version 9.
constexpr int kMinQrVersion = 6;
constexpr int kMaxQrVersion = 9;
// Bytes a QR code of this version holds at error correction L in byte mode (versions 1 to 40 exist;
// this knows 1 to 10).
int qrByteCapacity(int version);

// The 19 characters of the Code 39 barcode: period, number, random code.
QString barcodeText(const IssuedInvoice &invoice);

// The left QR code's fixed 77 characters: number, ROC date, random code, untaxed and total amounts in
// hexadecimal, buyer's and seller's numbers ("00000000" for a consumer) and the check field.
QString qrHead(const IssuedInvoice &invoice, const QByteArray &key);

struct QrPair {
    QByteArray left;             // UTF-8
    QByteArray right;            // "**" and the rest
    int version = kMinQrVersion; // of both
    int itemsWritten = 0;        // items written whole in the two codes
};

// The two QR codes: the head, the free field, the item counts, the encoding flag (1: UTF-8) and the
// items as name:quantity:price, continued in the right code after "**". The version is the smallest
// from kMinQrVersion that holds every item; when even kMaxQrVersion does not, as many items as fit.
QrPair qrPair(const IssuedInvoice &invoice, const QByteArray &key);

// The proof's texts from the top.
struct ProofContent {
    QString sellerName;
    QString title;    // "電子發票證明聯", with "補印" on a copy
    QString period;   // "115年11-12月"
    QString number;   // "AB-12345678"
    QString dateTime; // "2026-11-05 13:03:00"
    QString format;   // "格式 25" for a business buyer, else empty
    QString random;   // "隨機碼 0122"
    QString total;    // "總計 25"
    QString seller;   // "賣方 12345678"
    QString buyer;    // "買方 87654321", or empty
    QString barcode;  // Code 39 content
    QrPair qr;
    // 交易明細, printed on a slip of its own: a heading, one line per item, the amounts.
    QStringList details;
};

// The proof of an invoice; copy marks a reprint.
ProofContent proofContent(const IssuedInvoice &invoice, const QByteArray &key, bool copy);

} // namespace nalo::einvoice
