#include "LineReader.h"

#include "InputFiles.h"
#include "NaloError.h"

#include <QFileInfo>

namespace nalo {

namespace {

constexpr qsizetype kChunk = 1 << 20;

} // namespace

LineReader::LineReader(const QString &path) : m_file(path)
{
    input::requireRegularFile(path);
    if (!m_file.open(QIODevice::ReadOnly))
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("無法讀取 %1：%2").arg(QFileInfo(path).absoluteFilePath(), m_file.errorString()));
}

bool LineReader::fill()
{
    if (m_atEnd)
        return false;
    m_buffer.remove(0, m_position);
    m_position = 0;
    const QByteArray chunk = m_file.read(kChunk);
    if (chunk.isEmpty()) {
        if (m_file.error() != QFileDevice::NoError)
            throw NaloError(err::PathFileAccess,
                            QStringLiteral("讀取 %1 失敗：%2").arg(m_file.fileName(), m_file.errorString()));
        m_atEnd = true;
        return false;
    }
    m_buffer.append(chunk);
    return true;
}

std::optional<QByteArray> LineReader::next()
{
    qsizetype scanned = m_position;
    for (;;) {
        if (m_skipLf && m_position < m_buffer.size()) {
            m_skipLf = false;
            if (m_buffer[m_position] == '\n')
                scanned = ++m_position;
        }
        const char *data = m_buffer.constData();
        for (qsizetype i = scanned; i < m_buffer.size(); ++i) {
            if (data[i] != '\r' && data[i] != '\n')
                continue;
            QByteArray line(data + m_position, i - m_position);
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
            QByteArray line = m_buffer.mid(m_position);
            m_position = m_buffer.size();
            ++m_lineNumber;
            return line;
        }
    }
}

qint64 LineReader::countLines(const QString &path)
{
    LineReader reader(path);
    while (reader.next()) {
    }
    return reader.lineNumber();
}

} // namespace nalo
