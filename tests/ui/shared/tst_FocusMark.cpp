// The focus mark of the program's style, read from the pixels the sales screen draws: a ring at least
// two pixels wide around the focused field, button, choice or grid cell, which stands out at least
// 3:1 against what is around it, and none without the focus.

#include "Contrast.h"
#include "ModalWindows.h"
#include "SalesScreenProbe.h"
#include "ScriptedDialogs.h"
#include "TestStore.h"
#include "counter/SalesScreen.h"
#include "shared/NaloStyle.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

using namespace nalo;

namespace {

using test::contrast;

struct Ring {
    int width = 0;  // pixels of the mark's colour in a row
    QColor inside;  // the first pixel after them
    QColor outside; // the pixel before them (or the first one of the line)
};

// Going from start by step: the first run of the mark's colour (a choice's ring is around its caption).
// A ring that starts at the image's edge has around it what is behind the widget (background).
Ring ringAt(const QImage &image, QPoint at, QPoint step, const QColor &background)
{
    Ring ring;
    const QRgb mark = NaloStyle::kFocusColour.rgb();
    QColor before = background;
    for (int i = 0; i < 40 && image.rect().contains(at); ++i, at += step) {
        if (image.pixel(at) == mark) {
            ring.outside = before;
            while (image.rect().contains(at) && image.pixel(at) == mark) {
                ++ring.width;
                at += step;
            }
            if (image.rect().contains(at))
                ring.inside = image.pixelColor(at);
            return ring;
        }
        before = image.pixelColor(at);
    }
    return ring;
}

} // namespace

class tst_FocusMark : public QObject {
    Q_OBJECT

    // The ring where the left and the top edge of rect (in widget's pixels) cross its middle.
    static void checkRing(QWidget *widget, const QRect &rect, const QString &what)
    {
        const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = image.devicePixelRatio();
        const QRect r(QPoint(int(rect.left() * ratio), int(rect.top() * ratio)), rect.size() * ratio);
        for (const auto &[start, step] : {std::pair{QPoint(r.left(), r.center().y()), QPoint(1, 0)},
                                          std::pair{QPoint(r.center().x(), r.top()), QPoint(0, 1)}}) {
            const Ring ring = ringAt(image, start, step, widget->parentWidget()->palette().color(QPalette::Window));
            QVERIFY2(ring.width >= NaloStyle::kFocusWidth, qPrintable(what + ": no ring of 2 pixels"));
            QVERIFY2(contrast(NaloStyle::kFocusColour, ring.inside) >= 3.0,
                     qPrintable(what + ": " + ring.inside.name() + " inside the ring"));
            QVERIFY2(contrast(NaloStyle::kFocusColour, ring.outside) >= 3.0,
                     qPrintable(what + ": " + ring.outside.name() + " outside the ring"));
        }
    }

    static bool anyMark(QWidget *widget)
    {
        const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == NaloStyle::kFocusColour.rgb())
                    return true;
        return false;
    }

private slots:
    void initTestCase() { QApplication::setStyle(new NaloStyle); }

    void everyKindOfControlShowsItsFocus()
    {
        test::TestStore store;
        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 2, 150, 300});
        store.insert("臨時銷售檔", {"67890", "鍵盤", 1, 500, 500});
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        test::showActive(w);

        // The yellow and the white fields, a button, a choice, a box.
        const QList<QWidget *> controls{test::inside(w).Text1[4],    test::inside(w).Text1[2],
                                        test::inside(w).Command1[0], test::inside(w).Command4,
                                        test::inside(w).Option1[3],  test::inside(w).Check1[0]};
        for (QWidget *control : controls) {
            QVERIFY2(!anyMark(control), qPrintable(control->objectName()));
            control->setFocus(Qt::TabFocusReason);
            QVERIFY(control->hasFocus());
            checkRing(control, control->rect(), control->objectName());
        }

        // A cell of the grid, on its selected line.
        test::inside(w).DataGrid1->setFocus(Qt::TabFocusReason);
        test::inside(w).DataGrid1->setCurrentIndex(w.Adodc1()->index(1, 3));
        QWidget *cells = test::inside(w).DataGrid1->viewport();
        checkRing(cells, test::inside(w).DataGrid1->visualRect(test::inside(w).DataGrid1->currentIndex()), "grid cell");
        test::inside(w).Text1[4]->setFocus();
        QVERIFY(!anyMark(cells));
    }

    // A sale without lines has no cell to carry the mark: the grid's frame does, until a line comes.
    void theEmptyGridShowsItsFocus()
    {
        test::TestStore store;
        test::ScriptedDialogs dialogs;
        SalesScreen w(dialogs);
        test::showActive(w);
        QVERIFY(!anyMark(test::inside(w).DataGrid1));
        test::inside(w).DataGrid1->setFocus(Qt::TabFocusReason);
        QVERIFY(test::inside(w).DataGrid1->hasFocus());
        checkRing(test::inside(w).DataGrid1, test::inside(w).DataGrid1->rect(), "empty grid");

        store.insert("臨時銷售檔", {"12345", "光學滑鼠", 2, 150, 300});
        w.refreshGrid();
        test::inside(w).DataGrid1->setCurrentIndex(w.Adodc1()->index(0, 0));
        QVERIFY(test::inside(w).DataGrid1->hasFocus());
        // Along the bottom of the grid, below its one line: no frame mark left.
        const QImage image = test::inside(w).DataGrid1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint bottom(0, int((test::inside(w).DataGrid1->height() - 6) * image.devicePixelRatio()));
        QCOMPARE(ringAt(image, bottom, QPoint(1, 0), Qt::white).width, 0);
    }
};

QTEST_MAIN(tst_FocusMark)
#include "tst_FocusMark.moc"
