#pragma once

#include <QFile>
#include <QTest>

// The hand-checked message files beside this header, in expected/.
inline QByteArray expected(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("expected/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing expected file %s", qPrintable(name));
    return file.readAll();
}
