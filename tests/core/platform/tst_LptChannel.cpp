/*
 * Checks that the printer channel passes bytes on unchanged and at once, and that each kind of
 * failure reaches the caller as a NaloError. Ordinary files stand in for the printer, so what was
 * sent can be read back. Device paths under /dev cover what a file cannot show: a printer that is
 * absent and one that refuses data.
 */
#include "ErrorNumber.h"
#include "platform/LptChannel.h"
#include "shared/NaloError.h"

#include <QtTest>

using namespace nalo;
using nalo::test::errorNumber;

namespace {

// The marker text keeps a missing file from passing for an empty one in a comparison.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class tst_LptChannel : public QObject {
    Q_OBJECT
private slots:
    // writeLine() ends its text with CR LF, and write() adds nothing. The first text is 10 bytes
    // and so 12 with its line end, the empty line is 2 and the control bytes are 3. That makes 17
    // while the channel is still open.
    void bytesReachTheDeviceAsTheyAre()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("lp0");
        {
            LptChannel lpt(path);
            lpt.writeLine("\xa6\x61\xa7\x7d: \xb3\x5c\xa5\x5f"); // Big5, trailing bytes 0x5C and 0x7D among them
            lpt.writeLine();
            lpt.write("\x1bp\x0c");
            // Nothing waits in a buffer: a printer sees each write when it is made.
            QCOMPARE(contents(path).size(), 12 + 2 + 3);
            lpt.writeLine("\\");
        }
        QCOMPARE(contents(path), QByteArray("\xa6\x61\xa7\x7d: \xb3\x5c\xa5\x5f\r\n"
                                            "\r\n"
                                            "\x1bp\x0c\\\r\n"));
    }

    // The new line is 6 bytes long. If the file were opened without being emptied, 494 of the old
    // x bytes would follow it.
    void anOldPrintoutIsReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("invoice.prn");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(500, 'x'));
        old.close();

        // The temporary channel is destroyed at the end of this statement, so it is closed before
        // the file is read.
        LptChannel(path).writeLine("1500");
        QCOMPARE(contents(path), QByteArray("1500\r\n"));
    }

    void aPathThatCannotBeOpenedIsRefused_data()
    {
        QTest::addColumn<QString>("relative");
        // The missing folders are not created on the way; the open has to fail.
        QTest::newRow("missing folder") << "no/such/folder/lp0";
        QTest::newRow("a folder") << ".";
    }

    void aPathThatCannotBeOpenedIsRefused()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        const QString path = dir.filePath(relative);
        try {
            LptChannel lpt(path);
            QFAIL("opened");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::PathFileAccess);
            QVERIFY2(e.detail().contains(path), qPrintable(e.detail()));
        }
    }

    void anUnpluggedPrinterIsNotAFile()
    {
        // /dev/shm is writable by every user, so a device path that is created instead of refused shows
        // up here whoever runs the test; /dev itself for root.
        const QString pid = QString::number(QCoreApplication::applicationPid());
        // The process number keeps runs side by side from meeting on one name, and the check below
        // confirms that the path is free at the start.
        for (const QString &path : {"/dev/shm/nalo-lp-" + pid, "/dev/nalo-lp-" + pid}) {
            QVERIFY(!QFileInfo::exists(path));
            QCOMPARE(errorNumber([&] { LptChannel lpt(path); }), err::PathFileAccess);
            // Said so that the cashier knows what to do.
            const QString cause = test::errorDetail([&] { LptChannel lpt(path); });
            QVERIFY2(cause.contains(path) && cause.contains("沒有接上"), qPrintable(cause));
            // The result is kept and the file removed before the check, because a failed QVERIFY2
            // leaves the function and would leave the file behind.
            const bool created = QFileInfo::exists(path);
            QFile::remove(path);
            QVERIFY2(!created, qPrintable(path + " was created"));
        }
        // A device that is there still opens.
        LptChannel("/dev/null").writeLine("1500");
    }

    void aRefusingDeviceFailsTheWrite()
    {
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("no /dev/full here");
        LptChannel lpt("/dev/full"); // opens, then refuses every byte
        // Four characters would fit in any buffer, so the error shows here only if the bytes are
        // passed on during the call. The later writes show that the channel goes on reporting
        // after a first failure.
        QCOMPARE(errorNumber([&] { lpt.writeLine("1500"); }), err::PathFileAccess);
        QCOMPARE(errorNumber([&] { lpt.write("x"); }), err::PathFileAccess);
        const QString cause = test::errorDetail([&] { lpt.write("x"); });
        QVERIFY2(cause.contains("磁碟已滿"), qPrintable(cause));
    }

    void aClosedChannelTakesNoMore()
    {
        QTemporaryDir dir;
        LptChannel lpt(dir.filePath("lp0"));
        lpt.writeLine("a");
        lpt.close();
        // Writing after close() has its own error number, distinct from that of a device failure,
        // and the file keeps only what was written before.
        QCOMPARE(errorNumber([&] { lpt.writeLine("b"); }), err::ClosedObject);
        QCOMPARE(contents(dir.filePath("lp0")), QByteArray("a\r\n"));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_LptChannel)
#include "tst_LptChannel.moc"
