#pragma once

#include <QString>

namespace nalo {

// The settings text of a serial line, "9600,N,8,1": baud, parity letter, data bits, stop bits.
struct SerialSettings {
    qint32 baud = 9600;
    char parity = 'n'; // n, o, e, m or s
    int dataBits = 8;
    int stopBits = 1;
};

// Read a settings text (case and blanks around the parts do not matter); throws
// NaloError(err::InvalidArgument) on a text that is not one.
SerialSettings parseSerialSettings(const QString &settings);

} // namespace nalo
