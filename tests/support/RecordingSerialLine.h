#pragma once

#include "platform/SerialLine.h"

#include <QByteArray>
#include <QList>
#include <QQueue>

#include <functional>

namespace nalo::test {

// The serial line double: records what a window does with the line and answers DSR from a script.
// It reads the settings text as the real line does, so a wrong text fails here too.
class RecordingSerialLine : public SerialLine {
public:
    struct OpenCall {
        QString port;
        QString settings;
        bool rtsCts = false;
    };

    void open(const QString &port, const QString &settings, bool rtsCts) override;
    bool isOpen() const override { return m_open; }
    bool dsr() const override;
    void writeByte(char byte) override;
    void close() override;

    // What happened, in order of the calls.
    QList<OpenCall> opens; // failed attempts included
    QByteArray written;
    int closes = 0;
    mutable int dsrChecks = 0;

    // The script: DSR answers are taken from the queue first, then dsrReady holds.
    mutable QQueue<bool> dsrAnswers;
    bool dsrReady = true;
    bool failOpen = false; // open throws NaloError(err::PathFileAccess), as with a missing port
    // Runs after each byte is recorded (written already holds it): a test can press a button at an
    // exact point of the stream.
    std::function<void(char)> onWrite;

private:
    bool m_open = false;
};

} // namespace nalo::test
