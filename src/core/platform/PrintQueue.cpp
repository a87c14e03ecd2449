#include "platform/PrintQueue.h"

#include "platform/LateLibraries.h"
#include "shared/NaloError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <cups/cups.h>

#include <atomic>
#include <cstring>
#include <memory>

namespace nalo {

namespace {

const QString kPrefix = QStringLiteral("cups:");
std::atomic<int> g_jobTimeout{20000};

// libcups is loaded the first time a print queue is used: linked in, it would load its TLS, Kerberos
// and discovery libraries at every start of the program, whether LPT1 is a queue or not.
#define NALO_CUPS_FUNCTIONS(F)                                                                                         \
    F(cupsCancelJob2)                                                                                                  \
    F(cupsCreateJob)                                                                                                   \
    F(cupsDoRequest)                                                                                                   \
    F(cupsEncryption)                                                                                                  \
    F(cupsFinishDocument)                                                                                              \
    F(cupsLastError)                                                                                                   \
    F(cupsLastErrorString)                                                                                             \
    F(cupsServer)                                                                                                      \
    F(cupsStartDocument)                                                                                               \
    F(cupsUser)                                                                                                        \
    F(cupsWriteRequestData)                                                                                            \
    F(httpAssembleURIf)                                                                                                \
    F(httpClose)                                                                                                       \
    F(httpConnect2)                                                                                                    \
    F(httpSetTimeout)                                                                                                  \
    F(ippAddString)                                                                                                    \
    F(ippAddStrings)                                                                                                   \
    F(ippDelete)                                                                                                       \
    F(ippFindAttribute)                                                                                                \
    F(ippGetBoolean)                                                                                                   \
    F(ippGetCount)                                                                                                     \
    F(ippGetInteger)                                                                                                   \
    F(ippGetString)                                                                                                    \
    F(ippNewRequest)                                                                                                   \
    F(ippPort)

struct CupsLibrary {
#define NALO_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    NALO_CUPS_FUNCTIONS(NALO_CUPS_MEMBER)
#undef NALO_CUPS_MEMBER
};

// Every function at the first use, so a library that lacks one is told before any request is made.
// Throws (and is tried again at the next use) while the library is missing.
const CupsLibrary &cups()
{
    static const CupsLibrary library = [] {
        CupsLibrary api;
#define NALO_CUPS_RESOLVE(name) api.name = reinterpret_cast<decltype(&::name)>(late::symbol(late::kCups, #name));
        NALO_CUPS_FUNCTIONS(NALO_CUPS_RESOLVE)
#undef NALO_CUPS_RESOLVE
        return api;
    }();
    return library;
}

struct IppFree {
    void operator()(ipp_t *ipp) const { cups().ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppFree>;

QString lastError()
{
    return QString::fromUtf8(cups().cupsLastErrorString());
}

NaloError failure(const QString &text)
{
    return NaloError(err::PathFileAccess, text);
}

// CUPS names take printable characters but blanks, "/" and "#", at most 127 bytes.
std::optional<QString> nameProblem(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    bool printable = !bytes.isEmpty() && bytes.size() <= 127;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f || c == '/' || c == '#')
            printable = false;
    if (printable)
        return std::nullopt;
    return QStringLiteral("列印佇列名稱「%1」不對：要 1 到 127 個字元，不能有空白、「/」或「#」（nalosale.ini 的 "
                          "LPT1=cups:佇列名稱）")
        .arg(name);
}

http_t *connectServer()
{
    const QString server = QString::fromUtf8(cups().cupsServer());
    http_t *http = cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC,
                                       cups().cupsEncryption(), 1, 10000, nullptr);
    // The library gives no usable reason for a failed connect; what is known is said.
    if (!http && server.startsWith(u'/') && !QFileInfo::exists(server))
        throw failure(QStringLiteral("無法連上列印服務 CUPS：沒有 %1，列印服務沒有在執行（sudo systemctl start cups）")
                          .arg(server));
    if (!http)
        throw failure(QStringLiteral("無法連上列印服務 CUPS（%1）：請確認列印服務正在執行（sudo systemctl start cups）")
                          .arg(server));
    // A server that stops answering fails the request instead of holding the counter for ever.
    cups().httpSetTimeout(http, 10.0, nullptr, nullptr);
    return http;
}

QByteArray uri(const char *format, const QByteArray &value)
{
    char text[HTTP_MAX_URI];
    cups().httpAssembleURIf(HTTP_URI_CODING_ALL, text, sizeof text, "ipp", nullptr, "localhost", cups().ippPort(),
                            format, value.constData());
    return text;
}

Ipp request(ipp_op_t operation, const char *uriName, const QByteArray &uriValue, const QList<const char *> &wanted)
{
    ipp_t *ipp = cups().ippNewRequest(operation);
    cups().ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uriValue.constData());
    cups().ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups().cupsUser());
    cups().ippAddStrings(ipp, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(wanted.size()), nullptr,
                         wanted.constData());
    return Ipp(ipp);
}

