#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <optional>

namespace nalo {

// Reads a file line by line as raw bytes: CR LF, a CR alone or a LF alone ends a line; a last line
// without its end counts too.
class LineReader {
public:
    // Throws NaloError(err::FileNotFound) when the file is not there, NaloError(err::PathFileAccess)
    // when it is not a regular file (a FIFO, a device, a folder) or cannot be read.
    explicit LineReader(const QString &path);

    // The next line without its end, or nullopt at the end of the file. The bytes are the reader's own
    // and hold until the next call: a load of a million lines makes no copy of each.
    std::optional<QByteArrayView> next();
    qint64 lineNumber() const { return m_lineNumber; }
    // Bytes of the file gone through, to the end of the last line handed out: the progress of a job
    // that reads the file once.
    qint64 bytesRead() const { return m_dropped + m_position; }

private:
    bool fill();
    // Where the first CR or LF at or after from stands in the buffer; its size when there is none.
    qsizetype lineEnd(qsizetype from) const;

    QFile m_file;
    QByteArray m_buffer;
    qint64 m_dropped = 0; // bytes of the file taken out of the front of m_buffer
    qsizetype m_position = 0;
    bool m_atEnd = false;
    bool m_skipLf = false; // the last line ended on a CR: a LF right after it belongs to that end
    qint64 m_lineNumber = 0;
};

} // namespace nalo
