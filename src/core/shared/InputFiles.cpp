#include "shared/InputFiles.h"

#include "shared/NaloError.h"

#include <QFileInfo>

#include <cstring>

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
    // Eight bytes at a time first (a load checks every line): taking 0x20 from each byte sets the top bit
    // of any byte below 0x20, and ~word drops the bytes from 0x80 up. A hit is placed byte by byte.
    bool any = false;
    qsizetype i = 0;
    for (; i + 8 <= line.size() && !any; i += 8) {
        quint64 word;
        std::memcpy(&word, line.data() + i, 8);
        any = ((word - 0x2020202020202020ULL) & ~word & 0x8080808080808080ULL) != 0;
    }
    for (; i < line.size() && !any; ++i)
        any = static_cast<unsigned char>(line[i]) < 0x20;
    if (!any)
        return std::nullopt;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x20)
            return QStringLiteral("第 %1 個位元組是控制字元 0x%2").arg(i + 1).arg(byte, 2, 16, QLatin1Char('0'));
    }
    return std::nullopt;
}

} // namespace nalo::input
