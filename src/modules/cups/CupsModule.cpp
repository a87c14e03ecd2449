// The print queues on libcups (platform/CupsClient.h): a printout goes out as one raw job of the exact
// bytes and counts as printed only once the job is completed.
#include "platform/CupsClient.h"
#include "platform/Modules.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <cups/cups.h>

#include <cstring>
#include <memory>

namespace {

using nalo::CupsQueue;

// Lets unique_ptr release IPP messages, so a response is freed on the throwing paths too.
struct IppFree {
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppFree>;

// libcups keeps only the latest error, so this has to be read before another request replaces it.
QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// What went wrong, thrown inside the module only: the calls of the interface hand back its text.
struct Failure {
    QString text;
};

Failure failure(const QString &text)
{
    return Failure{text};
}

// The caller owns the returned connection and must close it with httpClose. cupsServer() may be a
// socket path instead of a host name; it then starts with "/", and a missing socket file gets its
// own message.
http_t *connectServer()
{
    const QString server = QString::fromUtf8(cupsServer());
    // The 1 asks for a blocking connection; 10000 is the connect limit in milliseconds.
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr);
    // The library gives no usable reason for a failed connect; what is known is said.
    if (!http && server.startsWith(u'/') && !QFileInfo::exists(server))
        throw failure(QStringLiteral("無法連上列印服務 CUPS：沒有 %1，列印服務沒有在執行（sudo systemctl start cups）")
                          .arg(server));
    if (!http)
        throw failure(QStringLiteral("無法連上列印服務 CUPS（%1）：請確認列印服務正在執行（sudo systemctl start cups）")
                          .arg(server));
    // A server that stops answering fails the request instead of holding the counter for ever.
    httpSetTimeout(http, 10.0, nullptr, nullptr);
    return http;
}

// The coding flag percent-encodes what a URI cannot hold: a queue named "a b" becomes
// /printers/a%20b. The host only completes the identifier; the request itself travels over the
// connection already open.
QByteArray uri(const char *format, const QByteArray &value)
{
    char text[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, text, sizeof text, "ipp", nullptr, "localhost", ippPort(), format,
                     value.constData());
    return text;
}

// Asks the server only for the attributes in wanted. The result owns the message, but
// cupsDoRequest frees the request it is given, so callers hand it over with release(); keeping
// ownership would free it twice.
Ipp request(ipp_op_t operation, const char *uriName, const QByteArray &uriValue, const QList<const char *> &wanted)
{
    ipp_t *ipp = ippNewRequest(operation);
    ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uriValue.constData());
    ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(ipp, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(wanted.size()), nullptr,
                  wanted.constData());
    return Ipp(ipp);
}

int integer(ipp_t *response, const char *name, int fallback)
{
    // IPP_TAG_ZERO matches a value of any type. The states read through here are IPP enums, which
    // a search for the integer tag would miss.
    ipp_attribute_t *attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    return attribute ? ippGetInteger(attribute, 0) : fallback;
}

bool boolean(ipp_t *response, const char *name)
{
    ipp_attribute_t *attribute = ippFindAttribute(response, name, IPP_TAG_BOOLEAN);
    return attribute && ippGetBoolean(attribute, 0);
}

// A state message and the reasons other than "none", for the detail of a failure.
QString why(ipp_t *response, const char *message, const char *reasons)
{
    QStringList parts;
    if (ipp_attribute_t *text = ippFindAttribute(response, message, IPP_TAG_TEXT))
        if (const char *value = ippGetString(text, 0, nullptr); value && *value)
            parts << QString::fromUtf8(value);
    // The reasons are a list, and "none" is a real keyword in it. A message "Paper jam" with the
    // reason media-empty gives "Paper jam；media-empty".
    if (ipp_attribute_t *keywords = ippFindAttribute(response, reasons, IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(keywords); ++i)
            if (const char *value = ippGetString(keywords, i, nullptr); value && std::strcmp(value, "none") != 0)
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
    Ipp response(cupsDoRequest(
        http,
        request(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", uri("/printers/%s", name.toUtf8()),
                {"printer-state", "printer-is-accepting-jobs", "printer-state-message", "printer-state-reasons"})
            .release(),
        "/"));
    // An unknown queue would also fail the general test below, so it is picked out first to get
    // the message that tells how to create it.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        throw failure(QStringLiteral("列印服務 CUPS 沒有列印佇列 %1：請以 lpadmin -p %1 -E -v 裝置 -m raw 建立"
                                     "（lpstat -p 列出已有的佇列）")
                          .arg(name));
    // Statuses up to IPP_STATUS_OK_CONFLICTING are forms of success, such as a request granted
    // with some attributes ignored.
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        throw failure(QStringLiteral("無法查詢列印佇列 %1：%2").arg(name, lastError()));
    QueueState state;
    // A reply without printer-state counts as idle, but one without printer-is-accepting-jobs
    // counts as not accepting, since boolean() gives false for a missing attribute.
    state.stopped = integer(response.get(), "printer-state", IPP_PSTATE_IDLE) == IPP_PSTATE_STOPPED;
    state.accepting = boolean(response.get(), "printer-is-accepting-jobs");
    state.reason = why(response.get(), "printer-state-message", "printer-state-reasons");
    return state;
}

