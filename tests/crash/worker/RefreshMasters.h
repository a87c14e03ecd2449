#pragma once

#include "shared/Big5.h"

#include <QByteArray>
#include <QString>

// The two masters the refresh event loads in turn: master 0 has 3000 products "甲<i>", master 1 has
// 2000 products "乙<i>", so a mix of both, or a part of one, shows in the rows.
namespace nalo::crash {

inline int masterSize(int which)
{
    return which == 0 ? 3000 : 2000;
}

inline QString masterPart(int which, int i)
{
    return QStringLiteral("47%1%2").arg(which).arg(i, 10, 10, QLatin1Char('0'));
}

inline QString masterName(int which, int i)
{
    return (which == 0 ? QStringLiteral("甲") : QStringLiteral("乙")) + QString::number(i);
}

// pnmaster.txt of a master: a heading, then one line per product in the master layout.
inline QByteArray masterFile(int which)
{
    QByteArray bytes = big5::encode(QStringLiteral("產品編號             料號")) + "\r\n";
    for (int i = 1; i <= masterSize(which); ++i) {
        const QString line = QStringLiteral("P%1").arg(i).leftJustified(20) + u' '
                             + masterPart(which, i).leftJustified(15) + QString(5, u' ')
                             + QStringLiteral("TEST").leftJustified(8) + u' ' + masterName(which, i).leftJustified(15)
                             + QString::number(i).rightJustified(8) + QString(88, u' ');
        bytes += big5::encode(line) + "\r\n";
    }
    return bytes;
}

} // namespace nalo::crash
