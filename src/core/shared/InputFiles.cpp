#include "shared/InputFiles.h"

#include "shared/NaloError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nalo::input {

void requireRegularFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw NaloError(err::FileNotFound, QStringLiteral("找不到 %1").arg(info.absoluteFilePath()));
    if (!info.isFile())
        throw NaloError(
            err::PathFileAccess,
            QStringLiteral("%1 不是一般的檔案（是管線、裝置或資料夾），無法讀取").arg(info.absoluteFilePath()));
}

QByteArray readRegularFile(const QString &path, qint64 maxBytes, bool followLinks)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the check below refuses it before a read.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            throw NaloError(err::FileNotFound, QStringLiteral("找不到 %1").arg(shown));
        if (error == ELOOP)
            throw NaloError(err::PathFileAccess, QStringLiteral("%1 是捷徑（符號連結），不讀取").arg(shown));
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("無法讀取 %1：%2").arg(shown, QString::fromLocal8Bit(std::strerror(error))));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("%1 不是一般的檔案（是管線、裝置或資料夾），無法讀取").arg(shown));
    if (info.st_size > maxBytes)
        throw NaloError(
            err::PathFileAccess,
            QStringLiteral("%1 有 %2 位元組，超過上限 %3，不讀取").arg(shown).arg(qint64(info.st_size)).arg(maxBytes));
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size));
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw NaloError(err::PathFileAccess,
                            QStringLiteral("無法讀取 %1：%2").arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
        if (n == 0)
            break; // shorter now than a moment ago: what is there
        got += n;
    }
    bytes.resize(got);
    return bytes;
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