// Runs before a Queue is built, so a stopped or refusing printer is reported while no job exists
// that would need cancelling.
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
    Ipp response(cupsDoRequest(http,
                               request(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", uri("/jobs/%s", QByteArray::number(job)),
                                       {"job-state", "job-state-reasons", "job-printer-state-message"})
                                   .release(),
                               "/"));
    // A server that keeps no job history forgets a job as soon as it ends: printed or not is unknown.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        throw failure(QStringLiteral("列印服務 CUPS 已不保留列印工作 %1，無法確認是否印出（cupsd.conf 的 "
                                     "PreserveJobHistory 要是 Yes）")
                          .arg(job));
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        throw failure(QStringLiteral("無法查詢列印工作 %1：%2").arg(job).arg(lastError()));
    // A reply without job-state reads as pending, which makes send() ask again until its deadline
    // instead of taking the job for printed.
    return {integer(response.get(), "job-state", IPP_JSTATE_PENDING),
            why(response.get(), "job-printer-state-message", "job-state-reasons")};
}

class Queue final : public CupsQueue {
public:
    // Takes over the connection and closes it in the destructor; copying is deleted because two
    // owners would close it twice.
    Queue(const QString &name, http_t *http) : m_name(name), m_http(http) {}
    ~Queue() override { httpClose(m_http); }
    Queue(const Queue &) = delete;
    Queue &operator=(const Queue &) = delete;

    // An empty text means the job was completed; otherwise it is the text of the Failure thrown by
    // send(). Other exceptions pass through.
    QString print(const QByteArray &bytes, int timeoutMs, void (*pause)()) override
    {
        try {
            send(bytes, timeoutMs, pause);
            return {};
        } catch (const Failure &failure) {
            return failure.text;
        }
    }

private:
    // Creates the job, streams the bytes as its one document, then polls until the job ends.
    // Returning normally means completed; every other ending is a throw.
    void send(const QByteArray &bytes, int timeoutMs, void (*pause)())
    {
        // The clock starts before the job is created, so the time spent sending counts towards
        // timeoutMs as well.
        const QDeadlineTimer deadline(timeoutMs);
        const QByteArray name = m_name.toUtf8();
        const int job = cupsCreateJob(m_http, name.constData(), "NaloSale invoice", 0, nullptr);
        if (job == 0)
            throw failure(QStringLiteral("列印佇列 %1 拒絕列印工作：%2").arg(m_name, lastError()));
        const QString jobName = m_name + u'-' + QString::number(job);

        // A job that might still print after we report it as failed would put a second invoice on a form.
        const auto cancelled = [&](const QString &text) {
            // The caller's text is already built when it arrives, so lastError() here gives the
            // reason the cancel failed, not the reason for cancelling. The lambda returns the
            // Failure and leaves the throw to the caller.
            if (cupsCancelJob2(m_http, name.constData(), job, 0) > IPP_STATUS_OK_CONFLICTING)
                return failure(text
                               + QStringLiteral("；取消列印工作 %1 也失敗（%2），請用 cancel %1 取消，以免日後印出")
                                     .arg(jobName, lastError()));
            return failure(text + QStringLiteral("；列印工作 %1 已取消").arg(jobName));
        };

        // Raw: the printer gets the bytes as they are, no filter touches them.
        bool sent =
            cupsStartDocument(m_http, name.constData(), job, "invoice", CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE
            && cupsWriteRequestData(m_http, bytes.constData(), size_t(bytes.size())) == HTTP_STATUS_CONTINUE;
        // The document is finished either way, so the connection is ready for the cancel below.
        sent = cupsFinishDocument(m_http, name.constData()) <= IPP_STATUS_OK_CONFLICTING && sent;
        if (!sent)
            throw cancelled(QStringLiteral("無法把發票送到列印佇列 %1：%2").arg(m_name, lastError()));

        // The job is asked about before the queue and the clock, so one that completes just as the
        // printer stops or the time runs out still counts as printed.
        for (;;) {
            const JobState state = jobState(m_http, job);
            switch (state.state) {
            case IPP_JSTATE_COMPLETED: return;
            // An aborted or cancelled job has already ended, so these two throw a plain failure
            // without a cancel.
            case IPP_JSTATE_ABORTED: throw failure(QStringLiteral("列印工作 %1 被中止：%2").arg(jobName, state.reason));
            case IPP_JSTATE_CANCELED:
                throw failure(QStringLiteral("列印工作 %1 被取消：%2").arg(jobName, state.reason));
            default: break;
            }
            // A job on a stopped queue stays waiting and could print once the printer is enabled
            // again, so it is cancelled at once instead of at the deadline.
            if (const QueueState queue = queueState(m_http, m_name); queue.stopped)
                throw cancelled(QStringLiteral("印表機 %1 已停止（%2）").arg(m_name, queue.reason));
            // The limit is shown in whole seconds, rounded up: 1500 ms gives (1500 + 999) / 1000 =
            // 2, and 2000 ms also gives 2.
            if (deadline.hasExpired())
                throw cancelled(QStringLiteral("列印工作 %1 在 %2 秒內沒有印完（%3）")
                                    .arg(jobName, QString::number((timeoutMs + 999) / 1000), state.reason));
            // The caller's function sets the pace of the polling; without a wait in it the loop
            // would query the server continuously.
            pause();
        }
    }

    QString m_name;
    http_t *m_http;
};

class Client final : public nalo::CupsClient {
public:
    // Gives a queue that was ready when asked, or null with the reason in problem. problem is left
    // untouched on success.
    std::unique_ptr<CupsQueue> open(const QString &name, QString &problem) const override
    {
        try {
            http_t *http = connectServer();
            // No Queue owns the connection yet, so a failed check has to close it here before the
            // error travels on to the outer catch.
            try {
                checkReady(http, name);
            } catch (...) {
                httpClose(http);
                throw;
            }
            return std::make_unique<Queue>(name, http);
        } catch (const Failure &failure) {
            problem = failure.text;
            return nullptr;
        }
    }
};

} // namespace

NALO_MODULE(nalo::CupsClient, Client)
