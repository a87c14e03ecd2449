#pragma once

#include "consolidation/StoreFileName.h"
#include "data/Connection.h"
#include "shared/Dialogs.h"
#include "shared/Progress.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

// The head office's load of the stores' daily export files into 總合銷售檔.
namespace nalo::consolidation {

// At most this many store files are loaded by one load; a file that cannot be read does not count.
inline constexpr int kFilesPerLoad = 10;

// Whether a file name is a store file to load: it ends in ".txt" and holds "nalosale" (lower case)
// from its eighth character on.
bool isStoreFileName(const QString &name);

// The store files waiting in folder: every qualifying name, in name order, so the same folder always
// loads the same files. A load takes the first kFilesPerLoad of them that can be read.
QStringList storeFilesWaiting(const QString &folder);

// One line of a store file (without its line end) as the seventeen values of a 總合銷售檔 row, the
// inverse of the export record: the part number from the first 13 bytes, fields 3 to 17 from the last
// 79 bytes, the product name (trimmed) from the bytes between; the texts keep their padding blanks;
// 價格 and 訂單總價 are numbers, 數量 the numeric value of its text. Throws NaloError(err::InvalidArgument)
// saying why the line cannot be read: shorter than 92 bytes, a control character, bytes that are not
// Big5, a character cut by a field's end, a price or order total that is not a number.
QVariantList parseStoreLine(const QByteArray &line);

struct LoadedFile {
    QString name;
    int lines = 0;
    QString renameProblem;  // empty when it carries its ".bak" name now
    QString historyProblem; // why the sales history did not take the file, which then keeps its name
};

struct RefusedFile {
    QString name;
    int line = 0; // 0 when the file itself could not be read
    QString reason;
};

struct LoadResult {
    QList<LoadedFile> loaded;
    QList<RefusedFile> refused;
    qint64 rows = 0;

    QStringList loadedNames() const; // the names of the loaded files, as they were waiting
};

// The confirmed load, on a connection to nalomerge.mdb: the waiting store files are read once each, in
// name order, until kFilesPerLoad of them have loaded; the emptying of 總合銷售檔, the rows of those
// files and the rebuilt product summary are one transaction; after it is committed each loaded file
// takes its ".bak" name, on the disk before this returns. A file that is not readable throughout loads
// nothing (its rows are taken back), keeps its name and is reported at every load: first the files
// that cannot be opened, then those with a bad line. When files wait but none can be loaded,
// 總合銷售檔 keeps the previous load. Progress in bytes of the files. Throws NaloError on a database
// failure (nothing is then changed).
//
// With a sales history, intoHistory takes each loaded file (its path) after the commit and before the
// rename; a NaloError it throws keeps the file's name, so the next load takes it again.
using HistoryStep = std::function<void(const QString &path)>;
LoadResult loadStoreFiles(Connection &merge, const QString &folder, Progress &progress,
                          const HistoryStep &intoHistory = {});

// 產品銷售表 rebuilt from the live ("N") rows of 總合銷售檔 (also when the load was declined).
void rebuildProductSummary(Connection &merge);

// The whole combined table, as the merge window's grid shows it after a load.
QString combinedSalesStatement();

// "   確定載入新檔案嗎？           "
Message loadQuestion();
// The files loaded with their line counts, the files refused with the reason.
Message loadReport(const LoadResult &result);

} // namespace nalo::consolidation