int integer(ipp_t *response, const char *name, int fallback)
{
    ipp_attribute_t *attribute = cups().ippFindAttribute(response, name, IPP_TAG_ZERO);
    return attribute ? cups().ippGetInteger(attribute, 0) : fallback;
}

bool boolean(ipp_t *response, const char *name)
{
    ipp_attribute_t *attribute = cups().ippFindAttribute(response, name, IPP_TAG_BOOLEAN);
    return attribute && cups().ippGetBoolean(attribute, 0);
}

// A state message and the reasons other than "none", for the detail of a failure.
QString why(ipp_t *response, const char *message, const char *reasons)
{
    QStringList parts;
    if (ipp_attribute_t *text = cups().ippFindAttribute(response, message, IPP_TAG_TEXT))
        if (const char *value = cups().ippGetString(text, 0, nullptr); value && *value)
            parts << QString::fromUtf8(value);
    if (ipp_attribute_t *keywords = cups().ippFindAttribute(response, reasons, IPP_TAG_KEYWORD))
        for (int i = 0; i < cups().ippGetCount(keywords); ++i)
            if (const char *value = cups().ippGetString(keywords, i, nullptr); value && std::strcmp(value, "none") != 0)
                parts << QString::fromUtf8(value);
    return parts.isEmpty() ? QStringLiteral("沒有說明原因") : parts.join(QStringLiteral("；"));
}

struct QueueState {
    bool stopped = false;
    bool accepting = false;
    QString reason;
};

