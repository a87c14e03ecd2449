/*
 * Prints invoices through a real cupsd that the test starts for itself, and compares what comes
 * out with what should have been sent. The bytes go from printInvoice to a raw queue, from there
 * through the CUPS socket backend to a loopback port, where a thread collects them as one job per
 * connection. The server and its queues are set up once and shared by the tests, while collected
 * jobs, holding and the job timeout are reset before each test. Failures are judged from the
 * NaloError, from PrintQueue::problem and from the jobs the server still lists.
 */
#include "TestStore.h"
#include "counter/InvoicePrint.h"
#include "platform/PrintQueue.h"
#include "shared/NaloError.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace nalo;
using namespace nalo::counter;

namespace {

// The printer at the end of a raw queue: a TCP port on the loopback that collects what each connection
// sends. Holding, it keeps every connection open after reading, as a printer that never finishes.
class PrinterSocket {
public:
    // Port 0 lets the kernel choose a free port, and getsockname reads back which one it was. If a
    // step fails, the port stays 0 and no thread starts; initTestCase checks for that.
    PrinterSocket()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 4) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Started in the body, not in the initializer list, because serve() uses the mutex and the
        // job list, which are declared after m_thread and so are constructed later.
        m_thread = std::thread([this] { serve(); });
    }

    ~PrinterSocket()
    {
        // The thread must have ended before the listener is closed, as serve() polls that
        // descriptor. An idle thread sees the flag within about 50 ms; one in the middle of a
        // connection first finishes its read loop.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }

    int port() const { return m_port; }
    void setHolding(bool holding) { m_holding = holding; }

    // Every connection's bytes, in the order the connections ended (or, holding, were read out).
    QList<QByteArray> jobs()
    {
        // The copy is taken under the lock because serve() may be appending on its own thread; the
        // caller then reads it without the lock.
        std::lock_guard lock(m_mutex);
        return m_jobs;
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_jobs.clear();
    }

private:
    // Serves one connection at a time: reads until the sender closes or pauses too long, lists the
    // bytes as one job, then closes the connection or keeps it. A second connection waits in the
    // listen backlog meanwhile.
    void serve()
    {
        QList<int> held;
        while (!m_stop) {
            // The short timeout is there for m_stop: a blocking accept would keep the destructor
            // waiting for a connection that may not come.
            pollfd ready{m_listener, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            QByteArray bytes;
            char buffer[4096];
            for (;;) {
                pollfd in{client, POLLIN, 0};
                if (::poll(&in, 1, m_holding ? 500 : 5000) <= 0)
                    break; // holding: the backend waits for us, so the data is in once it pauses
                // Zero means the sender has closed its side, the normal end of a job. A read error
                // ends the job too, with the bytes had so far.
                const ssize_t got = ::read(client, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                bytes.append(buffer, got);
            }
            {
                // Listed before the connection is closed, so a sender that waits for the close
                // finds its job already in jobs().
                std::lock_guard lock(m_mutex);
                m_jobs << bytes;
            }
            if (m_holding)
                held << client;
            else
                ::close(client);
        }
        // Held connections stay open until the thread ends, so a held job cannot look finished
        // while the tests run.
        for (const int client : held)
            ::close(client);
    }

    int m_listener = -1;
    int m_port = 0;
    // Both flags are set by the test thread and read by the serving thread, hence atomic.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_holding{false};
    std::thread m_thread;
    std::mutex m_mutex;
    QList<QByteArray> m_jobs;
};

QByteArray fileContents(const QString &path)
{
    // The marker text keeps a missing file from passing as an empty one when its contents are
    // compared with a job.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The file print and the queue print take the same input, so any difference in their bytes comes
// from the way they were sent.
PrintInput sampleInput()
{
    PrintInput input;
    input.store = test::TestStore::sampleProfile();
    input.taxNumber = "12345678";
    input.dateText = "2024/03/15";
    return input;
}

} // namespace

// A CUPS server of the test's own: its configuration, spool, logs and socket in a temporary folder,
// raw queues whose device is the PrinterSocket.
class tst_PrintQueue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_printer.port() > 0);
        // The backends run as the spooler's user when the server runs as root: they must reach the spool.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        // With folders given, findExecutable looks in these and not in PATH, which for an ordinary
        // user often lacks the sbin folders.
        const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin", "/usr/bin"});
        if (cupsd.isEmpty())
            QFAIL("cupsd is not installed (Debian package cups): the print queue cannot be tested");
        const QString dir = m_dir.path();
        for (const char *folder : {"spool/tmp", "cache", "state", "log", "serverroot"})
            QVERIFY(QDir().mkpath(dir + "/" + folder));
        m_socket = dir + "/cups.sock";
        // The policy asks for no authentication, so the lpadmin, cupsdisable and cupsreject calls
        // below run without a password. The debug level fills the error log, whose last 2000 bytes
        // go into the message if the server does not come up.
        writeFile(dir + "/cupsd.conf", QStringLiteral("Listen %1\n"
                                                      "LogLevel debug\n"
                                                      "Browsing No\n"
                                                      "WebInterface No\n"
                                                      "<Policy default>\n"
                                                      "  <Limit All>\n"
                                                      "    Order deny,allow\n"
                                                      "  </Limit>\n"
                                                      "</Policy>\n")
                                           .arg(m_socket));
        writeFile(dir + "/cups-files.conf", QStringLiteral("ServerRoot %1/serverroot\n"
                                                           "RequestRoot %1/spool\n"
                                                           "TempDir %1/spool/tmp\n"
                                                           "CacheDir %1/cache\n"
                                                           "StateDir %1/state\n"
                                                           "Printcap %1/printcap\n"
                                                           "ErrorLog %1/log/error_log\n"
                                                           "AccessLog %1/log/access_log\n"
                                                           "PageLog %1/log/page_log\n"
                                                           "SystemGroup root\n")
                                                .arg(dir));
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // With -f the server stays in the foreground, so m_cupsd is the server itself and
        // terminate() in cleanupTestCase reaches it.
        m_cupsd.start(cupsd, {"-f", "-c", dir + "/cupsd.conf", "-s", dir + "/cups-files.conf"});
        QVERIFY2(m_cupsd.waitForStarted(), qPrintable("cupsd does not start: " + m_cupsd.errorString()));
        // waitForStarted tells only that the process runs. The socket file is the sign that the
        // server listens, and the commands below need that.
        QDeadlineTimer deadline(15000);
        while (!QFileInfo(m_socket).exists() && m_cupsd.state() == QProcess::Running && !deadline.hasExpired())
            QThread::msleep(50);
        if (!QFileInfo(m_socket).exists())
            QFAIL(qPrintable(QString("cupsd did not come up (%1): %2\n%3")
                                 .arg(m_cupsd.state() == QProcess::Running ? "no socket in 15 s" : "it ended",
                                      QString::fromLocal8Bit(m_cupsd.readAll()),
                                      QString::fromLocal8Bit(fileContents(dir + "/log/error_log").right(2000)))));
        // The client library of this process and every command below talk to this server only.
        qputenv("CUPS_SERVER", m_socket.toLocal8Bit());

        // The three queues share one device, so a job that wrongly passed the stopped or the
        // refusing queue would show up in m_printer.jobs(). Raw queues hand the bytes on
        // unfiltered. The -E has to follow -p, where it enables the queue; before it, lpadmin
        // takes it as a request for encryption.
        const QString device = QString("socket://127.0.0.1:%1").arg(m_printer.port());
        for (const QString queue : {"inv", "stopped", "refusing"})
            admin("lpadmin", {"-p", queue, "-E", "-v", device, "-m", "raw"});
        // Two different states: a disabled queue still accepts jobs but does not print them, a
        // rejecting one takes no new jobs.
        admin("cupsdisable", {"stopped"});
        admin("cupsreject", {"refusing"});
        // A printer that is not there (nothing listens on port 9) and a queue that aborts the job when
        // its device fails: the backend gives up after its connect timeout.
        admin("lpadmin", {"-p", "aborting", "-E", "-v", "socket://127.0.0.1:9/?contimeout=1", "-m", "raw", "-o",
                          "printer-error-policy=abort-job"});
    }

    void cleanupTestCase()
    {
        // Waits for the end of the server, which would otherwise still be writing to the temporary
        // folder while it is removed.
        m_cupsd.terminate();
        m_cupsd.waitForFinished(10000);
    }

    // Runs before each test and each data row. It undoes the holding and the 2 second timeout of
    // aJobNotDoneInTimeIsCancelled, which would otherwise carry over, the timeout being static.
    void init()
    {
        m_printer.clear();
        m_printer.setHolding(false);
        PrintQueue::setJobTimeout(20000);
    }

    void anInvoiceReachesThePrinterByteForByte()
    {
        test::TestStore store;
        // Big5 with trailing bytes 0x5C and 0x7C among them, and more rows than a form holds: form feeds.
        for (int row = 0; row < 13; ++row)
            store.insert("重印檔", {QString("P%1").arg(row), "許功蓋", 1 + row, 150, 150 * (1 + row)});
        // The print to a plain path gives the reference bytes; the cups: prefix below sends the
        // same invoice to a queue. Each returns 2, the 13 rows filling more than one form.
        const QString file = store.path("lpt1.prn");
        QCOMPARE(printInvoice(store.db(), sampleInput(), file), 2);

        QCOMPARE(printInvoice(store.db(), sampleInput(), "cups:inv"), 2);

        // Completed means the printer has had all of it: nothing is still on its way.
        const QList<QByteArray> jobs = m_printer.jobs();
        // Both forms travel as one job over one connection, not as a job per form.
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first(), fileContents(file));
        QVERIFY(jobs.first().contains("\x0c\r\n") && jobs.first().endsWith("\x1bp\x0c\r\n"));
    }

    void aQueueThatCannotPrintFailsBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("cause");
        QTest::newRow("no such queue") << "cups:nosuch"
                                       << "沒有列印佇列 nosuch";
        QTest::newRow("stopped printer") << "cups:stopped"
                                         << "印表機 stopped 已停止";
        QTest::newRow("queue refusing jobs") << "cups:refusing"
                                             << "列印佇列 refusing 不接受列印工作";
        // The part before the slash is a queue that exists and works, so this row also shows that
        // the name is not cut at the slash and printed to inv.
        QTest::newRow("name with a slash") << "cups:inv/x"
                                           << "列印佇列名稱「inv/x」不對";
        QTest::newRow("no name") << "cups:"
                                 << "列印佇列名稱「」不對";
    }

    void aQueueThatCannotPrintFailsBeforeAnythingIsSent()
    {
        QFETCH(QString, target);
        QFETCH(QString, cause);
        test::TestStore store;
        store.insert("重印檔", {"12345", "滑鼠", 2, 150, 300});
        try {
            printInvoice(store.db(), sampleInput(), target);
            QFAIL("printed");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::PathFileAccess);
            QVERIFY2(e.detail().contains(cause), qPrintable(e.detail()));
        }
        // mid(5) drops "cups:", so "cups:stopped" asks about "stopped" and "cups:" about the empty
        // name. If no problem is reported, "none" takes its place and contains none of the causes,
        // so the comparison fails.
        QCOMPARE(PrintQueue::problem(target.mid(5)).value_or("none").contains(cause), true);
        // Gives a job sent by mistake time to arrive before the count. One stuck in the stopped
        // queue would not arrive at all, which is why the unfinished jobs are looked at too.
        QThread::msleep(300);
        QCOMPARE(m_printer.jobs().size(), 0);
        QCOMPARE(unfinishedJobs(), QString());
    }

    void aJobNotDoneInTimeIsCancelled()
    {
        // The printer reads everything but leaves the connection open, so the job stays unfinished
        // until the 2000 ms are over; the message gives them as 2 seconds.
        m_printer.setHolding(true);
        PrintQueue::setJobTimeout(2000);
        test::TestStore store;
        store.insert("重印檔", {"12345", "滑鼠", 2, 150, 300});
        QElapsedTimer clock;
        clock.start();
        try {
            printInvoice(store.db(), sampleInput(), "cups:inv");
            QFAIL("a job the printer never finished counted as printed");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::PathFileAccess);
            QVERIFY2(e.detail().contains("在 2 秒內沒有印完") && e.detail().contains("已取消"), qPrintable(e.detail()));
        }
        QVERIFY(clock.elapsed() >= 2000);
        // Cancelled, so it cannot come out of the printer later as a second copy.
        QCOMPARE(unfinishedJobs(), QString());
        // The cancelled job must leave the queue usable, not stopped.
        QVERIFY(!PrintQueue::problem("inv"));
    }

    void aJobTheQueueAbortsIsAFailure()
    {
        test::TestStore store;
        store.insert("重印檔", {"12345", "滑鼠", 2, 150, 300});
        try {
            // Unlike the queues refused above, this one accepts the job, so the failure can be
            // learned only from how the job ended.
            printInvoice(store.db(), sampleInput(), "cups:aborting");
            QFAIL("a job the queue aborted counted as printed");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::PathFileAccess);
            QVERIFY2(e.detail().contains("被中止"), qPrintable(e.detail()));
        }
    }

    void aServerThatIsNotThereIsTheCause()
    {
        const QByteArray kept = qgetenv("CUPS_SERVER");
        const QString missing = m_dir.filePath("no-server.sock");
        // The client library reads CUPS_SERVER once per thread: ask from a new one.
        std::optional<QString> problem;
        // The join comes before the old value is put back and before problem is read: the
        // environment belongs to the whole process, and the result needs no lock once the thread
        // has ended.
        std::thread([&] {
            qputenv("CUPS_SERVER", missing.toLocal8Bit());
            problem = PrintQueue::problem("inv");
        }).join();
        qputenv("CUPS_SERVER", kept);
        QVERIFY(problem);
        QVERIFY2(problem->contains("無法連上列印服務") && problem->contains(missing), qPrintable(*problem));
    }

private:
    static void writeFile(const QString &path, const QString &text)
    {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        file.write(text.toUtf8());
    }

    // Runs one CUPS command and fails with its merged output unless it ends normally with code 0.
    // The arguments go without a shell, so the ? in a device address needs no quoting.
    void admin(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        QVERIFY2(process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
                     && process.exitCode() == 0,
                 qPrintable(program + " " + arguments.join(' ') + ": " + QString::fromLocal8Bit(process.readAll())));
    }

    // The jobs the server still means to print, as lpstat lists them.
    QString unfinishedJobs()
    {
        // lpstat inherits CUPS_SERVER from this process and so lists the jobs of the test's own
        // server. An empty text means no job is waiting or printing.
        QProcess lpstat;
        lpstat.start("lpstat", {"-W", "not-completed", "-o"});
        lpstat.waitForFinished(20000);
        return QString::fromLocal8Bit(lpstat.readAllStandardOutput()).trimmed();
    }

    // Declared first and therefore destroyed last, after the server process and the printer socket
    // that are used with it.
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_cupsd;
    PrinterSocket m_printer;
};

QTEST_GUILESS_MAIN(tst_PrintQueue)
#include "tst_PrintQueue.moc"
