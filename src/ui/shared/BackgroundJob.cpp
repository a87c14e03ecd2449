/*
 * Runs one long job on a pool thread while the calling thread turns a local event loop, so
 * painting and timers go on there but the busy window takes no input. The worker writes its
 * progress into shared atomics, and a timer on the calling thread copies them to the bar. A
 * failure is stored in a local that is read once the worker has ended, then returned instead of
 * thrown.
 */
#include "shared/BackgroundJob.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressBar>
#include <QShortcut>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace nalo::ui::detail {

namespace {

// Swallows the user's input to the busy window (and its children) while letting paints through.
class InputBlocker : public QObject {
public:
    // Filtering at the application covers children created while the job runs, with no filter on
    // each widget.
    explicit InputBlocker(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A key of the window reaches its QShortcut, which is no widget: it counts as the window's.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (const auto *shortcut = qobject_cast<QShortcut *>(watched))
            widget = shortcut->parentWidget();
        if (!widget || !m_window || (widget != m_window && !m_window->isAncestorOf(widget)))
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::InputMethod:
        case QEvent::Drop: return true;
        // A close event starts out accepted, so swallowing it alone would still let the window
        // close.
        case QEvent::Close: event->ignore(); return true;
        default: return false;
        }
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

std::optional<NaloError> runBusy(const BusyView &view, const std::function<void(Progress &)> &job)
{
    SharedProgress progress;
    std::optional<NaloError> failure;

    QList<QTimer *> paused;
    for (QTimer *timer : view.timers)
        if (timer && timer->isActive()) {
            timer->stop();
            paused << timer;
        }
    InputBlocker blocker(view.window);
    if (view.bar) {
        view.bar->setRange(0, 100);
        view.bar->setValue(0);
        view.bar->show();
        view.bar->raise();
    }
    if (view.picture) {
        view.picture->show();
        view.picture->raise();
    }
    QTimer follow;
    follow.setInterval(50);
    QObject::connect(&follow, &QTimer::timeout, [&] {
        const qint64 total = progress.total();
        // The total stays 0 until the first report, so this test also prevents a division by zero;
        // 30 of 120 gives 25.
        if (view.bar && total > 0)
            view.bar->setValue(int(qBound(qint64(0), progress.done() * 100 / total, qint64(100))));
    });
    follow.start();

    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    // The lambda captures locals by reference, so this function must not return before the worker
    // has ended.
    watcher.setFuture(QtConcurrent::run([&] {
        try {
            job(progress);
        } catch (const NaloError &error) {
            failure = error;
        } catch (const std::exception &error) {
            failure = NaloError(err::InvalidArgument, QString::fromLocal8Bit(error.what()));
        }
    }));
    // A job that ends just after this test still ends the loop, because the loop itself delivers
    // the watcher's finished event.
    if (!watcher.isFinished())
        loop.exec();
    watcher.waitForFinished();

    follow.stop();
    if (view.bar) {
        view.bar->setValue(100);
        view.bar->hide();
    }
    if (view.picture)
        view.picture->hide();
    for (QTimer *timer : paused)
        timer->start();
    return failure;
}

} // namespace nalo::ui::detail
