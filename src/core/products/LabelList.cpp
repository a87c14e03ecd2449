/*
 * Turns a list file into labels in two stages. Reading settles the encoding and sorts the lines
 * into usable entries and problems, without touching the database; preparing then takes one entry,
 * checks it, looks up its name and fills the command lines. A bad line is returned as a text
 * rather than thrown, so one does not stop the others.
 */
#include "products/LabelList.h"

#include "shared/Big5.h"
#include "shared/InputFiles.h"
#include "shared/NaloError.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace nalo::products {

LabelList parseLabelList(const QString &text)
{
    LabelList list;
    // "\r\n" stands first so that a pair counts as one line end; otherwise the line numbers would
    // run ahead.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u',');
        // Counted over all lines, passed-over ones included, so it matches what an editor shows.
        const qint64 number = i + 1;
        if (fields.size() > 2) {
            list.problems.append({number, QStringLiteral("「%1」多了逗號：一行是 料號 或 料號,張數").arg(line)});
            continue;
        }
        // "12345" gets the count "1", while "12345," gets an empty one and is reported below.
        // Whether the count is a number is left to prepareLabels.
        LabelListLine entry{number, fields[0].trimmed(),
                            fields.size() == 2 ? fields[1].trimmed() : QStringLiteral("1")};
        if (entry.partNumber.isEmpty())
            list.problems.append({number, QStringLiteral("「%1」沒有料號").arg(line)});
        else if (entry.countText.isEmpty())
            list.problems.append({number, QStringLiteral("「%1」逗號後面沒有張數").arg(line)});
        else
            list.lines.append(entry);
    }
    return list;
}

LabelList readLabelList(const QString &path)
{
    input::requireRegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw NaloError(err::PathFileAccess, QStringLiteral("無法讀取 %1：%2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = big5::decode(bytes, path); // throws when it is not Big5 either
    // A byte order mark left here would stick to the first part number or hide a leading "#".
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return parseLabelList(text);
}

std::variant<PreparedLabels, QString> prepareLabels(Connection &connection, const LabelListLine &line, Company company,
                                                    Symbology symbology)
{
    if (!hasLookupLength(line.partNumber))
        return QStringLiteral("料號 %1 不是 5 碼或 13 碼").arg(line.partNumber);
    const std::optional<int> count = labelCount(line.countText);
    if (!count)
        return QStringLiteral("張數「%1」不是 -32768 到 32767 之間的數字").arg(line.countText);
    const std::optional<QString> name = findName(connection, line.partNumber);
    if (!name)
        return QStringLiteral("料號 %1 不在料號主檔裡").arg(line.partNumber);
    const std::optional<NameLines> split = splitName(*name);
    if (!split)
        return QStringLiteral("料號 %1 在料號主檔裡沒有品名").arg(line.partNumber);
    PreparedLabels prepared;
    prepared.printed = line.partNumber;
    // Only the printed number changes; the lookup above used the number as listed. 12345 prints as
    // 12345 for General and as 92123456 for Rodi.
    if (company != Company::General && convertsForRetailer(line.partNumber))
        prepared.printed = retailerCode(line.partNumber, company);
    prepared.count = *count;
    prepared.commands = initialCommands();
    // Each label is its own PRINT of one copy; the count is carried apart, for sendLabels to
    // repeat the commands.
    setRunCommands(prepared.commands, prepared.printed, symbology, *split, QStringLiteral("1"));
    return prepared;
}

} // namespace nalo::products
