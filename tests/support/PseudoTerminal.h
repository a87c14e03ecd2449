#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace nalo::test {

// A real pseudo-terminal pair: the line under test opens the slave, the test reads the master.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        const char *name = ptsname(m_master);
        if (!name)
            return;
        m_slavePath = QString::fromLocal8Bit(name);
        // Held open for the whole test so the master never sees a hang-up between opens of the line.
        m_slave = ::open(name, O_RDWR | O_NOCTTY);
        termios raw{};
        if (m_slave < 0 || tcgetattr(m_slave, &raw) != 0)
            return;
        cfmakeraw(&raw); // no CR/LF translation, no flow-control characters, all eight bits
        m_valid = tcsetattr(m_slave, TCSANOW, &raw) == 0;
    }

    ~PseudoTerminal()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }

    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_valid; }
    QString slavePath() const { return m_slavePath; }

    termios settings() const
    {
        termios t{};
        tcgetattr(m_slave, &t);
        return t;
    }

    // Whether the pseudo-terminal itself takes these settings; leaves it raw, 8 bits, 1200 baud,
    // without handshaking, so that what the line sets afterwards is its own doing.
    bool accepts(int speed, int cflags) const
    {
        termios t{};
        tcgetattr(m_slave, &t);
        cfmakeraw(&t);
        cfsetspeed(&t, speed_t(speed));
        t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS)) | tcflag_t(cflags);
        termios back{};
        const bool taken = tcsetattr(m_slave, TCSANOW, &t) == 0 && tcgetattr(m_slave, &back) == 0
                           && (back.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS)) == tcflag_t(cflags);
        cfmakeraw(&t);
        cfsetspeed(&t, B1200);
        t.c_cflag &= ~(CSTOPB | CRTSCTS);
        tcsetattr(m_slave, TCSANOW, &t);
        return taken;
    }

    // What arrives at the master until count bytes are there or the time is up.
    QByteArray read(int count, int timeoutMs = 5000) const
    {
        QByteArray got;
        QDeadlineTimer deadline(timeoutMs);
        while (got.size() < count) {
            pollfd fd{m_master, POLLIN, 0};
            const int ready = ::poll(&fd, 1, int(deadline.remainingTime()));
            if (ready <= 0 || !(fd.revents & POLLIN))
                break;
            char buffer[512];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, n);
        }
        return got;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    bool m_valid = false;
};

} // namespace nalo::test
