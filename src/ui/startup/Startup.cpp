#include "startup/Startup.h"

#include "QtDialogs.h"
#include "counter/SalesScreen.h"
#include "data/StoreCheck.h"
#include "data/StoreFolderLock.h"
#include "products/BarcodeQueryWindow.h"
#include "setup/StoreFolder.h"
#include "shared/NaloError.h"
#include "shared/NaloStyle.h"
#include "shared/ScreenPlaces.h"
#include "startup/AfterFirstPaint.h"
#include "startup/CaptionList.h"
#include "startup/QuitWhenPainted.h"
#include "utilities/StartupCalculator.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <utility>

namespace nalo {

namespace {
constexpr int kFramesSettleMs = 1000;
constexpr int kBesideAtLatestMs = 2000;

// The start-up calculator and the barcode query beside the counter, which stays the active window. With
// quitWhenPainted, prints "all shown N" once both have been painted and quits.
void showWindowsBeside(SalesScreen &sales, Dialogs &dialogs, bool quitWhenPainted)
{
    const QPointer<StartupCalculator> calculator = StartupCalculator::showBeside(sales);
    BarcodeQueryWindow *query = BarcodeQueryWindow::showBeside(sales, dialogs);
    // The window manager puts the frames on after the windows are shown, which moves and sizes them
    // one after the other: once it has, the small windows are placed again from the frames as they are.
    QTimer::singleShot(kFramesSettleMs, query, [calculator, query] {
        if (calculator)
            calculator->placeBesideMain();
        query->placeBeside();
    });
    sales.activateWindow();
    sales.raise();
    if (quitWhenPainted) {
        auto unpainted = std::make_shared<int>(2);
        const auto painted = [unpainted] {
            if (--*unpainted == 0) {
                printMoment("all shown");
                QCoreApplication::exit(0);
            }
        };
        new AfterFirstPaint(calculator, painted);
        new AfterFirstPaint(query, painted);
    }
}
} // namespace

void setUpChineseInterface(QApplication &app)
{
    QApplication::setStyle(new NaloStyle);
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::Taiwan), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    for (const QString &family : {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans TC")}) {
        if (QFontDatabase::families().contains(family)) {
            QFont font(family);
            font.setPointSize(11);
            // Chinese and Latin text needs no shaping: the characters map to their glyphs one for one, and
            // shaping every caption is a good part of the first paint.
            font.setStyleStrategy(QFont::PreferNoShaping);
            // Bold captions (the banner, the headings, a grid's header, which Qt sizes in bold) are this
            // face drawn heavier: the bold face is a font file of its own, megabytes the program would
            // map and read for a few captions.
            if (QFontDatabase::styles(family).contains(QStringLiteral("Regular")))
                font.setStyleName(QStringLiteral("Regular"));
            app.setFont(font);
            break;
        }
    }
}

int runSalesCounter(QApplication &app, const QStringList &arguments)
{
    QtDialogs dialogs;
    const auto refuseToStart = [&](const QString &text) {
        // Also one line on standard error, for a technician at a terminal or reading a service log.
        std::fprintf(stderr, "nalosale: %s\n", qPrintable(QString(text).replace(u'\n', u' ')));
        dialogs.message({text, QStringLiteral("Nalo賣場POS 無法啟動"), BoxIcon::Stop});
        return 1;
    };
    if (const std::optional<QString> problem = enterStoreFolder(arguments))
        return refuseToStart(*problem);
    // Held while the program runs: naloctl restore and doctor see that the store is open.
    const std::unique_ptr<StoreFolderLock> lock = StoreFolderLock::take(QDir::currentPath(), StoreFolderLock::Shared);
    if (!lock && StoreFolderLock::inUse(QDir::currentPath()))
        return refuseToStart(
            QStringLiteral("門市資料夾 %1 正在還原門市資料庫，請稍後再啟動程式。").arg(QDir::currentPath()));
    std::unique_ptr<Connection> connection;
    if (const std::optional<QString> problem = openStore(connection))
        return refuseToStart(*problem);

    std::unique_ptr<SalesScreen> window;
    try {
        window = std::make_unique<SalesScreen>(dialogs, std::move(connection));
    } catch (const NaloError &error) {
        return refuseToStart(QStringLiteral("無法開啟門市資料庫 nalo.mdb：\n%1").arg(error.detail()));
    }
    // Placed by us, not by the window manager, so the windows beside it find room on the screen.
    if (const QScreen *screen = window->QWidget::screen())
        window->move(ui::places::salesScreen(screen->availableGeometry(), window->frameGeometry().size(),
                                             ui::places::kBesideWidth));
    // Benchmarks and smoke tests measure the way to the painted windows and stop there: "1" at the sales
    // screen's first paint, "all" once the windows beside it have been painted as well; "captions:FILE"
    // writes what the first paint painted into FILE (the start-up benchmark's yardstick paints it).
    const QByteArray quitWhenShown = qgetenv("NALO_QUIT_WHEN_SHOWN");
    SalesScreen *sales = window.get();
    // The windows beside the counter are made once it has been painted: the cashier sees the counter
    // first, and its first paint does not wait for two more windows and their captions. A counter that
    // is not painted soon (started minimised, say) gets them all the same.
    const auto painted = [sales, &dialogs, quitWhenShown, done = std::make_shared<bool>(false)] {
        if (std::exchange(*done, true))
            return;
        if (quitWhenShown == "1") {
            printMoment("shown");
            QCoreApplication::exit(0);
            return;
        }
        if (quitWhenShown.startsWith("captions:")) {
            QCoreApplication::exit(writeCaptionList(sales, QString::fromLocal8Bit(quitWhenShown.mid(9))) ? 0 : 1);
            return;
        }
        if (quitWhenShown == "all")
            printMoment("shown");
        showWindowsBeside(*sales, dialogs, quitWhenShown == "all");
    };
    new AfterFirstPaint(sales, painted);
    QTimer::singleShot(kBesideAtLatestMs, sales, painted);
    window->show();
    // The counter is where the cashier types: it stays the active window beside any other shown at start.
    window->activateWindow();
    window->raise();
    return app.exec();
}

} // namespace nalo
