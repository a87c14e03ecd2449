// The About box over a real sales screen: what it shows, the animation, the two addresses, the drag.

#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "counter/SalesScreen.h"
#include "ui_SalesScreen.h"
#include "utilities/About.h"
#include "utilities/AboutBox.h"
#include "utilities/OwnedWindow.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QtTest>

using namespace nalo;

// Takes the addresses the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they arrived; the test compares the whole list, so a repeated or
    // swapped address shows up too.
    QList<QUrl> opened;
public slots:
    // Called by name through Qt's meta-object system, so it has to stay a slot named open that
    // takes one QUrl.
    void open(const QUrl &url) { opened << url; }
};

// The tests each build a store, then the scripted dialogs, then a sales screen. Locals die in
// reverse order, so the screen goes before the two objects set up ahead of it.
class tst_AboutBox : public QObject {
    Q_OBJECT

    static AboutBox *openFromTheMenu(SalesScreen &w)
    {
        w.form()->actionAbout->trigger();
        return windows::openWindow<AboutBox>();
    }

    // Here button is the one that changed and held is the state after the event: a press counts
    // its own button in held, a release does not, and a move passes NoButton as button. The local
    // position is worked out from where the target stands at the moment of the call, so global
    // points stay right while the box moves under them.
    static void mouse(QWidget *target, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, target->mapFromGlobal(QPointF(global)), QPointF(global), button, held, Qt::NoModifier);
        // Delivered directly and at once, without the real pointer. A mouse event the target
        // ignores still goes on to its parent, so one sent to a label can reach the box.
        QApplication::sendEvent(target, &event);
    }

    static void click(QWidget *target, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint at = target->mapToGlobal(target->rect().center());
        mouse(target, QEvent::MouseButtonPress, at, button, button);
        mouse(target, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }

private slots:
    void theMenuShowsTheBoxWithItsAnimation()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        w.show();
        QVERIFY(w.form()->actionAbout->isEnabled());
        // A guarded pointer, because the box is destroyed before the test ends and the wait for
        // that relies on the pointer turning null.
        QPointer<AboutBox> box = openFromTheMenu(w);
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QVERIFY(box->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(box->windowTitle().isEmpty());

        QCOMPARE(box->lbl[0]->text(), QString("關於NaloPOS"));
        QVERIFY(box->lbl[0]->font().bold());
        QCOMPARE(box->lbl[3]->text(), QString("程式設計："));
        QCOMPARE(box->Label1->text(), utilities::aboutContact().programmer);
        QCOMPARE(box->lbl[1]->text(), QString("Email："));
        QCOMPARE(box->lbl[2]->text(), utilities::aboutContact().email);
        QCOMPARE(box->lbl[4]->text(), QString("我的個人網站："));
        QCOMPARE(box->lbl[5]->text(), utilities::aboutContact().site);
        const auto *version = box->findChild<QLabel *>("lblVersion");
        QVERIFY(version && version->text().contains(utilities::programVersion()));
        QCOMPARE(box->cmdOK->text(), QString("OK"));
        QCOMPARE(box->cmdOK->accessibleName(), QString("OK"));
        QCOMPARE(box->lbl[2]->accessibleName(), utilities::aboutContact().email);
        QCOMPARE(box->lbl[2]->accessibleDescription(), QString("Email："));
        QVERIFY(!box->Gif1->accessibleName().isEmpty());

        // The animation the build puts beside the program, playing.
        QVERIFY(box->movie()->isValid());
        QCOMPARE(QFileInfo(box->movie()->fileName()).absolutePath(), QCoreApplication::applicationDirPath());
        // A still picture, or a format whose frames cannot be counted, fails here.
        QVERIFY(box->movie()->frameCount() > 1);
        QCOMPARE(box->movie()->state(), QMovie::Running);
        QCOMPARE(box->Gif1->movie(), box->movie());

        // The hand over the two addresses only.
        QCOMPARE(box->lbl[2]->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(box->lbl[5]->cursor().shape(), Qt::PointingHandCursor);
        // Asking these for their cursor shape would give one inherited from a parent; the
        // attribute tells whether the widget was given a cursor of its own.
        for (QWidget *plain : std::initializer_list<QWidget *>{box, box->lbl[0], box->lbl[1], box->lbl[3], box->lbl[4],
                                                               box->Label1, box->Gif1})
            QVERIFY2(!plain->testAttribute(Qt::WA_SetCursor), qPrintable(plain->objectName()));

        QCOMPARE(openFromTheMenu(w), box.data()); // one box at a time
        box->cmdOK->click();
        // Deletion may wait for the event loop, which this check keeps running until the pointer
        // clears.
        QTRY_VERIFY(!box);
        QVERIFY(dialogs.messages.isEmpty());
    }

    void withoutItsFileThePictureStaysEmpty()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        QTemporaryDir empty;
        // Built directly rather than through the menu, so that an empty folder can be passed as
        // the place to look for the animation.
        AboutBox box(w, dialogs, empty.path());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(!box.movie()->isValid());
        QVERIFY(!box.Gif1->movie());
        QVERIFY(dialogs.messages.isEmpty());
    }

    void onlyTheTwoAddressesOpen()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        w.show();
        AboutBox *box = openFromTheMenu(w);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        UrlCatcher catcher;
        // From here on, addresses of these two schemes go to the catcher instead of the desktop.
        QDesktopServices::setUrlHandler("mailto", &catcher, "open");
        QDesktopServices::setUrlHandler("https", &catcher, "open");

        for (QWidget *caption : std::initializer_list<QWidget *>{box->lbl[0], box->lbl[1], box->lbl[3], box->lbl[4],
                                                                 box->Label1, box->Gif1})
            click(caption);
        click(box->lbl[2], Qt::RightButton);
        // Checked before the left clicks on the addresses, so whatever is caught later comes from
        // those two alone.
        QVERIFY(catcher.opened.isEmpty());

        click(box->lbl[2]);
        click(box->lbl[5]);
        // The opened site address ends in a slash that the label's text lacks.
        QCOMPARE(catcher.opened, QList<QUrl>({QUrl("mailto:" + utilities::aboutContact().email),
                                              QUrl(utilities::aboutContact().site + "/")}));
        QVERIFY(dialogs.messages.isEmpty());
        QVERIFY(box->isVisible());

        // Handlers hold for the whole process, and the next test needs https to reach the desktop
        // again.
        QDesktopServices::unsetUrlHandler("mailto");
        QDesktopServices::unsetUrlHandler("https");
    }

    void anAddressTheDesktopCannotOpenGetsAShortMessage()
    {
        if (QGuiApplication::platformName() != "offscreen")
            QSKIP("only the offscreen desktop is sure to open nothing");
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        AboutBox *box = openFromTheMenu(w);
        // Has to be set before the click that causes the warning; the test also fails if the
        // warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not support"));
        click(box->lbl[5]);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages[0].prompt.contains(utilities::aboutContact().site + "/"));
        QCOMPARE(dialogs.messages[0].title, QString("關於NaloPOS"));
        QVERIFY(box->isVisible());
    }

    void dragsByItsBodyWithTheLeftButtonAlone()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        AboutBox *box = openFromTheMenu(w);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        box->move(200, 150);
        const QPoint body(box->width() / 2, 4); // the margin above the heading
        // No child lies at this point, so the events go to the box's own surface.
        QVERIFY(!box->childAt(body));
        const QPoint start = box->mapToGlobal(body);

        // The pressed point stays under the pointer, move after move.
        mouse(box, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // Offsets count from the first press, not from the last move, so any drift would add up
        // and show. At step 3 the pointer is 30 right and 15 down, and the box must stand at 230,
        // 165.
        for (int step = 1; step <= 4; ++step) {
            mouse(box, QEvent::MouseMove, start + QPoint(10 * step, 5 * step), Qt::NoButton, Qt::LeftButton);
            QCOMPARE(box->pos(), QPoint(200 + 10 * step, 150 + 5 * step));
        }
        mouse(box, QEvent::MouseButtonRelease, start + QPoint(40, 20), Qt::LeftButton, Qt::NoButton);
        const QPoint dropped = box->pos();

        // The right button, or the left with the right, does not move it.
        const QPoint again = box->mapToGlobal(body);
        mouse(box, QEvent::MouseButtonPress, again, Qt::RightButton, Qt::RightButton);
        mouse(box, QEvent::MouseMove, again + QPoint(30, 30), Qt::NoButton, Qt::RightButton);
        QCOMPARE(box->pos(), dropped);
        // The right button is still down from the press above, so the left one joins it and both
        // are held during the next move.
        mouse(box, QEvent::MouseButtonPress, again + QPoint(30, 30), Qt::LeftButton, Qt::LeftButton | Qt::RightButton);
        mouse(box, QEvent::MouseMove, again + QPoint(60, 60), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
        QCOMPARE(box->pos(), dropped);
        // Both buttons are let go, right first, so no press is left over for the address check.
        mouse(box, QEvent::MouseButtonRelease, again + QPoint(60, 60), Qt::RightButton, Qt::LeftButton);
        mouse(box, QEvent::MouseButtonRelease, again + QPoint(60, 60), Qt::LeftButton, Qt::NoButton);

        // An address is no handle.
        const QPoint onAddress = box->lbl[2]->mapToGlobal(QPoint(2, 2));
        mouse(box->lbl[2], QEvent::MouseButtonPress, onAddress, Qt::LeftButton, Qt::LeftButton);
        // Sent to the label, as the press was; the box must stay put even if the label passes them
        // up.
        mouse(box->lbl[2], QEvent::MouseMove, onAddress + QPoint(25, 0), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(box->pos(), dropped);
    }
};

// Runs the private slots as tests under a QApplication; the static helpers stand outside that
// section and are not run by themselves.
QTEST_MAIN(tst_AboutBox)
#include "tst_AboutBox.moc"
