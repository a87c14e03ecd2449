#include "consolidation/StoreExport.h"

#include "consolidation/StoreFileName.h"

#include "data/BulkStatement.h"
#include "data/Schema.h"
#include "shared/Big5.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"
#include "shared/OutputFile.h"
#include "shared/Today.h"

#include <QDir>
#include <QFileInfo>

#include <charconv>

namespace nalo::consolidation {

namespace {

// Columns written as numbers: 價格, 數量, 訂單總價.
constexpr std::array<bool, 17> kNumberColumns = {false, false, true,  true,  false, false, false, false, false,
                                                 false, false, false, false, false, true,  false, false};
constexpr int kInvoiceColumn = 5;
constexpr int kFlushBytes = 1 << 16;

// One value of a row as it comes from the database.
struct FieldValue {
    BulkStatement::Type type = BulkStatement::Type::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView utf8; // a text
};

// Where each field starts in a record.
constexpr std::array<int, 17> kFieldOffsets = [] {
    std::array<int, 17> offsets{};
    int at = 0;
    for (size_t column = 0; column < offsets.size(); ++column) {
        offsets[column] = at;
        at += kFieldWidths[column];
    }
    return offsets;
}();

QString columnName(int column)
{
    return schema::table(QStringLiteral("銷售主檔")).columnNames()[column];
}

// A number is never cut: 12345 cut to "1234" would reach the head office as another amount.
void putNumber(char *field, QByteArrayView text, int column, big5::FieldWriter &writer)
{
    const int width = kFieldWidths[column];
    if (trimBlanks(text).size() > width)
        throw NaloError(err::InvalidArgument, QStringLiteral("「%1」的 %2 超過 %3 個字元，匯出檔放不下")
                                                  .arg(columnName(column), QString::fromUtf8(trimBlanks(text)))
                                                  .arg(width));
    writer.fit(text, field, width);
}

// One value into its field of the record, Big5, written in place.
void putValue(char *record, const FieldValue &value, int column, big5::FieldWriter &writer)
{
    char *field = record + kFieldOffsets[column];
    switch (value.type) {
    case BulkStatement::Type::Null:
        throw NaloError(err::InvalidArgument, QStringLiteral("「%1」沒有值").arg(columnName(column)));
    case BulkStatement::Type::Integer: {
        char digits[24];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value.integer);
        putNumber(field, QByteArrayView(digits, end.ptr - digits), column, writer);
        break;
    }
    case BulkStatement::Type::Real: putNumber(field, plainNumber(value.real).toLatin1(), column, writer); break;
    default:
        // The head office refuses a file with a control character, and every later file of the stall
        // holds the same row: nothing is written until the row is mended.
        for (const char byte : value.utf8)
            if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f)
                throw NaloError(
                    err::InvalidArgument,
                    QStringLiteral(
                        "「%1」有控制字元 0x%2（Tab、換行、ESC 等看不見的字），總公司無法載入：請在門市更正這一筆")
                        .arg(columnName(column))
                        .arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')));
        // A number column that holds a text (a file from before the columns were typed) keeps it.
        if (kNumberColumns[column])
            putNumber(field, value.utf8, column, writer);
        else
            writer.fit(trimBlanks(value.utf8), field, kFieldWidths[column]);
        break;
    }
}

void endRecord(char *record)
{
    record[kRecordBytes - 2] = '\r';
    record[kRecordBytes - 1] = '\n';
}

ExportResult writeExport(Connection &store, const QString &path, Progress &progress)
{
    durable::ensureFolder(QFileInfo(path).absolutePath());
    ExportResult result;
    result.path = path;
    durable::OutputFile file(path);

    // The progress runs over every row, voided or not: a count of them all reads no row, a count of the
    // rows to export would read the table once more.
    const qint64 total = store.value(QStringLiteral("select count(*) from 銷售主檔")).toLongLong();
    progress.report(0, total);

    QByteArray chunk;
    chunk.reserve(kFlushBytes + kRecordBytes);
    big5::FieldWriter writer;
    BulkStatement rows(store, QStringLiteral("select * from 銷售主檔 where 沖銷欄 <> 'Y'"));
    while (rows.step()) {
        const qsizetype start = chunk.size();
        chunk.resize(start + kRecordBytes);
        char *record = chunk.data() + start;
        try {
            for (int column = 0; column < int(kFieldWidths.size()); ++column) {
                // Only the form the value is stored in: asking for another makes SQLite convert it.
                FieldValue value;
                value.type = rows.type(column);
                switch (value.type) {
                case BulkStatement::Type::Integer: value.integer = rows.integer(column); break;
                case BulkStatement::Type::Real: value.real = rows.real(column); break;
                case BulkStatement::Type::Null: break;
                default: value.utf8 = rows.text(column); break;
                }
                putValue(record, value, column, writer);
            }
        } catch (const NaloError &error) {
            throw NaloError(error.number(), QStringLiteral("第 %1 筆（發票號碼 %2）%3")
                                                .arg(result.records + 1)
                                                .arg(QString::fromUtf8(rows.text(kInvoiceColumn)), error.detail()));
        }
        endRecord(record);
        ++result.records;
        if (chunk.size() >= kFlushBytes) {
            file.write(chunk);
            chunk.resize(0); // keeps its room
            progress.report(std::min(result.records, total), total);
        }
    }
    file.write(chunk);
    file.commit();
    const qint64 end = std::max(total, result.records);
    progress.report(end, end);
    return result;
}

} // namespace

