/*
 * Checks how the printer, serial port and folder settings of nalosale.ini become the paths the
 * program uses. Each test starts in a temporary working folder with a home of its own, writes the
 * file it needs, loads it and compares the answers. The cases keep three states apart: a key that
 * is missing, a key that is empty and a key with a value. They also cover relative paths, files
 * that cannot be read and port numbers out of range.
 */
#include "platform/DeviceMap.h"
#include "shared/NaloError.h"

#include <QtTest>

using namespace nalo;

namespace {

// A failed QVERIFY2 here returns from this helper only; the calling test is marked as failed but
// goes on. The file is closed when the helper returns, so a following load() sees all the bytes,
// and an earlier file of the same name is replaced.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

} // namespace

class tst_DeviceMap : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test and every data row, so relative names in the tests mean
    // files in m_dir.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // A home of our own, so the folder defaults are known and no real user-dirs file interferes.
        m_home = m_dir.filePath("home");
        QVERIFY(QDir().mkpath(m_home));
        qputenv("HOME", m_home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home + "/.config"));
    }

    // Runs after a failed test too. Without the removal, one test's nalosale.ini would still be
    // there for defaultsServeWithoutTheFile(), which needs the folder to have none.
    void cleanup()
    {
        QDir::setCurrent(m_previous);
        QFile::remove(m_dir.filePath(DeviceMap::kFile));
    }

    void defaultsServeWithoutTheFile()
    {
        // load() without an argument looks in the working folder. A file that is not there is no
        // error, unlike one that is there but cannot be read.
        const DeviceMap map = DeviceMap::load();
        QCOMPARE(map.lpt1(), "/dev/usb/lp0");
        QCOMPARE(map.com(1), "/dev/ttyS0");
        QCOMPARE(map.com(2), "/dev/ttyS1");
        QCOMPARE(map.exportFolder(), m_home + "/Desktop");
        QCOMPARE(map.conversionFolder(), m_home + "/vbsamp");
    }

    void theWorkingFoldersFileIsRead()
    {
        // The folder names are UTF-8 bytes in the file and must come back as the same characters.
        writeFile(DeviceMap::kFile, "[devices]\n"
                                    "LPT1=/tmp/invoice.prn\n"
                                    "COM1=/dev/ttyUSB0\n"
                                    "COM2=/dev/ttyUSB1\n"
                                    "[folders]\n"
                                    "export=/srv/匯出\n"
                                    "conversion=/srv/轉檔\n");
        const DeviceMap map = DeviceMap::load();
        QCOMPARE(map.lpt1(), "/tmp/invoice.prn");
        QCOMPARE(map.com(1), "/dev/ttyUSB0");
        QCOMPARE(map.com(2), "/dev/ttyUSB1");
        QCOMPARE(map.exportFolder(), QString::fromUtf8("/srv/匯出"));
        QCOMPARE(map.conversionFolder(), QString::fromUtf8("/srv/轉檔"));
    }

    void keysMissingFromTheFileKeepTheirDefaults()
    {
        // One key in one section: LPT1 and COM1 are missing beside it, and the [folders] section
        // is missing altogether.
        writeFile(DeviceMap::kFile, "[devices]\nCOM2=/dev/ttyUSB1\n");
        const DeviceMap map = DeviceMap::load();
        QCOMPARE(map.com(2), "/dev/ttyUSB1");
        QCOMPARE(map.lpt1(), "/dev/usb/lp0");
        QCOMPARE(map.com(1), "/dev/ttyS0");
        QCOMPARE(map.conversionFolder(), m_home + "/vbsamp");
    }

    // "COM2=" used to fall back to /dev/ttyS1, so a shop with one label printer could not switch it off.
    void anEmptySerialPortMappingMeansNoPort()
    {
        writeFile(DeviceMap::kFile, "[devices]\nCOM2=\nLPT1=\n");
        const DeviceMap map = DeviceMap::load();
        // hasCom() and hasLpt1() answer without throwing, so a caller can ask first; com() and
        // lpt1() throw for a device that is switched off.
        QVERIFY(map.hasCom(1) && !map.hasCom(2));
        QCOMPARE(map.com(1), "/dev/ttyS0");
        // A stall with a receipt printer only: no paper invoice printer either.
        QVERIFY(!map.hasLpt1());
        QVERIFY_THROWS_EXCEPTION(NaloError, map.lpt1());
        // Now LPT1 is left out instead of empty, and its default returns. The two files differ in
        // that one line.
        writeFile(DeviceMap::kFile, "[devices]\nCOM2=\n");
        QCOMPARE(DeviceMap::load().lpt1(), "/dev/usb/lp0");
        try {
            map.com(2);
            QFAIL("a port that is not there");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::PathFileAccess);
            QCOMPARE(e.detail(), QString("這台電腦沒有設定 COM2（nalosale.ini 的 COM2= 是空的）"));
        }
    }

    void relativePathsAreTakenFromTheFilesFolder()
    {
        // The file sits elsewhere than the working folder: its own folder decides.
        QVERIFY(QDir().mkpath("site/conf"));
        const QString conf = m_dir.filePath("site/conf");
        writeFile(conf + "/nalosale.ini", "[devices]\n"
                                          "LPT1=out/invoice.prn\n"
                                          "COM1=./tty,a\n"
                                          "[folders]\n"
                                          "export=../匯出\n");
        // The working folder is moved away from the file's folder. If both were the same, a path
        // resolved against the wrong one would still pass.
        QVERIFY(QDir::setCurrent(m_home));
        const DeviceMap map = DeviceMap::load(conf + "/nalosale.ini");
        QCOMPARE(map.lpt1(), conf + "/out/invoice.prn");
        QCOMPARE(map.com(1), conf + "/tty,a"); // an unquoted comma is part of the path
        // The ".." is resolved, not just appended: site/conf and ../匯出 give site/匯出.
        QCOMPARE(map.exportFolder(), m_dir.filePath("site/匯出"));
    }

    void aPrintQueueIsANameNotAPath()
    {
        writeFile(DeviceMap::kFile, "[devices]\nLPT1=cups:inv-1\nCOM1=cups:inv\n");
        const DeviceMap map = DeviceMap::load();
        QCOMPARE(map.lpt1(), "cups:inv-1");
        QCOMPARE(map.com(1), m_dir.filePath("cups:inv")); // only the invoice printer may be a queue
    }

    void writtenFileReadsBack()
    {
        // The arguments are LPT1, COM1, COM2, export folder and conversion folder. The relative
        // ones, printout.txt and conv, come back joined to the file's folder; the absolute ones
        // come back unchanged.
        DeviceMap::write(DeviceMap::kFile, "printout.txt", "/dev/pts/7", "/dev/pts/8", "/srv/export", "conv");
        const DeviceMap map = DeviceMap::load();
        QCOMPARE(map.lpt1(), m_dir.filePath("printout.txt"));
        QCOMPARE(map.com(1), "/dev/pts/7");
        QCOMPARE(map.com(2), "/dev/pts/8");
        QCOMPARE(map.exportFolder(), "/srv/export");
        QCOMPARE(map.conversionFolder(), m_dir.filePath("conv"));
    }

    void aFileThatCannotBeReadIsAnError_data()
    {
        QTest::addColumn<bool>("isFolder");
        QTest::newRow("a folder of that name") << true;
        QTest::newRow("broken section header") << false;
    }

    void aFileThatCannotBeReadIsAnError()
    {
        QFETCH(bool, isFolder);
        QVERIFY(QDir().mkpath("bad"));
        if (isFolder)
            QVERIFY(QDir().mkpath("bad/nalosale.ini"));
        else
            writeFile("bad/nalosale.ini", "[devices\nLPT1=/tmp/x\n");
        try {
            DeviceMap::load("bad/nalosale.ini");
            QFAIL("no error");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::PathFileAccess);
            // load() was given a relative path, yet the message must name the full one.
            QVERIFY2(e.detail().contains(m_dir.filePath("bad/nalosale.ini")), qPrintable(e.detail()));
        }
        // cleanup() removes only the nalosale.ini directly in m_dir. The first row leaves a folder
        // where the second must write a file, so "bad" has to go between them.
        QDir("bad").removeRecursively();
    }

    void onlyTwoSerialPorts()
    {
        const DeviceMap map = DeviceMap::load();
        // The numbers just below and just above the valid 1 and 2. They give InvalidArgument,
        // whereas a valid port that is switched off gives PathFileAccess.
        for (int port : {0, 3}) {
            try {
                map.com(port);
                QFAIL("no error");
            } catch (const NaloError &e) {
                QCOMPARE(e.number(), err::InvalidArgument);
            }
        }
    }

private:
    // One folder serves all the tests and is deleted with the test object, after cleanup() has
    // moved the working folder out of it.
    QTemporaryDir m_dir;
    QString m_previous;
    QString m_home;
};

QTEST_GUILESS_MAIN(tst_DeviceMap)
#include "tst_DeviceMap.moc"
