/*
 * Plays a serial port in memory: an open flag gates the DSR answers and the written bytes, while
 * lists and counters keep what was asked of it.
 */
#include "RecordingSerialLine.h"

#include "shared/NaloError.h"

namespace nalo::test {

void RecordingSerialLine::open(const QString &port, const QString &settings, bool rtsCts)
{
    opens.append({port, settings, rtsCts});
    parseSerialSettings(settings);
    // A second open without a close in between fails like a missing port and leaves the line open.
    if (failOpen || m_open)
        throw NaloError(err::PathFileAccess, QStringLiteral("無法開啟序列埠 %1").arg(port));
    m_open = true;
}

bool RecordingSerialLine::dsr() const
{
    if (!m_open)
        throw NaloError(err::ClosedObject, QStringLiteral("序列埠未開啟"));
    ++dsrChecks;
    return dsrAnswers.isEmpty() ? dsrReady : dsrAnswers.dequeue();
}

void RecordingSerialLine::writeByte(char byte)
{
    if (!m_open)
        throw NaloError(err::ClosedObject, QStringLiteral("序列埠未開啟"));
    written.append(byte);
    if (onWrite)
        onWrite(byte);
}

void RecordingSerialLine::close()
{
    ++closes;
    m_open = false;
}

} // namespace nalo::test
