#include "startup/Startup.h"
#include "utilities/About.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

// --help and --version are answered before the application object exists: they need no display, and a
// QApplication without one ends the program.
int answeredWithoutWindow(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("nalosale %s\n", qPrintable(nalo::utilities::programVersion()));
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs("用法：nalosale [門市資料夾]\n\n"
                       "開啟門市的銷貨畫面。沒有指定資料夾時，在目前的資料夾開啟；\n"
                       "資料夾裡要有 naloctl init 建立的 nalo.mdb。\n\n"
                       "選項：\n"
                       "  -h, --help  顯示說明\n"
                       "  --version   顯示版本\n\n"
                       "門市的建立與批次工作：naloctl --help；說明書：man nalosale\n",
                       stdout);
            return 0;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const int done = answeredWithoutWindow(argc, argv); done >= 0)
        return done;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("NaloSale"));
    nalo::setUpChineseInterface(app);
    // An optional store folder (the desktop entry gives ~/NaloSale); Qt has taken its own options out.
    return nalo::runSalesCounter(app, QApplication::arguments().mid(1));
}
