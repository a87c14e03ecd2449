#include "StoreExport.h"

#include "Big5.h"
#include "NaloError.h"
#include "Numbers.h"
#include "OutputFile.h"
#include "Schema.h"
#include "Today.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace nalo::consolidation {

namespace {

// Columns written as numbers: 價格, 數量, 訂單總價.
constexpr std::array<bool, 17> kNumberColumns = {false, false, true, true, false, false, false, false, false,
                                                 false, false, false, false, false, true,  false, false};
constexpr int kInvoiceColumn = 5;
constexpr int kFlushBytes = 1 << 16;

// Blanks only, as the store's files have always been trimmed; a tab is kept.
QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return first == 0 && last == text.size() ? text : text.mid(first, last - first);
}

QString fieldText(const QVariant &value, int column)
{
    if (!kNumberColumns[column])
        return trimBlanks(value.toString());
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return plainNumber(value.toDouble());
    default:
        // A number column that holds a text (a file from before the columns were typed) keeps it.
        return trimBlanks(value.toString());
    }
}

ExportResult writeExport(Connection &store, const QString &path, Progress &progress)
{
    ensureFolder(QFileInfo(path).absolutePath());
    ExportResult result;
    result.path = path;
    OutputFile file(path);

    const QString condition = QStringLiteral(" from 銷售主檔 where 沖銷欄 <> 'Y'");
    const qint64 total = store.value(QStringLiteral("select count(*)") + condition).toLongLong();
    progress.report(0, total);

    QByteArray chunk;
    chunk.reserve(kFlushBytes + kRecordBytes);
    QVariantList values;
    values.reserve(int(kFieldWidths.size()));
    store.forEach(QStringLiteral("select *") + condition, {}, [&](const QSqlQuery &row) {
        values.clear();
        for (int column = 0; column < int(kFieldWidths.size()); ++column)
            values << row.value(column);
        try {
            chunk += exportRecord(values);
        } catch (const NaloError &error) {
            throw NaloError(error.number(), QStringLiteral("第 %1 筆（發票號碼 %2）%3")
                                                .arg(result.records + 1)
                                                .arg(values[kInvoiceColumn].toString(), error.detail()));
        }
        ++result.records;
        if (chunk.size() >= kFlushBytes) {
            file.write(chunk);
            chunk.clear();
            progress.report(result.records, total);
        }
    });
    file.write(chunk);
    file.commit();
    progress.report(result.records, std::max(total, result.records));
    return result;
}

} // namespace

QString exportFileName(const StoreInfo &store, const QDate &day)
{
    return today::digits(day) + store.地區等級 + QStringLiteral("nalosale") + store.攤位代號 + QStringLiteral(".txt");
}

QByteArray exportRecord(const QVariantList &values)
{
    if (values.size() != int(kFieldWidths.size()))
        throw NaloError(err::InvalidArgument, QStringLiteral("銷售資料應有 17 欄，這一筆有 %1 欄").arg(values.size()));
    QByteArray record;
    record.reserve(kRecordBytes);
    for (int column = 0; column < int(kFieldWidths.size()); ++column) {
        const QVariant &value = values[column];
        if (value.isNull())
            throw NaloError(err::InvalidArgument,
                            QStringLiteral("「%1」沒有值").arg(schema::table(QStringLiteral("銷售主檔")).columnNames()[column]));
        record += big5::fitField(fieldText(value, column), kFieldWidths[column]);
    }
    record += "\r\n";
    return record;
}

ExportResult ExportData(Connection &store, const StoreInfo &profile, const QDate &day, const QString &folder,
                        Progress &progress)
{
    const QString name = exportFileName(profile, day);
    // The profile's codes make up the name: they must not lead the file into another folder.
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        throw NaloError(err::InvalidArgument,
                        QStringLiteral("門市代號「%1」或攤位代號「%2」含有不能用在檔名的字元")
                            .arg(profile.地區等級, profile.攤位代號));
    const QString path = QDir(folder).absoluteFilePath(name);
    try {
        return writeExport(store, path, progress);
    } catch (const NaloError &error) {
        // Whatever failed, the report names the file that was not written.
        const QString shown = QDir::toNativeSeparators(path);
        throw NaloError(error.number(),
                        error.detail().contains(shown) ? error.detail() : shown + QStringLiteral("：") + error.detail());
    }
}

Message exportQuestion()
{
    return {QStringLiteral("     確定要匯出檔案？        "), QStringLiteral("匯出檔案？"), BoxIcon::Question, BoxButtons::YesNo};
}

Message exportDoneMessage(const QString &path)
{
    return {QStringLiteral("      ") + QDir::toNativeSeparators(path) + QStringLiteral("日報表匯出完成     "),
            QStringLiteral("工作完成")};
}

} // namespace nalo::consolidation
