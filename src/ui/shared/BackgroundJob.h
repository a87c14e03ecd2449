#pragma once

#include "shared/NaloError.h"
#include "shared/Progress.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <optional>

class QProgressBar;
class QTimer;

namespace nalo::ui {

// What a window shows and stops while one of its long jobs runs.
struct BusyView {
    QWidget *window = nullptr;   // takes no input while the job runs (it still repaints)
    QWidget *picture = nullptr;  // the "please wait" picture, shown while the job runs
    QProgressBar *bar = nullptr; // follows the job's progress, shown with the picture
    QList<QTimer *> timers;      // paused for the job; those that were running run again after
};

namespace detail {

// The progress of a job on its worker thread, read by the window's thread on a timer of its own, so a
// job reporting every line costs two stores and the event queue never floods.
class SharedProgress : public Progress {
public:
    void report(qint64 done, qint64 total) override
    {
        m_done.store(done, std::memory_order_relaxed);
        m_total.store(total, std::memory_order_relaxed);
    }
    qint64 done() const { return m_done.load(std::memory_order_relaxed); }
    qint64 total() const { return m_total.load(std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
};

// Runs job on a worker thread and waits for it in a local event loop (so the window repaints and the
// bar moves) while view is busy. The job's NaloError (or any other exception, as error 5) is returned
// for the caller's thread to rethrow.
std::optional<NaloError> runBusy(const BusyView &view, const std::function<void(Progress &)> &job);

} // namespace detail

// Run a long job on a worker thread while the window shows view's picture and progress bar, takes no
// other input and pauses its timers; returns the job's result once it is done, or throws its NaloError.
// The job must open its own Connection: a connection belongs to the thread that made it.
template <typename Result> Result runInBackground(const BusyView &view, const std::function<Result(Progress &)> &job)
{
    std::optional<Result> result;
    const std::optional<NaloError> failure = detail::runBusy(view, [&](Progress &progress) { result = job(progress); });
    if (failure)
        throw *failure;
    return std::move(*result);
}

inline void runInBackground(const BusyView &view, const std::function<void(Progress &)> &job)
{
    if (const std::optional<NaloError> failure = detail::runBusy(view, job))
        throw *failure;
}

} // namespace nalo::ui
