// "門市匯出報表" on the sales screen: the question, Picture1 while the export runs with the totals panel's
// timer paused, the completion message with the full path, and a failed export reported with its path,
// leaving no file and Timer4 as it was.

#include "SalesScreenProbe.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "consolidation/StoreExport.h"
#include "counter/SalesScreen.h"
#include "platform/DeviceMap.h"
#include "shared/Today.h"
#include "ui_SalesScreen.h"

#include <QProgressBar>
#include <QtTest>

using namespace nalo;

namespace {

// What the screen looked like while a job ran, seen between the events of its wait.
struct Watch {
    // With an interval of 0 the timer fires whenever the event loop has nothing else to do, so it
    // samples the screen each time the running job lets events through.
    QTimer timer;
    // The flags stay true once set, so a single sighting during the job is enough.
    bool pictureShown = false;
    bool barShown = false;
    bool totalsTicking = false;
    explicit Watch(SalesScreen &w)
    {
        // The lambda refers to this object and to the screen, so a Watch must stay where it was
        // built and go before the screen does.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            pictureShown = pictureShown || w.form()->Picture1->isVisible();
            barShown = barShown || w.form()->Picture1->findChild<QProgressBar *>()->isVisible();
            // Timer4 counts only while the picture is up, because it may rightly run before and
            // after the job.
            totalsTicking = totalsTicking || (w.form()->Picture1->isVisible() && test::inside(w).Timer4.isActive());
        });
        timer.start(0);
    }
};

} // namespace

// Each test drives the menu action and then reads what the scripted dialogs recorded. The device
// map names "desktop" as the export folder, which the tests look into afterwards.
class tst_ExportDay : public QObject {
    Q_OBJECT
private slots:
    // The fixed day gives the file name its 20030512; the A01 after it is the sample profile's
    // 地區等級.
    void init() { today::set(QDate(2003, 5, 12)); }
    void cleanup() { today::set(QDate()); }

    void exportsFromTheMenu()
    {
        test::TestStore store;
        DeviceMap::write(store.path(DeviceMap::kFile), "lpt1.txt", "com1", "com2", "desktop", "vbsamp");
        store.insertSale({});
        // Each pass copies the table onto itself, so the single row becomes 2, 4, 8 and, after
        // eleven passes, 2048.
        for (int i = 0; i < 11; ++i) // 2048 rows: the job takes long enough to be seen
            store.exec("INSERT INTO 銷售主檔 SELECT * FROM 銷售主檔");
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        // A child widget counts as visible only when its window is shown, so without this the
        // watch would never see the picture.
        w.show();
        QVERIFY(w.form()->actionExportData->isEnabled());

        Watch watch(w);
        w.form()->actionExportData->trigger();
        const QString path = store.path("desktop/20030512A01nalosale2.txt");
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.messages[0].prompt, QString("     確定要匯出檔案？        "));
        QCOMPARE(dialogs.messages[0].title, QString("匯出檔案？"));
        QCOMPARE(dialogs.messages[0].icon, BoxIcon::Question);
        QCOMPARE(dialogs.messages[0].buttons, BoxButtons::YesNo);
        QCOMPARE(dialogs.messages[1].prompt, "      " + path + "日報表匯出完成     ");
        QCOMPARE(dialogs.messages[1].title, QString("工作完成"));
        QCOMPARE(dialogs.messages[1].icon, BoxIcon::None);
        // The rows are all alike and take 114 bytes each, so the file has 233,472 bytes.
        QCOMPARE(QFileInfo(path).size(), 2048 * 114);
        QVERIFY(watch.pictureShown && watch.barShown);
        QVERIFY(!watch.totalsTicking);
        QVERIFY(!w.form()->Picture1->isVisible());
        QVERIFY(test::inside(w).Timer1.isActive() && test::inside(w).Timer2.isActive());
    }

    void noExportsNothing()
    {
        test::TestStore store;
        DeviceMap::write(store.path(DeviceMap::kFile), "lpt1.txt", "com1", "com2", "desktop", "vbsamp");
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        // Has to be queued before the action runs; with no answer queued, as in the test above,
        // the export goes ahead.
        dialogs.answers << Answer::No;
        w.form()->actionExportData->trigger();
        QCOMPARE(dialogs.messages.size(), 1);
        // Nothing here creates the folder, so its absence shows that the refusal came before any
        // work on disk.
        QVERIFY(!QFileInfo::exists(store.path("desktop")));
    }

    void aFailedExportIsReported_data()
    {
        // Timer4 is tried both stopped and running, since code that always restarts it after a
        // failure would pass the second row only.
        QTest::addColumn<bool>("totalsRunning");
        QTest::newRow("totals refreshed already") << false;
        QTest::newRow("totals refresh due") << true;
    }

    void aFailedExportIsReported()
    {
        QFETCH(bool, totalsRunning);
        test::TestStore store;
        DeviceMap::write(store.path(DeviceMap::kFile), "lpt1.txt", "com1", "com2", "desktop", "vbsamp");
        store.insertSale({});
        const QString path = store.path("desktop/20030512A01nalosale2.txt");
        // A folder of that name blocks the write whatever rights the user running the test has. It
        // also creates "desktop" itself.
        QVERIFY(QDir().mkpath(path)); // a folder where the file goes
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        w.show();
        // Set after show(), right before the action, so that nothing done while the screen opens
        // decides the state being tested.
        if (totalsRunning)
            test::inside(w).Timer4.start();
        else
            test::inside(w).Timer4.stop();

        w.form()->actionExportData->trigger();
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.messages[1].prompt, generalErrorPrompt(err::PathFileAccess));
        QCOMPARE(dialogs.messages[1].title, QString("程式錯誤"));
        QVERIFY2(dialogs.messages[1].detail.contains(path), qPrintable(dialogs.messages[1].detail));
        QVERIFY(!w.form()->Picture1->isVisible());
        QCOMPARE(test::inside(w).Timer4.isActive(), totalsRunning);
        QVERIFY(QFileInfo(path).isDir());
        // Hidden files are listed too, so a half-written file under a dotted name would be
        // noticed.
        QCOMPARE(QDir(store.path("desktop")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_MAIN(tst_ExportDay)
#include "tst_ExportDay.moc"
