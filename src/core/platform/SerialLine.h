#pragma once

#include <QByteArray>
#include <QString>

namespace nalo {

// A serial line to a device such as the label printer: opened with a settings text ("9600,n,8,1") and
// RTS/CTS handshaking, its DSR state, one byte at a time, closed.
class SerialLine {
public:
    virtual ~SerialLine() = default;
    // Throws NaloError(err::PathFileAccess) when the port cannot be opened or the settings are wrong.
    virtual void open(const QString &port, const QString &settings, bool rtsCts) = 0;
    virtual bool isOpen() const = 0;
    // Data set ready; a device that cannot report it counts as ready.
    virtual bool dsr() const = 0;
    virtual void writeByte(char byte) = 0;
    virtual void close() = 0;
};

struct SerialSettings {
    qint32 baud = 9600;
    char parity = 'n';
    int dataBits = 8;
    int stopBits = 1;
};

// "9600,n,8,1" and the like; throws NaloError(err::InvalidArgument) on a wrong text.
SerialSettings parseSerialSettings(const QString &settings);

} // namespace nalo
