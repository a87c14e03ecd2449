#include "StoreFileLoad.h"

#include "Big5.h"
#include "NaloError.h"
#include "Numbers.h"
#include "StoreExport.h"
#include "Today.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nalo::consolidation {

namespace {

constexpr int kShortestLine = kHeadBytes + kTailBytes; // 92
const QString kInsert = QStringLiteral("INSERT INTO 總合銷售檔 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Where fields 3 to 17 lie in the last 79 bytes of a line.
struct TailField {
    int offset;
    int width;
};
constexpr std::array<TailField, 15> kTail = {{{0, 8}, {8, 4}, {12, 8}, {20, 10}, {30, 1}, {31, 1}, {32, 1}, {33, 16},
                                              {49, 8}, {57, 10}, {67, 1}, {68, 1}, {69, 8}, {77, 1}, {78, 1}}};
constexpr int kPriceField = 0;
constexpr int kQuantityField = 1;
constexpr int kOrderTotalField = 12;

QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first);
}

// A number column's text as the column stores it, or nullopt when it holds no number.
std::optional<QVariant> storedAmount(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString trimmed = trimBlanks(text);
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    const double value = QLocale::c().toDouble(trimmed);
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QVariant(qlonglong(value));
    return QVariant(value);
}

// Bytes of the line decoded, or a reason: a character cut by the end of a field, or no Big5.
QString decodePiece(const QByteArray &line, qsizetype from, qsizetype length)
{
    try {
        return big5::decode(line.mid(from, length));
    } catch (const NaloError &) {
        try {
            big5::decode(line);
        } catch (const NaloError &) {
            throw NaloError(err::InvalidArgument, QStringLiteral("含有不是 Big5 的位元組"));
        }
        throw NaloError(err::InvalidArgument,
                        QStringLiteral("第 %1 到 %2 位元組的欄位切開了一個中文字").arg(from + 1).arg(from + length));
    }
}

[[noreturn]] void refuse(const QString &why)
{
    throw NaloError(err::InvalidArgument, why);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The lines of a file's bytes without their line ends, numbered from 1; empty lines are passed over.
template <typename Line> void forEachLine(const QByteArray &bytes, Line line)
{
    qsizetype start = 0;
    int number = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        ++number;
        qsizetype length = end - start;
        if (length > 0 && bytes[end - 1] == '\r')
            --length;
        if (length > 0)
            line(bytes.mid(start, length), number, end + 1);
        start = end + 1;
    }
}

struct StoreFile {
    QString name;
    QByteArray bytes;
};

} // namespace

bool isStoreFileName(const QString &name)
{
    return name.endsWith(QStringLiteral(".txt")) && name.indexOf(QStringLiteral("nalosale"), 7) >= 0;
}

QStringList storeFilesToLoad(const QString &folder)
{
    QStringList names;
    const QStringList listed =
        QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::CaseSensitive, QDir::Name);
    for (const QString &name : listed) {
        if (!isStoreFileName(name))
            continue;
        names << name;
        if (names.size() == kFilesPerLoad)
            break;
    }
    return names;
}

QString loadedName(const QString &name)
{
    return name.chopped(3) + QStringLiteral("bak");
}

QVariantList parseStoreLine(const QByteArray &line)
{
    if (line.size() < kShortestLine)
        refuse(QStringLiteral("只有 %1 個位元組，至少要 %2 個").arg(line.size()).arg(kShortestLine));
    const qsizetype tailStart = line.size() - kTailBytes;
    QVariantList values;
    values.reserve(17);
    values << decodePiece(line, 0, kHeadBytes);
    values << trimBlanks(decodePiece(line, kHeadBytes, tailStart - kHeadBytes));
    for (int field = 0; field < int(kTail.size()); ++field) {
        const QString text = decodePiece(line, tailStart + kTail[field].offset, kTail[field].width);
        if (field == kPriceField || field == kOrderTotalField) {
            const std::optional<QVariant> amount = storedAmount(text);
            if (!amount)
                refuse(QStringLiteral("%1不是數字「%2」").arg(field == kPriceField ? QStringLiteral("價格") : QStringLiteral("訂單總價"), text));
            values << *amount;
        } else if (field == kQuantityField) {
            values << int(toInt16(numericValue(text))); // four characters always fit 16 bits
        } else {
            values << text;
        }
    }
    return values;
}

void rebuildProductSummary(Connection &merge)
{
    merge.execute(QStringLiteral("DELETE FROM 產品銷售表"));
    merge.execute(QStringLiteral("Insert Into 產品銷售表([料號],[商品名稱],[總銷售量]) Select 料號,商品名稱,sum(數量) as 總銷售量 "
                                 "from 總合銷售檔 where 沖銷欄 ='N'  group by 料號,商品名稱 "));
}

