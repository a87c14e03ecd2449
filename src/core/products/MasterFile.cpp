#include "MasterFile.h"

#include "InputFiles.h"
#include "NaloError.h"
#include "Numbers.h"

#include <QFileInfo>

namespace nalo::products {

namespace {

constexpr qsizetype kChunk = 1 << 20;

// Characters first to first + width - 1 of the line, counted from 1.
QString from(const QString &line, int first, int width)
{
    return line.mid(first - 1, width);
}

// The field that starts k characters before the last one (position L - k).
QString fromEnd(const QString &line, int k, int width)
{
    return line.mid(line.size() - 1 - k, width);
}

} // namespace

bool isProductLine(const QString &line)
{
    const QString partNumber = from(line, 22, 15).trimmed();
    return (partNumber.size() == 5 || partNumber.size() == 13) && numericValue(partNumber) > 0;
}

MasterRow cutMasterLine(const QString &line)
{
    if (line.size() < kMinimumLineLength)
        throw NaloError(err::InvalidArgument, QStringLiteral("這一行只有 %1 個字，料號主檔的一行至少要 %2 個字")
                                                  .arg(line.size())
                                                  .arg(kMinimumLineLength));
    MasterRow row;
    row.產品編號 = from(line, 1, 20);
    row.料號 = from(line, 22, 15);
    row.商品類別 = from(line, 42, 8);
    row.商品名稱 = from(line, 51, 15);
    row.商品成本 = numericValue(fromEnd(line, 95, 8));
    row.建議售價 = numericValue(fromEnd(line, 77, 9));
    row.安全量 = numericValue(fromEnd(line, 58, 6));
    row.Top500 = fromEnd(line, 51, 1);
    row.主供應商編號 = fromEnd(line, 36, 6);
    row.庫存量 = numericValue(fromEnd(line, 20, 6));
    return row;
}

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

} // namespace nalo::products
