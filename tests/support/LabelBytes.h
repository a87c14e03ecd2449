#pragma once

#include <QByteArray>

// The bytes a label printer receives for one label, written out as the printer's commands are, for
// tests to compare runs against.
namespace nalo::test {

inline const QByteArray kLabelHead = "SIZE 1.18,0.59\nCLS\nSPEED 2.0\nDIRECTION 1\nSET STRIP OFF\nGAP 0.12,0.00\n";
// The size line a run ends with.
inline const QByteArray kLabelClosing = "SIZE 1.18,0.59\n";
inline const QByteArray kCode128 = "\"128\",28,0,0,2,4";
inline const QByteArray kCode39 = "\"39\",28,0,0,1,2";

// One label: the barcode of code in a symbology, code under it, the two name lines (Big5 bytes), one copy.
inline QByteArray labelBytes(const QByteArray &code, const QByteArray &first, const QByteArray &second,
                             const QByteArray &symbology = kCode128)
{
    return kLabelHead + "BARCODE 30,5," + symbology + ",\"" + code + "\"\n" + "TEXT 30,33,\"2\",0,1,1,\"" + code
           + "\"\n" + "TEXT 10,52,\"TST24.BF2\",0,1,1,\"" + first + "\"\n" + "TEXT 10,75,\"TST24.BF2\",0,1,1,\""
           + second + "\"\n" + "PRINT 1\r\n";
}

} // namespace nalo::test
