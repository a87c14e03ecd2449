/*
 * Replaces the product master with the contents of the waiting file and can put the previous
 * master back. A refresh first checks that the file can be renamed, then in one transaction copies
 * the current master to 料號副檔, empties it and inserts the file's products line by line; the rename
 * follows once the transaction is over. A restore copies 料號副檔 back the other way. The file names
 * are relative, so all of this works in the current directory.
 */
#include "products/MasterRefresh.h"

#include "data/BulkStatement.h"
#include "products/MasterFile.h"
#include "shared/Big5.h"
#include "shared/DurableFiles.h"
#include "shared/LineReader.h"
#include "shared/Today.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <array>

#include <unistd.h>

namespace nalo::products {

namespace {

// The values are bound by position, so the binding order in refreshMaster must follow this column
// list.
const QString kInsertProduct = QStringLiteral(
    "INSERT INTO 料號主檔 (料號, 商品名稱, 主供應商編號, Top500, 庫存量, 安全量, 商品成本, 建議售價, 商品類別, 建檔日期, 產品編號) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// The error of a line, carrying the file, the line number and why.
NaloError lineError(const NaloError &error, qint64 lineNumber)
{
    // The error number is kept, so callers can still tell the kinds of failure apart.
    return NaloError(error.number(),
                     QStringLiteral("%1 第 %2 行：%3").arg(kMasterFile).arg(lineNumber).arg(error.detail()));
}

// Why pnmaster.txt could not take the name pnmaster.bak after a load, found before anything changes: a
// refresh that commits and then cannot rename would load the same file again next time and put today's
// master over yesterday's in 料號副檔.
std::optional<QString> renameProblem()
{
    const QFileInfo loaded(kLoadedMasterFile);
    // A rename replaces a symbolic link itself, even one that points to a folder, so only a real
    // folder stands in the way.
    if (loaded.isDir() && !loaded.isSymLink())
        return QStringLiteral("%1 是一個資料夾").arg(kLoadedMasterFile);
    // Renaming changes the directory and not the file, so it is the directory that needs write and
    // search permission.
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
        // The load is already committed here, so the text says first that the master was updated
        // and only the rename failed.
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
    // Without a waiting file the result goes back as constructed and no table is touched; this is
    // not an error.
    if (!masterFileWaiting())
        return result;
    if (const std::optional<QString> problem = renameProblem())
        throw NaloError(err::PathFileAccess, QStringLiteral("料號主檔沒有更新：%1 載入後無法改名為 %2，因為%3")
                                                 .arg(kMasterFile, kLoadedMasterFile, *problem));
    // The file is read once; the progress tells how far in bytes.
    const qint64 total = QFileInfo(kMasterFile).size();
    connection.inTransaction([&] {
        // The order matters: the old copy is cleared, the current master is copied, and only then
        // is the master emptied. Emptying it earlier would copy nothing and lose the way back.
        connection.execute(QStringLiteral("DELETE FROM 料號副檔"));
        // SELECT * matches columns by position, so both tables need the same columns in the same
        // order. restoreMaster relies on this too.
        connection.execute(QStringLiteral("INSERT INTO 料號副檔 SELECT * FROM 料號主檔"));
        connection.execute(QStringLiteral("DELETE FROM 料號主檔"));

        LineReader reader(kMasterFile);
        big5::Decoder decoder;
        BulkStatement insert(connection, kInsertProduct);
        // The texts of a row as UTF-8, each in a buffer kept from row to row and bound where it lies.
        QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        // One buffer for each text column. They are bound in place, so a shared buffer would be
        // overwritten by the next text before the row is inserted.
        std::array<QByteArray, 6> texts;
        const auto bindText = [&](int parameter, QByteArray &bytes, QStringView text) {
            bytes.resize(utf8.requiredSpace(text.size()));
            // requiredSpace is an upper bound; the buffer is cut back to the bytes really written,
            // or the stored text would carry leftovers.
            bytes.truncate(utf8.appendToBuffer(bytes.data(), text) - bytes.data());
            insert.bindUtf8InPlace(parameter, bytes);
        };
        // Taken once, so all rows of a load carry the same date even past midnight. It is bound in
        // place as well and has to outlive the loop.
        const QByteArray day = today::shortText().toUtf8();
        progress.report(0, total);
        while (const std::optional<QByteArrayView> bytes = reader.next()) {
            try {
                // The fields are views into the decoder's buffer and hold only until the next line
                // is read, so they are encoded and inserted within this pass. Lines without a
                // product just fall through.
                if (const std::optional<MasterFields> fields = readMasterLine(*bytes, decoder)) {
                    const MasterFields &f = *fields;
                    // Counts the parameters already bound: the four texts take 1 to 4, the numbers
                    // 5 to 8, the category 9, the date 10 and the product code 11.
                    int parameter = 0;
                    for (const QStringView text : {f.料號, f.商品名稱, f.主供應商編號, f.Top500}) {
                        // Parameters count from 1 and the buffers from 0, hence the + 1 here; the
                        // later binds increment first instead.
                        bindText(parameter + 1, texts[parameter], text);
                        ++parameter;
                    }
                    for (const double number : {f.庫存量, f.安全量, f.商品成本, f.建議售價})
                        insert.bind(++parameter, number);
                    bindText(++parameter, texts[4], f.商品類別);
                    insert.bindUtf8InPlace(++parameter, day);
                    bindText(++parameter, texts[5], f.產品編號);
                    insert.run();
                    ++result.lines.used;
                }
            } catch (const NaloError &error) {
                // Covers a failed insert as well as a bad line. The throw leaves the transaction's
                // function, so neither the outcome nor the rename below is reached.
                throw lineError(error, reader.lineNumber());
            }
            // Reporting every 1024 lines keeps the progress cheap. The cap holds the value at
            // total should the file have grown since its size was taken.
            if (reader.lineNumber() % 1024 == 0)
                progress.report(std::min(reader.bytesRead(), total), total);
        }
        result.lines.read = reader.lineNumber();
        progress.report(total, total);
    });
    result.outcome = RefreshOutcome::Loaded;
    // Comes after the transaction: renaming earlier would set the file aside even if the load then
    // failed.
    renameLoadedFile();
    return result;
}

qint64 restoreMaster(Connection &connection)
{
    qint64 restored = 0;
    connection.inTransaction([&] {
        restored = connection.value(QStringLiteral("SELECT count(*) FROM 料號副檔")).toLongLong();
        // Checked before the delete, so an empty copy cannot wipe the master. 料號副檔 itself is only
        // read, and a second restore gives the same rows again.
        if (restored == 0)
            throw NaloError(err::NoCurrentRow, QStringLiteral("料號副檔是空的，沒有可以還原的料號主檔"));
        connection.execute(QStringLiteral("DELETE FROM 料號主檔"));
        connection.execute(QStringLiteral("INSERT INTO 料號主檔 SELECT * FROM 料號副檔"));
    });
    return restored;
}

Message refreshQuestion()
{
    return {QStringLiteral("   確定更新主檔？           "), QStringLiteral("更新主檔"), BoxIcon::Question,
            BoxButtons::YesNo};
}

Message noMasterFileWarning()
{
    return {QStringLiteral("           並沒有料號新檔案可供更新          "), QStringLiteral("警告"), BoxIcon::None,
            BoxButtons::Ok};
}

QString refreshCountsText(const RefreshCounts &counts)
{
    return QStringLiteral("讀取 %1 行，載入 %2 筆，略過 %3 行")
        .arg(counts.read)
        .arg(counts.used)
        .arg(counts.passedOver());
}

Message refreshDoneMessage(const RefreshCounts &counts)
{
    return {QStringLiteral("         檔案更新完成          \n") + refreshCountsText(counts), QStringLiteral("工作完成"),
            BoxIcon::None, BoxButtons::Ok};
}

Message refreshFailureReport(const NaloError &error)
{
    return {QStringLiteral("其他錯誤發生 Err Code ") + QString::number(error.number()), QStringLiteral("Err"),
            BoxIcon::None, BoxButtons::Ok, error.detail()};
}

} // namespace nalo::products
