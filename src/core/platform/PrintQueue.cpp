#include "platform/PrintQueue.h"

#include "platform/CupsClient.h"
#include "platform/Modules.h"
#include "shared/NaloError.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace nalo {

namespace {

const QString kPrefix = QStringLiteral("cups:");
std::atomic<int> g_jobTimeout{20000};

NaloError failure(const QString &text)
{
    return NaloError(err::PathFileAccess, text);
}

// CUPS names take printable characters but blanks, "/" and "#", at most 127 bytes.
std::optional<QString> nameProblem(const QString &name)
{
    // The limit counts UTF-8 bytes, not characters: 42 Chinese characters of three bytes each make
    // 126 and pass, 43 make 129 and fail.
    const QByteArray bytes = name.toUtf8();
    bool printable = !bytes.isEmpty() && bytes.size() <= 127;
    // The cast matters where char is signed: the bytes of a non-ASCII character would be negative
    // there, compare below the blank and be refused.
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f || c == '/' || c == '#')
            printable = false;
    if (printable)
        return std::nullopt;
    return QStringLiteral("列印佇列名稱「%1」不對：要 1 到 127 個字元，不能有空白、「/」或「#」（nalosale.ini 的 "
                          "LPT1=cups:佇列名稱）")
        .arg(name);
}

} // namespace

// "cups:" alone is also a queue target; its empty name is refused later by nameProblem().
bool isPrintQueue(const QString &target)
{
    return target.startsWith(kPrefix);
}

// Cuts the first five characters without looking at them, so ask isPrintQueue() first.
QString printQueueName(const QString &target)
{
    return target.mid(kPrefix.size());
}

PrintQueue::PrintQueue(const QString &name) : m_name(name)
{
    if (const std::optional<QString> bad = nameProblem(name))
        throw failure(*bad);
    QString problem;
    m_queue = modules::load<CupsClient>().open(name, problem);
    if (!m_queue)
        throw failure(problem);
}

PrintQueue::~PrintQueue() = default;

void PrintQueue::print(const QByteArray &bytes)
{
    if (const QString problem = m_queue->print(bytes, jobTimeout(), &PrintQueue::pauseWhileWaiting); !problem.isEmpty())
        throw failure(problem);
}

void PrintQueue::pauseWhileWaiting()
{
    // A tenth of a second. On the window's thread the window repaints and its timers run meanwhile, as
    // at the start of every printout; the cashier's keys and clicks wait until the job is done.
    QCoreApplication *app = QCoreApplication::instance();
    // False on a worker thread or without an application object; the pause is then plain sleep.
    const bool windowThread = app && QThread::currentThread() == app->thread();
    // Five naps of 20 ms make the tenth of a second, with events handled before each, so the
    // window is not frozen for the whole pause.
    for (int step = 0; step < 5; ++step) {
        if (windowThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(20);
    }
}

// Runs the constructor's checks on a short-lived object, so its answer matches what a real
// printout would meet at that moment. A missing libcups is reported here too, as it also arrives
// as a NaloError; other exceptions pass through.
std::optional<QString> PrintQueue::problem(const QString &name)
{
    try {
        PrintQueue queue(name);
    } catch (const NaloError &e) {
        return e.detail();
    }
    return std::nullopt;
}

// Applies to printouts that start afterwards; one already waiting has its deadline fixed.
void PrintQueue::setJobTimeout(int milliseconds)
{
    g_jobTimeout = milliseconds;
}

int PrintQueue::jobTimeout()
{
    return g_jobTimeout;
}

} // namespace nalo
