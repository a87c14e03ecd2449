/*
 * Creates a demonstration store in the one folder named on the command line and prints what was
 * made. Parsing and the argument count come first, then DemoStore::create does the work, and its
 * summary supplies the folder and the counts of the report. Each failure returns before any of the
 * report is written.
 */
#include "Cli.h"
#include "platform/DeviceMap.h"
#include "setup/DemoStore.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QDir>

namespace nalo::cli {

int runDemo(const QStringList &arguments)
{
    const CommandLine line{
        QStringLiteral("demo"),
        QStringLiteral("資料夾"),
        QStringLiteral("在資料夾（沒有就建立）做一家示範門市：nalo.mdb 含門市資料、約 2000 筆料號主檔與\n"
                       "新產品編號，同樣商品的 pnmaster.txt，以及把印表機與序列埠導到檔案的 nalosale.ini。\n"
                       "資料夾裡已經有 nalo.mdb、pnmaster.txt 或 nalosale.ini 就不做。"),
        {}};
    QCommandLineParser parser;
    // A value from parse is the exit code to return at once; an empty optional means the command
    // goes on.
    if (const std::optional<int> done = parse(parser, line, arguments))
        return *done;
    const QStringList folders = parser.positionalArguments();
    if (folders.size() != 1)
        return fail(QStringLiteral("demo 要一個資料夾參數，例如 naloctl demo ~/nalo-demo\n請看 naloctl demo --help"),
                    kUsage);

    // Declared outside the try so that the report can read it; since the catch returns, the code
    // after it sees a completed summary.
    DemoStore::Summary made;
    try {
        made = DemoStore::create(folders.first());
    } catch (const NaloError &e) {
        return fail(QStringLiteral("無法建立示範門市：%1").arg(e.detail()));
    }
    const QDir dir(made.folder);
    const StoreInfo profile = DemoStore::profile();
    out() << QStringLiteral("已在 %1 建立示範門市「%2」（攤位代號 %3，建檔日期 %4）：\n")
                 .arg(made.folder, profile.店別, profile.攤位代號, today::shortText())
          << QStringLiteral("  nalo.mdb：料號主檔 %1 筆，新產品編號 %2 筆\n").arg(made.products).arg(made.barcodes)
          << QStringLiteral("  pnmaster.txt：同樣的 %1 筆商品（Big5）\n").arg(made.products)
          << QStringLiteral("  %1：LPT1 → %2，COM1 → %3，COM2 → %4\n")
                 .arg(DeviceMap::kFile, dir.filePath("lpt1.txt"), dir.filePath("com1.txt"), dir.filePath("com2.txt"))
          << QStringLiteral("  匯出資料夾 %1，轉檔資料夾 %2\n").arg(dir.filePath("export"), dir.filePath("conversion"))
          << QStringLiteral("在這個資料夾啟動 nalosale 即可試用。\n");
    out().flush();
    return kDone;
}

} // namespace nalo::cli
