#include "platform/QtSerialLine.h"

#include "platform/LptChannel.h"
#include "shared/NaloError.h"

namespace nalo {

namespace {

QSerialPort::Parity toParity(char letter)
{
    switch (letter) {
    case 'o': return QSerialPort::OddParity;
    case 'e': return QSerialPort::EvenParity;
    case 'm': return QSerialPort::MarkParity;
    case 's': return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

} // namespace

void QtSerialLine::open(const QString &port, const QString &settings, bool rtsCts)
{
    const SerialSettings s = parseSerialSettings(settings);
    if (isOpen())
        throw NaloError(err::PathFileAccess, QStringLiteral("序列埠 %1 已經開啟").arg(port));
    if (!isDevicePath(port)) {
        m_file.setFileName(port);
        // Unbuffered, so a full disk fails on the byte it refuses, as a port would.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw NaloError(err::PathFileAccess,
                            QStringLiteral("無法開啟序列埠的輸出檔 %1: %2").arg(port, m_file.errorString()));
        return;
    }
    m_port.setPortName(port);
    if (!m_port.open(QIODevice::ReadWrite))
        throw NaloError(err::PathFileAccess, QStringLiteral("無法開啟序列埠 %1: %2").arg(port, m_port.errorString()));
    const bool applied = m_port.setBaudRate(s.baud) && m_port.setParity(toParity(s.parity))
                         && m_port.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits))
                         && m_port.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop)
                         && m_port.setFlowControl(rtsCts ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
    if (!applied) {
        // Bytes at the wrong speed or framing would print garbage; refuse the line instead.
        const QString why = m_port.errorString();
        m_port.close();
        m_port.clearError();
        throw NaloError(err::PathFileAccess, QStringLiteral("序列埠 %1 不接受設定 %2: %3").arg(port, settings, why));
    }
}

bool QtSerialLine::isOpen() const
{
    return m_port.isOpen() || m_file.isOpen();
}

bool QtSerialLine::dsr() const
{
    if (m_file.isOpen())
        return true;
    if (!m_port.isOpen())
        throw NaloError(err::ClosedObject, QStringLiteral("序列埠未開啟"));
    m_port.clearError();
    const QSerialPort::PinoutSignals pins = m_port.pinoutSignals();
    switch (m_port.error()) {
    case QSerialPort::NoError: return pins.testFlag(QSerialPort::DataSetReadySignal);
    case QSerialPort::UnsupportedOperationError: // no modem lines, as on a pseudo-terminal (ENOTTY)
    case QSerialPort::UnknownError:              // a driver without the request reports other numbers
        // The error stays on the port otherwise, and the next failure would be reported as this one.
        m_port.clearError();
        return true;
    default: {
        const QString why = m_port.errorString();
        m_port.clearError();
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("無法讀取序列埠 %1 的 DSR: %2").arg(m_port.portName(), why));
    }
    }
}

void QtSerialLine::writeByte(char byte)
{
    if (m_file.isOpen()) {
        if (m_file.write(&byte, 1) != 1)
            throw NaloError(
                err::PathFileAccess,
                QStringLiteral("序列埠的輸出檔 %1 寫入失敗: %2").arg(m_file.fileName(), m_file.errorString()));
        return;
    }
    if (!m_port.isOpen())
        throw NaloError(err::ClosedObject, QStringLiteral("序列埠未開啟"));
    m_port.clearError();
    // Waiting for each byte to leave keeps a stalled device from piling bytes up in our buffer.
    if (m_port.write(&byte, 1) != 1 || !m_port.waitForBytesWritten(5000))
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("序列埠 %1 寫入失敗: %2").arg(m_port.portName(), m_port.errorString()));
}

void QtSerialLine::close()
{
    m_file.close();
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
}

} // namespace nalo
