#include "platform/LptChannel.h"

#include "platform/PrintQueue.h"
#include "shared/NaloError.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <utility>

namespace nalo {

bool isDevicePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(QLatin1String("/dev/"));
}

LptChannel::LptChannel(const QString &target, const QString &printer) : m_printer(printer)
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
    if (!m_file.open(mode)) {
        // The causes a cashier can act on are said in plain words; the cashier reads them in the box
        // that tells the invoice was not printed.
        if (isDevicePath(path) && !QFileInfo::exists(path))
            throw NaloError(err::PathFileAccess,
                            QStringLiteral("找不到%1 %2：印表機沒有接上、沒有開機或線鬆了，請接好印表機並打開電源")
                                .arg(m_printer, path));
        if (m_file.error() == QFileDevice::PermissionsError)
            throw NaloError(err::PathFileAccess,
                            QStringLiteral("這個帳號不能使用%1 %2（沒有權限），請找技術人員把帳號加入 lp 群組")
                                .arg(m_printer, path));
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("無法開啟%1 %2: %3").arg(m_printer, path, m_file.errorString()));
    }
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
        throw NaloError(err::ClosedObject, QStringLiteral("%1已關閉").arg(m_printer));
    errno = 0;
    if (m_file.write(bytes) != bytes.size()) {
        if (errno == ENOSPC)
            throw NaloError(
                err::PathFileAccess,
                QStringLiteral("磁碟已滿，寫不進%1 %2，請找技術人員清出磁碟空間").arg(m_printer, m_file.fileName()));
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("%1拒絕輸出 %2: %3").arg(m_printer, m_file.fileName(), m_file.errorString()));
    }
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
