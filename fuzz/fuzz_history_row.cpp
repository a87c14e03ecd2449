// A store file's line as the sales history sends it to the server.
//
// The input is one line (its line end taken off, as the line reader does). A line the cutter takes
// has its sale date read only when it is a real yyyy/MM/dd date, and its row in COPY's text format has
// exactly the line number and seventeen fields, no raw line end, and gives back every text column as
// the cutter cut it (what the cutter takes and refuses is fuzz_store_line's).

#include "FuzzCheck.h"
#include "consolidation/StoreExport.h"
#include "consolidation/StoreLineCutter.h"
#include "history/HistoryLoad.h"
#include "shared/NaloError.h"

using namespace nalo;

namespace {

// COPY's text format read back: the escapes the row writer makes.
QByteArray unescaped(QByteArrayView field)
{
    QByteArray text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        FUZZ_CHECK(i + 1 < field.size(), QStringLiteral("a lone backslash ends %1").arg(QString::fromUtf8(field)));
        const char next = field[++i];
        text += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray line(reinterpret_cast<const char *>(data), qsizetype(size));
    // The line reader never hands on a line end.
    line.replace('\r', ' ').replace('\n', ' ');
    static consolidation::StoreLineCutter cutter;
    try {
        cutter.cut(line);
    } catch (const NaloError &error) {
        FUZZ_CHECK(error.number() == err::InvalidArgument, error.detail());
        return 0;
    }
    const QByteArrayView dateText = cutter.text(consolidation::kSaleDateColumn);
    const QDate day = history::saleDate(dateText);
    if (day.isValid())
        FUZZ_CHECK(day.toString(QStringLiteral("yyyy/MM/dd")).toLatin1() == consolidation::trimBlanks(dateText),
                   QString::fromUtf8(dateText));
    QByteArray row;
    history::appendCopyRow(row, cutter, 7, day.isValid() ? day : QDate(2024, 3, 5));
    FUZZ_CHECK(row.endsWith('\n') && row.count('\n') == 1 && !row.contains('\r'), QString::fromUtf8(row));
    const QList<QByteArray> fields = row.chopped(1).split('\t');
    FUZZ_CHECK(fields.size() == 1 + consolidation::kStoreLineColumns, QString::fromUtf8(row));
    FUZZ_CHECK(fields[0] == "7", QString::fromUtf8(row));
    for (int column = 0; column < consolidation::kStoreLineColumns; ++column) {
        if (column == consolidation::kQuantityColumn || column == consolidation::kSaleDateColumn
            || column == consolidation::kPriceColumn || column == consolidation::kOrderTotalColumn)
            continue;
        FUZZ_CHECK(unescaped(fields[column + 1]) == cutter.text(column),
                   QStringLiteral("column %1: %2").arg(column).arg(QString::fromUtf8(fields[column + 1])));
    }
    return 0;
}
