#include "ErrorNumber.h"
#include "NaloError.h"
#include "QtSerialLine.h"

#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace nalo;
using nalo::test::errorNumber;

namespace {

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

} // namespace

class tst_QtSerialLine : public QObject {
    Q_OBJECT
private slots:
    void bytesPassOneAtATimeUnchanged()
    {
        PseudoTerminal pty;
        QVERIFY2(pty.isValid(), "no pseudo-terminal");
        QByteArray stream = "SIZE 1.18,0.59\nPRINT 1\r\n\"\xb7\xc6\xb9\xab\"\n"; // Big5 name between quotes
        for (int b = 0; b < 256; ++b)
            stream.append(char(b)); // flow-control characters and the eighth bit included

        QtSerialLine line;
        line.open(pty.slavePath(), "9600,N,8,1", true);
        QVERIFY(line.isOpen());
        for (char byte : std::as_const(stream)) {
            // A pseudo-terminal has no modem lines: it must read as ready every time, not only once.
            QVERIFY(line.dsr());
            line.writeByte(byte);
        }
        QCOMPARE(pty.read(stream.size()).toHex(' '), stream.toHex(' '));
        QCOMPARE(pty.read(1, 50), QByteArray()); // nothing added after the stream
        line.close();
    }

    void theLineTakesTheSettings_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("rtsCts");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("cflags"); // CSIZE, PARENB, PARODD, CSTOPB, CRTSCTS as they must be
        QTest::newRow("label printer") << "9600,N,8,1" << true << int(B9600) << int(CS8 | CRTSCTS);
        QTest::newRow("blanks, capitals, 2 stop bits") << " 19200 , N , 8 , 2 " << false << int(B19200)
                                                       << int(CS8 | CSTOPB);
        QTest::newRow("even, 7 bits") << "2400,e,7,1" << false << int(B2400) << int(CS7 | PARENB);
        QTest::newRow("odd") << "4800,O,8,1" << true << int(B4800) << int(CS8 | PARENB | PARODD | CRTSCTS);
    }

    void theLineTakesTheSettings()
    {
        QFETCH(QString, settings);
        QFETCH(bool, rtsCts);
        QFETCH(int, speed);
        QFETCH(int, cflags);
        PseudoTerminal pty;
        QVERIFY2(pty.isValid(), "no pseudo-terminal");
        // Some pseudo-terminals refuse parity or short characters. Where this one does, the line must
        // refuse too instead of sending with framing it was not asked for.
        const bool ptyTakesIt = pty.accepts(speed, cflags);
        QtSerialLine line;
        const int error = errorNumber([&] { line.open(pty.slavePath(), settings, rtsCts); });
        qDebug() << "pty takes" << ptyTakesIt << error;
        if (!ptyTakesIt) {
            QCOMPARE(error, err::PathFileAccess);
            QVERIFY(!line.isOpen());
            return;
        }
        QCOMPARE(error, 0);
        const termios t = pty.settings();
        QCOMPARE(int(cfgetospeed(&t)), speed);
        QCOMPARE(int(t.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS)), cflags);
        QCOMPARE(int(t.c_iflag & (IXON | IXOFF)), 0); // RTS/CTS or nothing, never XON/XOFF
    }

    void closeReleasesThePort()
    {
        PseudoTerminal pty;
        QVERIFY2(pty.isValid(), "no pseudo-terminal");
        QtSerialLine line;
        line.open(pty.slavePath(), "9600,N,8,1", true);
        line.writeByte('a');
        line.close();
        QVERIFY(!line.isOpen());
        QCOMPARE(errorNumber([&] { line.writeByte('x'); }), err::ClosedObject);
        QCOMPARE(errorNumber([&] { line.dsr(); }), err::ClosedObject);

        // The next run opens the same port again, from the same line or another.
        line.open(pty.slavePath(), "9600,N,8,1", true);
        line.writeByte('b');
        line.close();
        QtSerialLine other;
        other.open(pty.slavePath(), "9600,N,8,1", true);
        other.writeByte('c');
        QCOMPARE(pty.read(3), QByteArray("abc"));
    }

    void aMissingPortIsRefused()
    {
        QtSerialLine line;
        try {
            line.open("/dev/nalo-no-such-port", "9600,N,8,1", true);
            QFAIL("opened");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::PathFileAccess);
            QVERIFY2(e.detail().contains("/dev/nalo-no-such-port"), qPrintable(e.detail()));
        }
        QVERIFY(!line.isOpen());
    }

    void aWrongSettingsTextIsRefused_data()
    {
        QTest::addColumn<QString>("settings");
        for (const char *text : {"", "9600", "9600,N,8", "9600,N,8,1,1", "fast,N,8,1", "0,N,8,1", "-9600,N,8,1",
                                 "9600,X,8,1", "9600,NN,8,1", "9600,,8,1", "9600,N,9,1", "9600,N,4,1", "9600,N,8,0",
                                 "9600,N,8,3", "9600,N,8,1.5", "9600;N;8;1"})
            QTest::newRow(*text ? text : "empty") << QString::fromLatin1(text);
    }

    void aWrongSettingsTextIsRefused()
    {
        QFETCH(QString, settings);
        PseudoTerminal pty;
        QVERIFY2(pty.isValid(), "no pseudo-terminal");
        QtSerialLine line;
        QCOMPARE(errorNumber([&] { line.open(pty.slavePath(), settings, true); }), err::InvalidArgument);
        QVERIFY(!line.isOpen()); // refused before the port is touched
    }
};

QTEST_GUILESS_MAIN(tst_QtSerialLine)
#include "tst_QtSerialLine.moc"