QByteArrayView trimBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && text.front() == ' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == ' ')
        text.chop(1);
    return text;
}

QString exportFileName(const StoreInfo &store, const QDate &day)
{
    return storeFileName({day, store.地區等級, store.攤位代號});
}

QByteArray exportRecord(const QVariantList &values)
{
    if (values.size() != int(kFieldWidths.size()))
        throw NaloError(err::InvalidArgument, QStringLiteral("銷售資料應有 17 欄，這一筆有 %1 欄").arg(values.size()));
    QByteArray record(kRecordBytes, Qt::Uninitialized);
    big5::FieldWriter writer;
    for (int column = 0; column < int(kFieldWidths.size()); ++column) {
        const QVariant &value = values[column];
        FieldValue field;
        QByteArray text;
        if (value.isNull()) {
            field.type = BulkStatement::Type::Null;
        } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
            field.type = BulkStatement::Type::Integer;
            field.integer = value.toLongLong();
        } else if (value.typeId() == QMetaType::Double) {
            field.type = BulkStatement::Type::Real;
            field.real = value.toDouble();
        } else {
            field.type = BulkStatement::Type::Text;
            text = value.toString().toUtf8();
            field.utf8 = text;
        }
        putValue(record.data(), field, column, writer);
    }
    endRecord(record.data());
    return record;
}

ExportResult exportDay(Connection &store, const StoreInfo &profile, const QDate &day, const QString &folder,
                       Progress &progress)
{
    const QString name = exportFileName(profile, day);
    // The profile's codes make up the name: they must not lead the file into another folder.
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        throw NaloError(err::InvalidArgument, QStringLiteral("門市代號「%1」或攤位代號「%2」含有不能用在檔名的字元")
                                                  .arg(profile.地區等級, profile.攤位代號));
    const QString path = QDir(folder).absoluteFilePath(name);
    try {
        return writeExport(store, path, progress);
    } catch (const NaloError &error) {
        // Whatever failed, the report names the file that was not written.
        const QString shown = QDir::toNativeSeparators(path);
        throw NaloError(error.number(), error.detail().contains(shown) ? error.detail()
                                                                       : shown + QStringLiteral("：") + error.detail());
    }
}

Message exportQuestion()
{
    return {QStringLiteral("     確定要匯出檔案？        "), QStringLiteral("匯出檔案？"), BoxIcon::Question,
            BoxButtons::YesNo};
}

Message exportDoneMessage(const QString &path)
{
    return {QStringLiteral("      ") + QDir::toNativeSeparators(path) + QStringLiteral("日報表匯出完成     "),
            QStringLiteral("工作完成")};
}

} // namespace nalo::consolidation
