#pragma once

// The head office resends a message the upload client refused; shared by the crash event and its test.

#include "data/Connection.h"
#include "data/Schema.h"
#include "einvoice/TurnkeyAnswers.h"
#include "einvoice/TurnkeyHandOver.h"

#include <QString>

namespace nalo::crash {

// Resends every message refused or left half resent; true when there was one.
inline bool resendRefused(Connection &merge)
{
    einvoice::ensureHandOverTable(merge);
    schema::ensureTables(merge, schema::answerTables(), {});
    einvoice::readTurnkeyAnswers(merge, QStringLiteral("turnkey"), QString());
    QStringList numbers;
    merge.forEach(
        QStringLiteral("SELECT d.號碼 FROM 電子發票交付 d JOIN 電子發票結果 r ON r.檔名 = d.檔名 WHERE r.狀態 <> ?"),
        {einvoice::answer::Resent}, [&](const QSqlQuery &q) { numbers << q.value(0).toString(); });
    for (const QString &number : numbers)
        einvoice::resendMessage(merge, number, QStringLiteral("turnkey"), QString(), QString());
    return !numbers.isEmpty();
}

} // namespace nalo::crash
