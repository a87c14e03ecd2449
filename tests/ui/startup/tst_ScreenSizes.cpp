// The start-up windows on real screens: the real nalosale on an X server of 800×600, 1024×768 and
// 1366×768 (Xvfb) under an ordinary window manager (openbox), read from outside with xwininfo and
// xprop. The sales screen fits every screen; from 1024×768 on it, the calculator and the barcode
// query are wholly on the screen and apart. The window manager is told a fixed size (so it offers
// no maximise), and a minimised sales screen comes back when another window of the program is
// activated. With NALO_SCREENSHOTS=FOLDER each screen is also saved there as a PNG. The keyboard test
// of the sales screen runs once more on the X server with the accessibility bridge really on.

#include "NaloctlRun.h"

#include <QImage>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct Frame {
    QString id;
    QRect rect; // the frame on the screen, title bar and borders included
};

// A program run to its end; its standard output.
// An X server of this size for as long as it lives.
class XServer {
public:
    explicit XServer(const QSize &screen)
    {
        const QString depth = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
        m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", depth, "-nolisten", "tcp"});
        if (m_server.waitForReadyRead(30000))
            m_display = ":" + QString::fromLatin1(m_server.readAllStandardOutput()).trimmed();
    }
    ~XServer()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

QString run(const QString &program, const QStringList &arguments, const QString &display)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The top-level windows of the program by title, with their frames.
QMap<QString, Frame> frames(const QString &display)
{
    QMap<QString, Frame> found;
    // 0x400006 "Nalo賣場POS": ("nalosale" "NaloSale")  784x563+1+20  +1+20
    static const QRegularExpression line(
        QStringLiteral("^\\s*(0x[0-9a-f]+) \"([^\"]+)\": \\(\"nalosale\" \"NaloSale\"\\)"
                       "\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    for (const QString &text : run("xwininfo", {"-root", "-tree"}, display).split(u'\n')) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        const QString id = m.captured(1);
        const QRect client(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
        const QString extents = run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}, display);
        const QStringList e = extents.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
        if (e.size() != 4)
            continue; // not framed yet
        found.insert(m.captured(2), Frame{id, client.adjusted(-e[0].trimmed().toInt(), -e[2].trimmed().toInt(),
                                                              e[1].trimmed().toInt(), e[3].trimmed().toInt())});
    }
    return found;
}

// The root window as a PNG (xwd's dump of a 24-bit TrueColor screen).
bool saveScreen(const QString &display, const QString &path)
{
    QProcess xwd;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    xwd.setProcessEnvironment(env);
    xwd.start("xwd", {"-root", "-silent"});
    if (!xwd.waitForFinished(10000))
        return false;
    const QByteArray dump = xwd.readAllStandardOutput();
    const auto field = [&](int i) { return qFromBigEndian<quint32>(dump.constData() + 4 * i); };
    if (dump.size() < 100)
        return false;
    const int width = int(field(4)), height = int(field(5)), bytesPerPixel = int(field(11)) / 8;
    const int bytesPerLine = int(field(12)), pixels = int(field(0) + 12 * field(19));
    if (bytesPerPixel < 3 || dump.size() < pixels + qint64(bytesPerLine) * height)
        return false;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const uchar *>(dump.constData() + pixels + y * bytesPerLine);
        for (int x = 0; x < width; ++x) {
            const uchar *p = row + x * bytesPerPixel; // blue, green, red (least significant byte first)
            image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
        }
    }
    return image.save(path);
}

const QString kSales = QStringLiteral("Nalo賣場POS");
const QString kCalculator = QStringLiteral("計算機");
const QString kQuery = QStringLiteral("產品條碼查詢");

} // namespace

class tst_ScreenSizes : public QObject {
    Q_OBJECT

    QTemporaryDir m_store;

private slots:
    void initTestCase()
    {
        for (const char *tool : {"Xvfb", "openbox", "xwininfo", "xprop", "xdotool", "xwd", "dbus-run-session"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool); // ./run test installs them
        QCOMPARE(nalo::test::naloctl(QDir::tempPath(), {"demo", m_store.filePath("store")}).code, 0);
    }

    void theStartupWindowsFitTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("800x600") << QSize(800, 600);
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1366x768") << QSize(1366, 768);
    }

    void theStartupWindowsFitTheScreen()
    {
        QFETCH(QSize, screen);
        const XServer server(screen);
        const QString display = server.display();
        QVERIFY(!display.isEmpty());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        QProcess manager;
        manager.setProcessEnvironment(env);
        manager.start("openbox", {});
        QTRY_VERIFY_WITH_TIMEOUT(run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, display).contains("window id"),
                                 30000);
        const auto stopManager = qScopeGuard([&] {
            manager.terminate();
            manager.waitForFinished(5000);
        });

