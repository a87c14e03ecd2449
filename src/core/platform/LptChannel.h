#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace nalo {

// The invoice printer channel: the device (or plain file) that LPT1 maps to, opened for writing at
// the start of a printout and closed at its end, also when the printout fails part way (the
// destructor closes it).
// Whether a path names a device (under /dev), which must exist to be opened.
bool isDevicePath(const QString &path);

class LptChannel {
public:
    // Opens the path as a new output (an old printout in a file is truncated); throws
    // NaloError(err::PathFileAccess) when it cannot.
    explicit LptChannel(const QString &path);
    ~LptChannel();
    LptChannel(const LptChannel &) = delete;
    LptChannel &operator=(const LptChannel &) = delete;

    // Write bytes as they are; throws NaloError(err::PathFileAccess) when the device refuses them,
    // NaloError(err::ClosedObject) after close().
    void write(const QByteArray &bytes);
    // Write a line of Big5 bytes followed by CR LF.
    void writeLine(const QByteArray &line = QByteArray());
    void close();

private:
    QFile m_file;
};

} // namespace nalo
