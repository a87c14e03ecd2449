#pragma once

#include <QByteArray>
#include <QFile>
#include <QtTest>

namespace nalo::test {

// One line of a store file written by hand, CR LF included, for what the export never writes itself
// (a broken price, a date that is not one, other stalls): part number, product name (Big5 bytes),
// price, quantity and invoice as their texts, then the sale date, 沖銷欄, stall, invoice kind and
// order number.
inline QByteArray storeLine(const QByteArray &part, const QByteArray &name, const QByteArray &price,
                            const QByteArray &quantity, const QByteArray &invoice,
                            const QByteArray &date = "2024/03/05", const QByteArray &written = "N",
                            const QByteArray &stall = "2", const QByteArray &kind = "E", const QByteArray &order = "")
{
    return part.leftJustified(13, ' ') + name.leftJustified(20, ' ') + price.leftJustified(8, ' ')
           + quantity.leftJustified(4, ' ') + order.leftJustified(8, ' ') + invoice.leftJustified(10, ' ') + kind + "MN"
           + QByteArray(16, ' ') + QByteArray(8, ' ') + date + "N" + written + "0       " + "N" + stall + "\r\n";
}

// Write bytes as the whole file at path (a store file, a nalosale.ini); fails the test when it cannot.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// 滑鼠 in Big5.
inline const QByteArray kMouseBig5 = QByteArray::fromHex("b7c6b9ab");

} // namespace nalo::test
