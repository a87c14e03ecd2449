#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The print queues' use of libcups, in the module nalo_cups (src/modules/cups). What fails comes back
// as its reason, in Traditional Chinese; PrintQueue turns it into NaloError.
namespace nalo {

// A connection to the CUPS server for one queue.
class CupsQueue {
public:
    virtual ~CupsQueue() = default;
    // Sends bytes as one raw job and waits until it is completed, for at most timeoutMs, calling pause
    // between two looks at it. Empty when printed; the reason otherwise (a job that might still print
    // is cancelled first).
    virtual QString print(const QByteArray &bytes, int timeoutMs, void (*pause)()) = 0;
};

class CupsClient {
public:
    static constexpr const char *kModule = "nalo_cups";
    static constexpr const char *kInterface = "platform.CupsClient/1";

    // Connects and checks that the queue exists, accepts jobs and is not stopped: the queue, or null
    // with the reason in problem.
    virtual std::unique_ptr<CupsQueue> open(const QString &name, QString &problem) const = 0;

protected:
    ~CupsClient() = default;
};

} // namespace nalo
