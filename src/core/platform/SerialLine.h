#pragma once

#include "platform/SerialSettings.h"

#include <QString>

namespace nalo {

// A serial line to a device such as the label printer: opened with a settings text ("9600,N,8,1") and
// RTS/CTS handshaking, its DSR state, one byte at a time, closed.
class SerialLine {
public:
    virtual ~SerialLine() = default;
    // Throws NaloError(err::InvalidArgument) on a wrong settings text, NaloError(err::PathFileAccess)
    // when the port cannot be opened or refuses the settings.
    virtual void open(const QString &port, const QString &settings, bool rtsCts) = 0;
    virtual bool isOpen() const = 0;
    // Data set ready. A device that cannot report it counts as ready; a line that fails while asked
    // throws NaloError(err::PathFileAccess), one that is not open NaloError(err::ClosedObject).
    virtual bool dsr() const = 0;
    // Throws NaloError(err::ClosedObject) when the line is not open, NaloError(err::PathFileAccess)
    // when the byte cannot be written.
    virtual void writeByte(char byte) = 0;
    virtual void close() = 0;
};

} // namespace nalo
