#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace nalo {

class CupsQueue;

// LPT1 may name a print queue of the local CUPS server instead of a device: "cups:QUEUE".
bool isPrintQueue(const QString &target);
// The queue's name in such a target ("cups:inv" gives "inv").
QString printQueueName(const QString &target);

// A print queue of the CUPS server that the client library finds (CUPS_SERVER, client.conf, the local
// socket). A printout goes out as one raw job of the exact bytes and counts as printed only once the
// job is completed; every failure is NaloError(err::PathFileAccess) with the cause in its detail.
class PrintQueue {
public:
    // Connects and checks that the queue exists, accepts jobs and is not stopped; throws when not.
    explicit PrintQueue(const QString &name);
    ~PrintQueue();
    PrintQueue(const PrintQueue &) = delete;
    PrintQueue &operator=(const PrintQueue &) = delete;

    // Send bytes as one raw job and wait until it is completed, for at most jobTimeout(). A job that
    // is aborted, canceled or not done in time (cancelled then, so it cannot print later), or a printer
    // that stops meanwhile, throws.
    void print(const QByteArray &bytes);

    // What keeps the queue from taking a printout (missing, stopped, refusing jobs, no server), or
    // nullopt when it would take one. Asks the server, prints nothing.
    static std::optional<QString> problem(const QString &name);

    // How long print() waits for a job to complete, in milliseconds.
    static void setJobTimeout(int milliseconds);
    static int jobTimeout();

private:
    // Between two looks at a job: a tenth of a second, the window still painting on its own thread.
    static void pauseWhileWaiting();

    QString m_name;
    std::unique_ptr<CupsQueue> m_queue;
};

} // namespace nalo
