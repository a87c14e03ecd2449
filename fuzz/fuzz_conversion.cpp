// The day's conversion (convertDay) of a combined table loaded from store lines.
//
// The input is lines of a store file (cut at LF, a CR before it dropped); each that parseStoreLine
// reads becomes a row of 總合銷售檔 of a real nalomerge.mdb, with its 交易日期 set to the day converted
// when the input's first byte is even. The product master knows every part number except those that
// end in "9". Either the transfer file is written, or its problems are listed and it is not written;
// a written file is Big5, its vouchers number as many as reported, each with 26 fields, each item line
// 8, and a voucher's item amounts add up to its net amount.

#include "FuzzCheck.h"
#include "consolidation/InvoiceConversion.h"
#include "consolidation/StoreFileLoad.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "shared/NaloError.h"
#include "shared/Progress.h"
#include "shared/StoreInfo.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

using fuzz::show;
using namespace nalo;

namespace {

const QDate kDay(2003, 5, 12);

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::requireBig5();
    static QTemporaryDir dir;
    static const bool made = [] {
        schema::createMergeFile(dir.filePath(kMergeFile));
        StoreInfo office;
        office.店別 = QStringLiteral("總公司");
        office.地區等級 = QStringLiteral("A01");
        office.攤位代號 = QStringLiteral("2");
        schema::createStoreFile(dir.filePath(kStoreFile), office);
        return true;
    }();
    (void)made;
    static Connection merge(dir.filePath(kMergeFile));
    static Connection store(dir.filePath(kStoreFile));
    const QString folder = dir.filePath(QStringLiteral("out"));
    const QString transfer = consolidation::transferPath(folder, kDay);
    QFile::remove(transfer);

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool onTheDay = size > 0 && data[0] % 2 == 0;
    QSet<QString> parts;
    merge.inTransaction([&] {
        merge.execute(QStringLiteral("DELETE FROM 總合銷售檔"));
        for (QByteArray line : input.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            QVariantList values;
            try {
                values = consolidation::parseStoreLine(line);
            } catch (const NaloError &) {
                continue;
            }
            if (onTheDay)
                values[11] = QStringLiteral("2003/05/12");
            parts << values[0].toString();
            merge.execute(
                QStringLiteral("INSERT INTO 總合銷售檔 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                values);
        }
    });
    store.inTransaction([&] {
        store.execute(QStringLiteral("DELETE FROM 料號主檔"));
        int n = 0;
        for (const QString &part : parts)
            if (!part.trimmed().endsWith(u'9'))
                store.execute(QStringLiteral("INSERT INTO 料號主檔 (料號, 產品編號) VALUES (?, ?)"),
                              {part, QStringLiteral("P-%1").arg(++n)});
    });

    NoProgress progress;
    consolidation::ConversionResult result;
    try {
        result = consolidation::convertDay(merge, store, {kDay, QStringLiteral("A01"), folder, true, true}, progress);
    } catch (const NaloError &error) {
        FUZZ_CHECK(!QFileInfo::exists(transfer),
                   QStringLiteral("a failed conversion left %1: %2").arg(transfer, error.detail()));
        return 0;
    }
    if (!result.problems.isEmpty()) {
        FUZZ_CHECK(result.transferPath.isEmpty() && !QFileInfo::exists(transfer),
                   QStringLiteral("problems, yet the transfer file was written: ") + show(input));
        return 0;
    }
    FUZZ_CHECK(QFileInfo(transfer).isFile() && result.transferPath == QFileInfo(transfer).absoluteFilePath(),
               QStringLiteral("no problem, yet no transfer file: ") + show(input));
    QString text;
    try {
        text = big5::decode(fileBytes(transfer));
    } catch (const NaloError &) {
        fuzz::fail("the transfer file is Big5", show(input), __FILE__, __LINE__);
    }
    int vouchers = 0;
    double net = 0;
    double items = 0;
    bool open = false;
    const auto close = [&] {
        if (open)
            FUZZ_CHECK(std::abs(items - net) < 1e-6 * std::max(1.0, std::abs(net)),
                       QStringLiteral("items %1 of a voucher of %2: %3").arg(items).arg(net).arg(show(input)));
    };
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (line == QStringLiteral("@@"))
            continue;
        const QStringList fields = line.split(u',');
        if (line.startsWith(QStringLiteral("5,"))) {
            close();
            FUZZ_CHECK(fields.size() == 26, line);
            ++vouchers;
            net = fields[17].trimmed().toDouble();
            items = 0;
            open = true;
        } else {
            FUZZ_CHECK(fields.size() == 8 && open, line);
            items += fields[4].trimmed().toDouble();
        }
    }
    close();
    FUZZ_CHECK(vouchers == result.vouchers,
               QStringLiteral("%1 vouchers, %2 reported").arg(vouchers).arg(result.vouchers));
    return 0;
}
