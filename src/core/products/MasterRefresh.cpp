#include "MasterRefresh.h"

#include "Big5.h"
#include "BulkStatement.h"
#include "InputFiles.h"
#include "DurableFiles.h"
#include "LineReader.h"
#include "MasterFile.h"
#include "Today.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace nalo::products {

namespace {

const QString kInsertProduct = QStringLiteral(
    "INSERT INTO 料號主檔 (料號, 商品名稱, 主供應商編號, Top500, 庫存量, 安全量, 商品成本, 建議售價, 商品類別, 建檔日期, 產品編號) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// The error of a line, carrying the file, the line number and why.
NaloError lineError(const NaloError &error, qint64 lineNumber)
{
    return NaloError(error.number(), QStringLiteral("%1 第 %2 行：%3").arg(kMasterFile).arg(lineNumber).arg(error.detail()));
}

// Why pnmaster.txt could not take the name pnmaster.bak after a load, found before anything changes: a
// refresh that commits and then cannot rename would load the same file again next time and put today's
// master over yesterday's in 料號副檔.
std::optional<QString> renameProblem()
{
    const QFileInfo loaded(kLoadedMasterFile);
    if (loaded.isDir() && !loaded.isSymLink())
        return QStringLiteral("%1 是一個資料夾").arg(kLoadedMasterFile);
    if (::access(".", W_OK | X_OK) != 0)
        return QStringLiteral("資料夾 %1 不能寫入").arg(QDir::toNativeSeparators(QDir::currentPath()));
    return std::nullopt;
}

void renameLoadedFile()
{
    // A pnmaster.bak of an earlier refresh gives way to the file just loaded, in the same step.
    try {
        durable::renameDurably(kMasterFile, kLoadedMasterFile);
    } catch (const NaloError &error) {
        throw NaloError(err::PathFileAccess, QStringLiteral("料號主檔已更新，但 %1 無法改名為 %2（%3）")
                                                 .arg(kMasterFile, kLoadedMasterFile, error.detail()));
    }
}

} // namespace

bool masterFileWaiting()
{
    return QFileInfo::exists(kMasterFile);
}

RefreshResult refreshMaster(Connection &connection, Progress &progress)
{
    RefreshResult result;
    if (!masterFileWaiting())
        return result;
    if (const std::optional<QString> problem = renameProblem())
        throw NaloError(err::PathFileAccess, QStringLiteral("料號主檔沒有更新：%1 載入後無法改名為 %2，因為%3")
                                                 .arg(kMasterFile, kLoadedMasterFile, *problem));
    // The lines are counted first so the progress can tell how far the load is.
    qint64 total = 0;
    try {
        total = LineReader::countLines(kMasterFile);
    } catch (const NaloError &error) {
        if (error.number() != err::FileNotFound)
            throw;
        // Gone since it was looked for: the load below reports it, inside the transaction.
    }
    const QString day = today::shortText();
    connection.inTransaction([&] {
        connection.execute(QStringLiteral("DELETE FROM 料號副檔"));
        connection.execute(QStringLiteral("INSERT INTO 料號副檔 SELECT * FROM 料號主檔"));
        connection.execute(QStringLiteral("DELETE FROM 料號主檔"));

        LineReader reader(kMasterFile);
        big5::Decoder decoder;
        BulkStatement insert(connection, kInsertProduct);
        progress.report(0, total);
        while (const std::optional<QByteArray> bytes = reader.next()) {
            try {
                // Every line must be Big5 without control characters, used or not: a damaged file is not
                // loaded in part.
                if (const std::optional<QString> problem = input::controlCharacterProblem(*bytes))
                    throw NaloError(err::InvalidArgument, *problem);
                const QString line = decoder.decode(*bytes);
                if (isProductLine(line)) {
                    const MasterRow r = cutMasterLine(line);
                    int parameter = 0;
                    for (const QString *text : {&r.料號, &r.商品名稱, &r.主供應商編號, &r.Top500})
                        insert.bind(++parameter, *text);
                    for (const double number : {r.庫存量, r.安全量, r.商品成本, r.建議售價})
                        insert.bind(++parameter, number);
                    for (const QString *text : {&r.商品類別, &day, &r.產品編號})
                        insert.bind(++parameter, *text);
                    insert.run();
                    ++result.lines.used;
                }
            } catch (const NaloError &error) {
                throw lineError(error, reader.lineNumber());
            }
            progress.report(reader.lineNumber(), std::max(total, reader.lineNumber()));
        }
        result.lines.read = reader.lineNumber();
    });
    result.outcome = RefreshOutcome::Loaded;
    renameLoadedFile();
    return result;
}

qint64 restoreMaster(Connection &connection)
{
    qint64 restored = 0;
    connection.inTransaction([&] {
        restored = connection.value(QStringLiteral("SELECT count(*) FROM 料號副檔")).toLongLong();
        if (restored == 0)
            throw NaloError(err::NoCurrentRow, QStringLiteral("料號副檔是空的，沒有可以還原的料號主檔"));
        connection.execute(QStringLiteral("DELETE FROM 料號主檔"));
        connection.execute(QStringLiteral("INSERT INTO 料號主檔 SELECT * FROM 料號副檔"));
    });
    return restored;
}

Message refreshQuestion()
{
    return {QStringLiteral("   確定更新主檔？           "), QStringLiteral("更新主檔"), BoxIcon::Question, BoxButtons::YesNo};
}

Message noMasterFileWarning()
{
    return {QStringLiteral("           並沒有料號新檔案可供更新          "), QStringLiteral("警告"), BoxIcon::None,
            BoxButtons::Ok};
}

QString refreshCountsText(const RefreshCounts &counts)
{
    return QStringLiteral("讀取 %1 行，載入 %2 筆，略過 %3 行").arg(counts.read).arg(counts.used).arg(counts.passedOver());
}

Message refreshDoneMessage(const RefreshCounts &counts)
{
    return {QStringLiteral("         檔案更新完成          \n") + refreshCountsText(counts), QStringLiteral("工作完成"), BoxIcon::None, BoxButtons::Ok};
}

Message refreshFailureReport(const NaloError &error)
{
    return {QStringLiteral("其他錯誤發生 Err Code ") + QString::number(error.number()), QStringLiteral("Err"),
            BoxIcon::None, BoxButtons::Ok, error.detail()};
}

} // namespace nalo::products
