#pragma once

#include <QByteArray>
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

    // The next line without its end, or nullopt at the end of the file.
    std::optional<QByteArray> next();
    qint64 lineNumber() const { return m_lineNumber; }

    // Lines of the file at path, counted the same way.
    static qint64 countLines(const QString &path);

private:
    bool fill();

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    bool m_atEnd = false;
    bool m_skipLf = false; // the last line ended on a CR: a LF right after it belongs to that end
    qint64 m_lineNumber = 0;
};

} // namespace nalo
