#include "LptChannel.h"

#include "NaloError.h"
#include "PrintQueue.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace nalo {

bool isDevicePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(QLatin1String("/dev/"));
}

LptChannel::LptChannel(const QString &target)
{
    if (isPrintQueue(target)) {
        m_queue = std::make_unique<PrintQueue>(printQueueName(target));
        return;
    }
    const QString &path = target;
    m_file.setFileName(path);
    // Unbuffered, so a refusing device fails on the write that it refuses, not later on close.
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered;
    // An unplugged printer is a missing device node: never create a plain file in its place, which would
    // report an invoice as printed. A path elsewhere is a print-to-file and may be made.
    if (isDevicePath(path))
        mode |= QIODevice::ExistingOnly;
    if (!m_file.open(mode))
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("無法開啟發票印表機 %1: %2").arg(path, m_file.errorString()));
}

LptChannel::~LptChannel()
{
    m_file.close();
}

void LptChannel::write(const QByteArray &bytes)
{
    if (m_queue) {
        m_job += bytes;
        return;
    }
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
    if (m_queue) {
        // Whatever happens to the job, the channel is closed afterwards.
        const std::unique_ptr<PrintQueue> queue = std::move(m_queue);
        queue->print(std::exchange(m_job, QByteArray()));
        return;
    }
    m_file.close();
}

} // namespace nalo
