/*
 * Builds what goes on a label: the number to print, the name cut into two lines and the command
 * lines around them. The fixed commands come from initialCommands and the ones that change from
 * setRunCommands, and both must have filled the same array before it is sent. The checks on
 * counts, lengths and names answer with an empty optional or false, and the refusal boxes are
 * built apart from them.
 */
#include "products/Labels.h"

#include "counter/PartLookup.h"
#include "shared/Big5.h"

#include <QLocale>

#include <cmath>

namespace nalo::products {

QString retailerCode(const QString &partNumber, Company company)
{
    const QString s = QStringLiteral("92") + partNumber;
    int sum = 0;
    // Only the digits 0 to 9 add to the sum; other characters stay in the code but count nothing.
    // 12345 sums 9+2+1+2+3+4+5 = 26 and gets a 6, A1234 sums 21 and gets a 1.
    for (const QChar ch : s)
        if (ch >= u'0' && ch <= u'9')
            sum += ch.unicode() - u'0';
    QString code = s + QString::number(sum % 10);
    if (company == Company::Vozodo)
        code += QStringLiteral("99999");
    return code;
}

bool convertsForRetailer(const QString &partNumber)
{
    return partNumber.trimmed().size() == 5;
}

QString shownName(const QString &storedName)
{
    if (storedName.startsWith(u'+') || storedName.startsWith(u'*'))
        return storedName.mid(1);
    return storedName;
}

std::optional<NameLines> splitName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Big5 takes two bytes for a Chinese character and one for ASCII. Ten Chinese characters give
    // 2.0 and cut at 9; four Chinese and six ASCII give 14/10 = 1.4 and cut at 11; pure ASCII
    // gives exactly 1 and cuts at 13. A ratio of just 1.8 still counts as mixed.
    const double ratio = double(big5::byteLength(trimmed)) / double(trimmed.size());
    const int cut = ratio > 1.8 ? 9 : ratio == 1 ? 13 : 11;
    // The second line takes all the rest, however long, and is empty when the name fits the first.
    // Leading blanks use up places in the first line.
    return NameLines{name.left(cut), name.mid(cut)};
}

std::optional<int> labelCount(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // A text such as "inf" or "nan" can be read as a double, so ok alone does not prove a usable
    // number.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Rounding comes before the range check: 2.5 gives 2 and 3.5 gives 4, while 32767.5 becomes
    // 32768 and is refused.
    const double rounded = std::nearbyint(value);
    if (rounded < -32768 || rounded > 32767)
        return std::nullopt;
    return int(rounded);
}

LabelCommands initialCommands()
{
    // Entries 0 and 6 to 10 stay empty until setRunCommands fills them.
    LabelCommands cmds;
    cmds[1] = QStringLiteral("CLS\n");
    cmds[2] = QStringLiteral("SPEED 2.0\n");
    cmds[3] = QStringLiteral("DIRECTION 1\n");
    cmds[4] = QStringLiteral("SET STRIP OFF\n");
    cmds[5] = QStringLiteral("GAP 0.12,0.00\n");
    return cmds;
}

QString sizeCommand()
{
    return QStringLiteral("SIZE 1.18,0.59\n");
}

void setRunCommands(LabelCommands &cmds, const QString &partNumber, Symbology symbology, const NameLines &name,
                    const QString &copies)
{
    const QString quoted = u'"' + partNumber + u'"';
    QString prefix;
    switch (symbology) {
    case Symbology::Code128: prefix = QStringLiteral("BARCODE 30,5,\"128\",28,0,0,2,4,"); break;
    case Symbology::Code39: prefix = QStringLiteral("BARCODE 30,5,\"39\",28,0,0,1,2,"); break;
    case Symbology::UpcA: prefix = QStringLiteral("BARCODE 30,5,\"UPCA\",28,0,0,2,4,"); break;
    }
    // Entries 1 to 5 are left alone, so the array can be reused from run to run.
    cmds[0] = sizeCommand();
    cmds[6] = prefix + quoted + u'\n';
    cmds[7] = QStringLiteral("TEXT 30,33,\"2\",0,1,1,") + quoted + u'\n';
    cmds[8] = QStringLiteral("TEXT 10,52,\"TST24.BF2\",0,1,1,\"") + name.first + QStringLiteral("\"\n");
    cmds[9] = QStringLiteral("TEXT 10,75,\"TST24.BF2\",0,1,1,\"") + name.second + QStringLiteral("\"\n");
    cmds[10] = QStringLiteral("PRINT ") + copies + QStringLiteral("\r\n");
}

std::optional<QString> findName(Connection &connection, const QString &partNumber)
{
    // The prefix character is dropped here, so the printed name and its cut never count it.
    if (const std::optional<counter::Part> part = counter::findPart(connection, partNumber))
        return shownName(part->name);
    return std::nullopt;
}

bool hasLookupLength(const QString &partNumber)
{
    const qsizetype length = partNumber.trimmed().size();
    return length == 5 || length == 13;
}

Message labelCountRefusal()
{
    return {QStringLiteral("  列印張數錯誤,請輸入 -32768 到 32767 之間的數字  "), QStringLiteral("列印張數錯誤"),
            BoxIcon::Stop, BoxButtons::Ok};
}

Message emptyNameRefusal()
{
    return {QStringLiteral("  沒有品名,無法列印標籤,請先查詢料號  "), QStringLiteral("品名錯誤"), BoxIcon::Stop,
            BoxButtons::Ok};
}

Message portRefusal(const QString &port, const QString &why)
{
    return {QStringLiteral("  無法開啟 %1 的標籤印表機,請檢查印表機與連接線  ").arg(port), QStringLiteral("輸出錯誤"),
            BoxIcon::Stop, BoxButtons::Ok, why};
}

} // namespace nalo::products
