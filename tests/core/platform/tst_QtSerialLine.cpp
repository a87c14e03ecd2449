#include "ErrorNumber.h"
#include "PseudoTerminal.h"
#include "platform/QtSerialLine.h"
#include "shared/NaloError.h"

#include <QtTest>

#include <termios.h>

using namespace nalo;
using nalo::test::errorNumber;

using nalo::test::PseudoTerminal;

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
        QTest::newRow("blanks, capitals, 2 stop bits")
            << " 19200 , N , 8 , 2 " << false << int(B19200) << int(CS8 | CSTOPB);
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
        // Never a file in the place of an unplugged device, even where the program may create one.
        QVERIFY(!QFileInfo::exists("/dev/nalo-no-such-port"));
    }

    // The demo store and print-to-file: a mapped path outside /dev stands in for the port.
    void aPathOutsideDevIsAFileThatEachJobReplaces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("com1.txt"); // not there yet
        QtSerialLine line;
        const QByteArray first = "SIZE 1.18,0.59\n\"\xb5\x4c\xbd\x75\"\n";
        line.open(path, "9600,N,8,1", true);
        QVERIFY(line.isOpen());
        for (char byte : first) {
            QVERIFY(line.dsr());
            line.writeByte(byte);
        }
        line.close();
        QVERIFY(!line.isOpen());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), first);
        file.close();

        // The next job replaces the file instead of adding to it.
        line.open(path, "9600,N,8,1", true);
        line.writeByte('S');
        line.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("S"));
        QCOMPARE(errorNumber([&] { line.writeByte('x'); }), err::ClosedObject);

        // A folder that is not there, or a wrong settings text, opens nothing.
        QCOMPARE(errorNumber([&] { line.open(dir.filePath("no/such/folder/com2.txt"), "9600,N,8,1", true); }),
                 err::PathFileAccess);
        QCOMPARE(errorNumber([&] { line.open(dir.filePath("com2.txt"), "9600,N,8", true); }), err::InvalidArgument);
        QVERIFY(!line.isOpen());
        QVERIFY(!QFileInfo::exists(dir.filePath("com2.txt")));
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
