#include "InputFiles.h"

#include "NaloError.h"

#include <QFileInfo>

namespace nalo::input {

void requireRegularFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw NaloError(err::FileNotFound, QStringLiteral("找不到 %1").arg(info.absoluteFilePath()));
    if (!info.isFile())
        throw NaloError(err::PathFileAccess, QStringLiteral("%1 不是一般的檔案（是管線、裝置或資料夾），無法讀取")
                                                 .arg(info.absoluteFilePath()));
}

std::optional<QString> controlCharacterProblem(QByteArrayView line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x20)
            return QStringLiteral("第 %1 個位元組是控制字元 0x%2").arg(i + 1).arg(byte, 2, 16, QLatin1Char('0'));
    }
    return std::nullopt;
}

} // namespace nalo::input
