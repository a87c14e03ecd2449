#include "LptChannel.h"

#include "NaloError.h"

namespace nalo {

LptChannel::LptChannel(const QString &path) : m_file(path)
{
    // Unbuffered, so a refusing device fails on the write that it refuses, not later on close.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("無法開啟發票印表機 %1: %2").arg(path, m_file.errorString()));
}

LptChannel::~LptChannel()
{
    m_file.close();
}

void LptChannel::write(const QByteArray &bytes)
{
    if (!m_file.isOpen())
        throw NaloError(err::ClosedObject, QStringLiteral("發票印表機已關閉"));
    if (m_file.write(bytes) != bytes.size())
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("發票印表機拒絕輸出 %1: %2").arg(m_file.fileName(), m_file.errorString()));
}

void LptChannel::writeLine(const QByteArray &line)
{
    write(line + QByteArrayLiteral("\r\n"));
}

void LptChannel::close()
{
    m_file.close();
}

} // namespace nalo
