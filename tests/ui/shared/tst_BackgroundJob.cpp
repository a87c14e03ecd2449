// A long job on its worker thread: the window shows its picture and a progress bar that moves, takes no
// input, pauses its timers and gets the job's result or its error back.

#include "shared/BackgroundJob.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace nalo;
using namespace nalo::ui;

class tst_BackgroundJob : public QObject {
    Q_OBJECT

    struct Window {
        QWidget window;
        QLabel *picture = new QLabel(&window);
        QProgressBar *bar = new QProgressBar(&window);
        QLineEdit *field = new QLineEdit(&window);
        QTimer timer;
        QTimer stopped;
        BusyView view() { return {&window, picture, bar, {&timer, &stopped}}; }
        Window()
        {
            picture->hide();
            bar->hide();
            timer.start(1000);
            window.show();
            field->setFocus();
        }
    };

private slots:
    void theWindowWaitsWithItsPictureAndAMovingBar()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QList<int> barValues;
        bool pictureShown = false, timerPaused = false;
        // A key of the window's (the sales screen's F12 checks out) waits as well.
        int pressed = 0;
        QShortcut key(QKeySequence(Qt::Key_F12), &w.window);
        connect(&key, &QShortcut::activated, [&] { ++pressed; });
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            barValues << w.bar->value();
            pictureShown = pictureShown || w.picture->isVisible();
            timerPaused = timerPaused || !w.timer.isActive();
            QTest::keyClick(w.field, Qt::Key_X); // the cashier keeps typing
            QTest::keyClick(w.field, Qt::Key_F12);
        });
        watch.start(20);

        const Qt::HANDLE caller = QThread::currentThreadId();
        const int result = runInBackground<int>(w.view(), [&](Progress &progress) {
            const bool ownThread = QThread::currentThreadId() != caller;
            for (int line = 1; line <= 40; ++line) {
                QThread::msleep(10);
                progress.report(line, 40);
            }
            return ownThread ? 42 : -1;
        });
        watch.stop();

        QCOMPARE(result, 42);
        QVERIFY(pictureShown && timerPaused);
        QVERIFY(!w.picture->isVisible() && !w.bar->isVisible());
        QVERIFY(w.timer.isActive());    // running before, running again
        QVERIFY(!w.stopped.isActive()); // stopped before, stays stopped
        QVERIFY(w.field->text().isEmpty());
        QCOMPARE(pressed, 0);
        QTest::keyClick(w.field, Qt::Key_F12);
        QCOMPARE(pressed, 1); // and works again after
        // The bar moved through the job, not just from 0 to the end.
        QVERIFY2(std::any_of(barValues.cbegin(), barValues.cend(), [](int v) { return v > 10 && v < 90; }),
                 qPrintable(QString::number(barValues.size())));
    }

    void theJobsErrorComesBack()
    {
        Window w;
        try {
            runInBackground(w.view(), [](Progress &) { throw NaloError(err::FileNotFound, "pnmaster.txt"); });
            QFAIL("no error");
        } catch (const NaloError &e) {
            QCOMPARE(e.number(), err::FileNotFound);
            QCOMPARE(e.detail(), QString("pnmaster.txt"));
        }
        QVERIFY(!w.picture->isVisible());
        QVERIFY(w.timer.isActive());
    }
};

QTEST_MAIN(tst_BackgroundJob)
#include "tst_BackgroundJob.moc"
