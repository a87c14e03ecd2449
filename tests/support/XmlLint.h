#pragma once

#include <QProcess>
#include <QString>

namespace nalo::test {

// What `xmllint --noout` says of the file: empty when it reads it as well-formed XML.
inline QString xmllintProblem(const QString &path)
{
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    if (!lint.waitForFinished(30000) || lint.exitStatus() != QProcess::NormalExit)
        return path + QStringLiteral(": xmllint did not finish: ") + lint.errorString();
    if (lint.exitCode() != 0)
        return path + QStringLiteral(": xmllint exit %1: ").arg(lint.exitCode())
               + QString::fromLocal8Bit(lint.readAllStandardError());
    return QString();
}

} // namespace nalo::test
