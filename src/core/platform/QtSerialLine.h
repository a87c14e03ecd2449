#pragma once

#include "SerialLine.h"

#include <QSerialPort>

namespace nalo {

// SerialLine on a real port through QSerialPort.
class QtSerialLine : public SerialLine {
public:
    void open(const QString &port, const QString &settings, bool rtsCts) override;
    bool isOpen() const override;
    bool dsr() const override;
    void writeByte(char byte) override;
    void close() override;

private:
    mutable QSerialPort m_port; // reading the pins is not const in Qt
};

} // namespace nalo
