#pragma once

#include "platform/SerialLine.h"

#include <QFile>
#include <QSerialPort>

namespace nalo {

// SerialLine on a real port through QSerialPort. A path outside /dev is a print-to-file stand-in for
// the port: each open replaces the file with what is written until close, and DSR is always ready. A
// path under /dev is a port that must exist: a missing device is never made into a file.
class QtSerialLine : public SerialLine {
public:
    void open(const QString &port, const QString &settings, bool rtsCts) override;
    bool isOpen() const override;
    bool dsr() const override;
    void writeByte(char byte) override;
    void close() override;

private:
    mutable QSerialPort m_port; // reading the pins is not const in Qt
    QFile m_file;               // the stand-in, when the path is not a device
};

} // namespace nalo
