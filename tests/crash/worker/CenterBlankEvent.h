#pragma once

// The head office's period close, shared by its crash event and the test that kills it.

#include "data/Connection.h"
#include "data/Schema.h"
#include "einvoice/CenterBlank.h"

#include <QByteArray>
#include <QString>

#include <utility>

namespace nalo::crash {

inline const QString kCenterBan = QStringLiteral("12345675");

// Period n of the run: 11002, 11004, ...
inline QString allocatedPeriod(int n)
{
    return QStringLiteral("%1%2").arg(110 + n / 6).arg(2 + 2 * (n % 6), 2, 10, QChar(u'0'));
}

inline QByteArray allocationFile(int n)
{
    const QString period = allocatedPeriod(n);
    const QString written = QStringLiteral("%1/%2 ~ %1/%3")
                                .arg(period.left(3))
                                .arg(period.mid(3).toInt() - 1, 2, 10, QChar(u'0'))
                                .arg(period.mid(3));
    QString csv = QStringLiteral("營業人統編,發票類別代號,發票類別,發票期別,發票字軌名稱,發票起號,發票迄號\r\n");
    for (const auto &[track, offset] : {std::pair{QStringLiteral("AB"), 0}, std::pair{QStringLiteral("CD"), 100}})
        csv += QStringLiteral("%1,7,一般稅額計算,%2,%3,%4,%5\r\n")
                   .arg(kCenterBan, written, track)
                   .arg(n * 200 + offset, 8, 10, QChar(u'0'))
                   .arg(n * 200 + offset + 99, 8, 10, QChar(u'0'));
    return csv.toUtf8();
}

// Reports the newest imported period when no track of it is recorded (a run cut short is finished).
inline void finishBlankReport(Connection &merge)
{
    schema::ensureTables(merge, schema::bookletTables(), schema::bookletIndexes());
    const int files = merge.value(QStringLiteral("SELECT count(*) FROM 配號檔")).toInt();
    if (files == 0)
        return;
    const QString period = allocatedPeriod(files - 1);
    if (merge.value(QStringLiteral("SELECT count(*) FROM 空白申報 WHERE 期別 = ?"), {period}).toInt() == 0)
        einvoice::reportBlanks(merge, kCenterBan, period, {}, QStringLiteral("turnkey"), QString());
}

} // namespace nalo::crash
