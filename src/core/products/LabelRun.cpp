/*
 * Sends the command lines of a run as Big5 bytes, one label after another, with a chance to cancel
 * around every character. The cancel state lives in the SendPace and not here, so both functions
 * ask it again instead of passing a flag along.
 */
#include "products/LabelRun.h"

#include "shared/Big5.h"

namespace nalo::products {

bool sendLabelCommands(SerialLine &line, SendPace &pace, const QString &command)
{
    const QByteArray bytes = big5::encode(command);
    for (qsizetype at = 0; at < bytes.size();) {
        // A Big5 lead byte and its trail byte are one character; everything else is one byte.
        const qsizetype width = static_cast<unsigned char>(bytes[at]) >= 0x81 && at + 1 < bytes.size() ? 2 : 1;
        pace.pump();
        while (!line.dsr()) {
            pace.waitForPrinter();
            if (pace.cancelled())
                break;
        }
        // A cancel ends the wait but not this character: both bytes of a pair go out, so the
        // printer is not left with half of one.
        for (qsizetype i = at; i < at + width; ++i)
            line.writeByte(bytes[i]);
        at += width;
        if (pace.cancelled())
            return false;
    }
    return true;
}

RunResult sendLabels(SerialLine &line, SendPace &pace, const LabelCommands &cmds, int count,
                     const std::function<void(int)> &labelSent)
{
    RunResult result;
    // A count of 0 or less skips the loop, and only the size line below is sent.
    for (int label = 1; label <= count && !result.cancelled; ++label) {
        for (const QString &command : cmds) {
            sendLabelCommands(line, pace, command);
            pace.pump();
            if (pace.cancelled()) {
                result.cancelled = true;
                break;
            }
        }
        if (result.cancelled)
            break;
        result.sent = label;
        if (labelSent)
            labelSent(label);
    }
    sendLabelCommands(line, pace, cmds[0]);
    return result;
}

} // namespace nalo::products
