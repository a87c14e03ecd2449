#include "QtSerialLine.h"

#include "NaloError.h"

#include <QStringList>

namespace nalo {

SerialSettings parseSerialSettings(const QString &settings)
{
    const QStringList parts = settings.split(u',');
    bool baudOk = false, dataOk = false, stopOk = false;
    SerialSettings s;
    if (parts.size() == 4) {
        s.baud = parts[0].trimmed().toInt(&baudOk);
        const QByteArray parityText = parts[1].trimmed().toLower().toLatin1();
        s.parity = parityText.size() == 1 ? parityText[0] : 0;
        s.dataBits = parts[2].trimmed().toInt(&dataOk);
        s.stopBits = parts[3].trimmed().toInt(&stopOk);
    }
    const bool parityOk = s.parity != 0 && QByteArrayLiteral("noems").contains(s.parity);
    if (!baudOk || s.baud <= 0 || !dataOk || s.dataBits < 5 || s.dataBits > 8 || !stopOk || s.stopBits < 1
        || s.stopBits > 2 || !parityOk)
        throw NaloError(err::InvalidArgument, QStringLiteral("序列埠設定錯誤: %1").arg(settings));
    return s;
}

void QtSerialLine::open(const QString &port, const QString &settings, bool rtsCts)
{
    const SerialSettings s = parseSerialSettings(settings);
    m_port.setPortName(port);
    if (!m_port.open(QIODevice::ReadWrite))
        throw NaloError(err::PathFileAccess, QStringLiteral("無法開啟序列埠 %1: %2").arg(port, m_port.errorString()));
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (s.parity) {
    case 'o': parity = QSerialPort::OddParity; break;
    case 'e': parity = QSerialPort::EvenParity; break;
    case 'm': parity = QSerialPort::MarkParity; break;
    case 's': parity = QSerialPort::SpaceParity; break;
    default: break;
    }
    // A pseudo-terminal or converter may refuse some settings; the bytes still go through it.
    m_port.setBaudRate(s.baud);
    m_port.setParity(parity);
    m_port.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits));
    m_port.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_port.setFlowControl(rtsCts ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
}

bool QtSerialLine::isOpen() const
{
    return m_port.isOpen();
}

bool QtSerialLine::dsr() const
{
    if (!m_port.isOpen())
        return false;
    const QSerialPort::PinoutSignals pins = m_port.pinoutSignals();
    if (m_port.error() == QSerialPort::UnsupportedOperationError || m_port.error() == QSerialPort::UnknownError)
        return true;
    return pins.testFlag(QSerialPort::DataSetReadySignal);
}

void QtSerialLine::writeByte(char byte)
{
    if (!m_port.isOpen())
        throw NaloError(err::ClosedObject, QStringLiteral("序列埠未開啟"));
    if (m_port.write(&byte, 1) != 1 || !m_port.waitForBytesWritten(5000))
        throw NaloError(err::PathFileAccess, QStringLiteral("序列埠寫入失敗: %1").arg(m_port.errorString()));
}

void QtSerialLine::close()
{
    m_port.close();
}

} // namespace nalo