// The queue's state; throws when the server does not know it or cannot be asked.
QueueState queueState(http_t *http, const QString &name)
{
    Ipp response(cups().cupsDoRequest(
        http,
        request(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", uri("/printers/%s", name.toUtf8()),
                {"printer-state", "printer-is-accepting-jobs", "printer-state-message", "printer-state-reasons"})
            .release(),
        "/"));
    if (cups().cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        throw failure(QStringLiteral("列印服務 CUPS 沒有列印佇列 %1：請以 lpadmin -p %1 -E -v 裝置 -m raw 建立"
                                     "（lpstat -p 列出已有的佇列）")
                          .arg(name));
    if (!response || cups().cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        throw failure(QStringLiteral("無法查詢列印佇列 %1：%2").arg(name, lastError()));
    QueueState state;
    state.stopped = integer(response.get(), "printer-state", IPP_PSTATE_IDLE) == IPP_PSTATE_STOPPED;
    state.accepting = boolean(response.get(), "printer-is-accepting-jobs");
    state.reason = why(response.get(), "printer-state-message", "printer-state-reasons");
    return state;
}

void checkReady(http_t *http, const QString &name)
{
    const QueueState state = queueState(http, name);
    if (state.stopped)
        throw failure(
            QStringLiteral("印表機 %1 已停止（%2）；請檢查印表機後用 cupsenable %1 恢復").arg(name, state.reason));
    if (!state.accepting)
        throw failure(
            QStringLiteral("列印佇列 %1 不接受列印工作（%2）；請用 cupsaccept %1 恢復").arg(name, state.reason));
}

struct JobState {
    int state = IPP_JSTATE_PENDING;
    QString reason;
};

JobState jobState(http_t *http, int job)
{
    Ipp response(
        cups().cupsDoRequest(http,
                             request(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", uri("/jobs/%s", QByteArray::number(job)),
                                     {"job-state", "job-state-reasons", "job-printer-state-message"})
                                 .release(),
                             "/"));
    // A server that keeps no job history forgets a job as soon as it ends: printed or not is unknown.
    if (cups().cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        throw failure(QStringLiteral("列印服務 CUPS 已不保留列印工作 %1，無法確認是否印出（cupsd.conf 的 "
                                     "PreserveJobHistory 要是 Yes）")
                          .arg(job));
    if (!response || cups().cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        throw failure(QStringLiteral("無法查詢列印工作 %1：%2").arg(job).arg(lastError()));
    return {integer(response.get(), "job-state", IPP_JSTATE_PENDING),
            why(response.get(), "job-printer-state-message", "job-state-reasons")};
}

} // namespace

bool isPrintQueue(const QString &target)
{
    return target.startsWith(kPrefix);
}

QString printQueueName(const QString &target)
{
    return target.mid(kPrefix.size());
}

PrintQueue::PrintQueue(const QString &name) : m_name(name)
{
    if (const std::optional<QString> bad = nameProblem(name))
        throw failure(*bad);
    m_http = connectServer();
    try {
        checkReady(m_http, m_name);
    } catch (...) {
        cups().httpClose(m_http);
        throw;
    }
}

PrintQueue::~PrintQueue()
{
    cups().httpClose(m_http);
}

void PrintQueue::print(const QByteArray &bytes)
{
    const QDeadlineTimer deadline(jobTimeout());
    const QByteArray name = m_name.toUtf8();
    const int job = cups().cupsCreateJob(m_http, name.constData(), "NaloSale invoice", 0, nullptr);
    if (job == 0)
        throw failure(QStringLiteral("列印佇列 %1 拒絕列印工作：%2").arg(m_name, lastError()));
    const QString jobName = m_name + u'-' + QString::number(job);

    // A job that might still print after we report it as failed would put a second invoice on a form.
    const auto cancelled = [&](const QString &text) {
        if (cups().cupsCancelJob2(m_http, name.constData(), job, 0) > IPP_STATUS_OK_CONFLICTING)
            return failure(text
                           + QStringLiteral("；取消列印工作 %1 也失敗（%2），請用 cancel %1 取消，以免日後印出")
                                 .arg(jobName, lastError()));
        return failure(text + QStringLiteral("；列印工作 %1 已取消").arg(jobName));
    };

    // Raw: the printer gets the bytes as they are, no filter touches them.
    bool sent =
        cups().cupsStartDocument(m_http, name.constData(), job, "invoice", CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE
        && cups().cupsWriteRequestData(m_http, bytes.constData(), size_t(bytes.size())) == HTTP_STATUS_CONTINUE;
    // The document is finished either way, so the connection is ready for the cancel below.
    sent = cups().cupsFinishDocument(m_http, name.constData()) <= IPP_STATUS_OK_CONFLICTING && sent;
    if (!sent)
        throw cancelled(QStringLiteral("無法把發票送到列印佇列 %1：%2").arg(m_name, lastError()));

    for (;;) {
        const JobState state = jobState(m_http, job);
        switch (state.state) {
        case IPP_JSTATE_COMPLETED: return;
        case IPP_JSTATE_ABORTED: throw failure(QStringLiteral("列印工作 %1 被中止：%2").arg(jobName, state.reason));
        case IPP_JSTATE_CANCELED: throw failure(QStringLiteral("列印工作 %1 被取消：%2").arg(jobName, state.reason));
        default: break;
        }
        if (const QueueState queue = queueState(m_http, m_name); queue.stopped)
            throw cancelled(QStringLiteral("印表機 %1 已停止（%2）").arg(m_name, queue.reason));
        if (deadline.hasExpired())
            throw cancelled(QStringLiteral("列印工作 %1 在 %2 秒內沒有印完（%3）")
                                .arg(jobName, QString::number((jobTimeout() + 999) / 1000), state.reason));
        pauseWhileWaiting();
    }
}

void PrintQueue::pauseWhileWaiting()
{
    // A tenth of a second. On the window's thread the window repaints and its timers run meanwhile, as
    // at the start of every printout; the cashier's keys and clicks wait until the job is done.
    QCoreApplication *app = QCoreApplication::instance();
    const bool windowThread = app && QThread::currentThread() == app->thread();
    for (int step = 0; step < 5; ++step) {
        if (windowThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(20);
    }
}

std::optional<QString> PrintQueue::problem(const QString &name)
{
    try {
        PrintQueue queue(name);
    } catch (const NaloError &e) {
        return e.detail();
    }
    return std::nullopt;
}

void PrintQueue::setJobTimeout(int milliseconds)
{
    g_jobTimeout = milliseconds;
}

int PrintQueue::jobTimeout()
{
    return g_jobTimeout;
}

} // namespace nalo
