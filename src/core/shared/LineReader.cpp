#include "shared/LineReader.h"

#include "shared/InputFiles.h"
#include "shared/NaloError.h"

#include <QFileInfo>

#include <cstring>

namespace nalo {

namespace {

constexpr qsizetype kChunk = 1 << 20;

} // namespace

LineReader::LineReader(const QString &path) : m_file(path)
{
    input::requireRegularFile(path);
    // Unbuffered: the chunks are large, a buffer of QFile's own would only copy them once more.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw NaloError(
            err::PathFileAccess,
            QStringLiteral("無法讀取 %1：%2").arg(QFileInfo(path).absoluteFilePath(), m_file.errorString()));
}

bool LineReader::fill()
{
    if (m_atEnd)
        return false;
    m_buffer.remove(0, m_position);
    m_dropped += m_position;
    m_position = 0;
    // Read straight into the buffer: no chunk of its own to copy from.
    const qsizetype kept = m_buffer.size();
    m_buffer.resize(kept + kChunk);
    const qint64 got = m_file.read(m_buffer.data() + kept, kChunk);
    m_buffer.resize(kept + std::max<qint64>(got, 0));
    if (got <= 0) {
        if (got < 0 || m_file.error() != QFileDevice::NoError)
            throw NaloError(err::PathFileAccess,
                            QStringLiteral("讀取 %1 失敗：%2").arg(m_file.fileName(), m_file.errorString()));
        m_atEnd = true;
        return false;
    }
    return true;
}

qsizetype LineReader::lineEnd(qsizetype from) const
{
    // memchr goes through many bytes a step; a window of a few lines keeps a file that has only one
    // kind of line end from being searched to the end of the buffer for the other at every line.
    constexpr qsizetype kWindow = 512;
    const char *data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    for (qsizetype start = from; start < size; start += kWindow) {
        const qsizetype length = std::min(kWindow, size - start);
        const auto *lf = static_cast<const char *>(std::memchr(data + start, '\n', length));
        const auto *cr = static_cast<const char *>(std::memchr(data + start, '\r', lf ? lf - (data + start) : length));
        if (cr)
            return cr - data;
        if (lf)
            return lf - data;
    }
    return size;
}

std::optional<QByteArrayView> LineReader::next()
{
    qsizetype scanned = m_position;
    for (;;) {
        if (m_skipLf && m_position < m_buffer.size()) {
            m_skipLf = false;
            if (m_buffer[m_position] == '\n')
                scanned = ++m_position;
        }
        const char *data = m_buffer.constData();
        if (const qsizetype i = lineEnd(scanned); i < m_buffer.size()) {
            const QByteArrayView line(data + m_position, i - m_position);
            if (data[i] == '\r')
                m_skipLf = true;
            m_position = i + 1;
            ++m_lineNumber;
            return line;
        }
        scanned = m_buffer.size() - m_position; // offset into the buffer once fill() has moved it
        if (!fill()) {
            if (m_position >= m_buffer.size())
                return std::nullopt;
            const QByteArrayView line = QByteArrayView(m_buffer).sliced(m_position);
            m_position = m_buffer.size();
            ++m_lineNumber;
            return line;
        }
    }
}

} // namespace nalo