        QProcess program;
        env.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(env);
        program.start(qEnvironmentVariable("NALO_NALOSALE"), {m_store.filePath("store")});
        const auto stopProgram = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(5000);
        });
        QTRY_COMPARE_WITH_TIMEOUT(frames(display).size(), 3, 30000);
        QTest::qWait(2000); // the frames settle and the small windows are placed again
        const QMap<QString, Frame> shown = frames(display);
        QCOMPARE(shown.size(), 3);
        const QRect area(QPoint(0, 0), screen);
        const QRect sales = shown[kSales].rect;
        const QString where = QStringLiteral("sales %1,%2 %3x%4; calculator %5,%6 %7x%8; query %9,%10 %11x%12")
                                  .arg(sales.x())
                                  .arg(sales.y())
                                  .arg(sales.width())
                                  .arg(sales.height())
                                  .arg(shown[kCalculator].rect.x())
                                  .arg(shown[kCalculator].rect.y())
                                  .arg(shown[kCalculator].rect.width())
                                  .arg(shown[kCalculator].rect.height())
                                  .arg(shown[kQuery].rect.x())
                                  .arg(shown[kQuery].rect.y())
                                  .arg(shown[kQuery].rect.width())
                                  .arg(shown[kQuery].rect.height());
        QVERIFY2(area.contains(sales), qPrintable(where));
        for (const QString &small : {kCalculator, kQuery})
            QVERIFY2(area.contains(shown[small].rect), qPrintable(small + ": " + where));
        if (screen.width() >= 1024 && screen.height() >= 768) {
            QVERIFY2(!sales.intersects(shown[kCalculator].rect), qPrintable(where));
            QVERIFY2(!sales.intersects(shown[kQuery].rect), qPrintable(where));
            QVERIFY2(!shown[kCalculator].rect.intersects(shown[kQuery].rect), qPrintable(where));
        }
        if (const QString folder = qEnvironmentVariable("NALO_SCREENSHOTS"); !folder.isEmpty())
            QVERIFY(saveScreen(
                display,
                QDir(folder).filePath(QStringLiteral("start-up-%1x%2.png").arg(screen.width()).arg(screen.height()))));

        // What the window manager is told: one size, so it offers no maximise.
        const QString id = shown[kSales].id;
        const QString hints = run("xprop", {"-id", id, "WM_NORMAL_HINTS"}, display);
        static const QRegularExpression minimum("minimum size: (\\d+ by \\d+)"),
            maximum("maximum size: (\\d+ by \\d+)");
        const QRegularExpressionMatch low = minimum.match(hints), high = maximum.match(hints);
        QVERIFY2(low.hasMatch() && high.hasMatch() && low.captured(1) == high.captured(1), qPrintable(hints));
        const QString actions = run("xprop", {"-id", id, "_NET_WM_ALLOWED_ACTIONS"}, display);
        QVERIFY2(actions.contains("_NET_WM_ACTION_MOVE") && !actions.contains("MAXIMIZE"), qPrintable(actions));

        // Minimised (there is no task bar to bring it back), it comes back as soon as another window of
        // the program is active.
        run("xdotool", {"windowminimize", id}, display);
        run("xdotool", {"windowactivate", shown[kCalculator].id}, display);
        QTRY_VERIFY_WITH_TIMEOUT(run("xprop", {"-id", id, "WM_STATE"}, display).contains("Normal"), 5000);
        QVERIFY(run("xwininfo", {"-id", id}, display).contains("IsViewable"));
    }

    void theKeyboardSalesRunWithTheAccessibilityBridgeOn()
    {
        const XServer server(QSize(1024, 768));
        QVERIFY(!server.display().isEmpty());
        QProcess keyboard;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", server.display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        keyboard.setProcessEnvironment(env);
        keyboard.setProcessChannelMode(QProcess::MergedChannels);
        // The bridge speaks to the accessibility bus of a session bus of its own.
        keyboard.start("dbus-run-session", {"--", QCoreApplication::applicationDirPath() + "/tst_SalesScreenKeyboard"});
        QVERIFY(keyboard.waitForFinished(120000));
        const QByteArray output = keyboard.readAll();
        QVERIFY2(keyboard.exitStatus() == QProcess::NormalExit && keyboard.exitCode() == 0, output.constData());
    }
};

QTEST_GUILESS_MAIN(tst_ScreenSizes)
#include "tst_ScreenSizes.moc"