LoadResult loadStoreFiles(Connection &merge, const QString &folder, Progress &progress)
{
    const QDir dir(folder);
    const QStringList names = storeFilesToLoad(folder);
    qint64 total = 0;
    for (const QString &name : names)
        total += QFileInfo(dir.filePath(name)).size();
    // Each file is gone through twice: checked whole, then stored.
    total *= 2;
    qint64 done = 0;
    progress.report(0, total);

    LoadResult result;
    QList<StoreFile> readable;
    // Checked before the transaction, so the store files are read while nothing is locked.
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            result.refused << RefusedFile{name, 0, QStringLiteral("無法讀取：") + file.errorString()};
            continue;
        }
        StoreFile store{name, file.readAll()};
        if (file.error() != QFileDevice::NoError) {
            result.refused << RefusedFile{name, 0, QStringLiteral("無法讀取：") + file.errorString()};
            continue;
        }
        std::optional<RefusedFile> refused;
        qsizetype checked = 0;
        forEachLine(store.bytes, [&](const QByteArray &line, int number, qsizetype end) {
            if (refused)
                return;
            try {
                parseStoreLine(line);
            } catch (const NaloError &error) {
                refused = RefusedFile{name, number, error.detail()};
            }
            if (end - checked >= 1 << 16) {
                progress.report(done + end, total);
                checked = end;
            }
        });
        done += store.bytes.size();
        if (refused) {
            result.refused << *refused;
            done += store.bytes.size(); // not stored
            continue;
        }
        readable << store;
    }
    progress.report(done, total);

    merge.inTransaction([&] {
        merge.execute(QStringLiteral("DELETE FROM 總合銷售檔"));
        for (const StoreFile &store : readable) {
            LoadedFile loaded{store.name, 0, QString()};
            qsizetype reported = 0;
            forEachLine(store.bytes, [&](const QByteArray &line, int, qsizetype end) {
                merge.execute(kInsert, parseStoreLine(line));
                ++loaded.lines;
                if (end - reported >= 1 << 16) {
                    progress.report(done + end, total);
                    reported = end;
                }
            });
            done += store.bytes.size();
            result.rows += loaded.lines;
            result.loaded << loaded;
        }
        rebuildProductSummary(merge);
    });
    progress.report(total, total);

    // Only rows that are committed mark their file as loaded.
    for (LoadedFile &loaded : result.loaded) {
        const QByteArray from = QFile::encodeName(dir.filePath(loaded.name));
        const QByteArray to = QFile::encodeName(dir.filePath(loadedName(loaded.name)));
        // rename() replaces an older file of the new name in the same step.
        if (std::rename(from.constData(), to.constData()) != 0)
            loaded.renameProblem = systemError();
    }
    return result;
}

Message loadQuestion()
{
    return {QStringLiteral("   確定載入新檔案嗎？           "), QStringLiteral("載入檔案?"), BoxIcon::Question, BoxButtons::YesNo};
}

Message loadReport(const LoadResult &result)
{
    QStringList lines;
    bool trouble = !result.refused.isEmpty();
    if (result.loaded.isEmpty() && result.refused.isEmpty())
        lines << QStringLiteral("   沒有要載入的門市檔案，門市合併銷售檔已清空   ");
    if (!result.loaded.isEmpty()) {
        lines << QStringLiteral("已載入 %1 個門市檔案，共 %2 筆：").arg(result.loaded.size()).arg(result.rows);
        for (const LoadedFile &loaded : result.loaded)
            lines << QStringLiteral("  %1　%2 筆").arg(loaded.name).arg(loaded.lines);
    }
    if (!result.refused.isEmpty()) {
        lines << QStringLiteral("下列檔案沒有載入（整個檔案都沒有載入，檔名不變）：");
        for (const RefusedFile &refused : result.refused)
            lines << (refused.line > 0 ? QStringLiteral("  %1 第 %2 行：%3").arg(refused.name).arg(refused.line).arg(refused.reason)
                                       : QStringLiteral("  %1：%2").arg(refused.name, refused.reason));
    }
    QStringList renames;
    for (const LoadedFile &loaded : result.loaded)
        if (!loaded.renameProblem.isEmpty())
            renames << QStringLiteral("  %1 → %2：%3").arg(loaded.name, loadedName(loaded.name), loaded.renameProblem);
    if (!renames.isEmpty()) {
        trouble = true;
        lines << QStringLiteral("下列檔案已載入，但無法改名，下次載入會再載入一次：") << renames;
    }
    return {lines.join(u'\n'), QStringLiteral("載入結果"), trouble ? BoxIcon::Exclamation : BoxIcon::Information};
}

QString loadInfoText(const QDate &day)
{
    return QStringLiteral("c:\\temp\\") + today::digits(day) + QStringLiteral("inv.xxx");
}

} // namespace nalo::consolidation
