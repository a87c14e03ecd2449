#include "Big5.h"
#include "Cli.h"
#include "Connection.h"
#include "NaloError.h"
#include "Numbers.h"
#include "Schema.h"
#include "StoreInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <variant>

namespace nalo::cli {

namespace {

struct TextOption {
    QString name;
    QString valueName;
    QString description;
};

// The profile's text columns and their options, in the column order of 門市資料表.
const QList<TextOption> &textOptions()
{
    static const QList<TextOption> options = {
        {"name", "店別", "門市名稱（印在發票上）"},
        {"phone", "門市電話", "門市電話"},
        {"fax", "門市傳真", "門市傳真"},
        {"address", "門市地址", "門市地址"},
        {"manager", "店長", "店長"},
        {"store-code", "地區等級", "門市代號（匯出檔名的一部分，例如 A01）"},
        {"tax-number", "統一編號", "門市的統一編號，8 位數字"},
    };
    return options;
}

CommandLine initLine()
{
    CommandLine line{QStringLiteral("init"),
                     QString(),
                     QStringLiteral("在目前的資料夾建立門市資料庫 nalo.mdb，含資料表、索引與一筆門市資料。\n"
                                    "已經有 nalo.mdb（或加 --head-office 時已經有 nalomerge.mdb）就不做，不會覆寫。"),
                     {}};
    for (const TextOption &option : textOptions())
        line.options.append(QCommandLineOption(option.name, option.description, option.valueName));
    line.options.append(QCommandLineOption(QStringLiteral("stall"),
                                           QStringLiteral("攤位代號，2 到 9 的一位數字（預設 2）"),
                                           QStringLiteral("攤位代號"), QStringLiteral("2")));
    line.options.append(QCommandLineOption(QStringLiteral("float"), QStringLiteral("零用金餘額，元（預設 0）"),
                                           QStringLiteral("零用金餘額"), QStringLiteral("0")));
    line.options.append(
        QCommandLineOption(QStringLiteral("head-office"), QStringLiteral("總公司：另建合併資料庫 nalomerge.mdb")));
    return line;
}

// The profile from the options, or the reason it is refused.
std::variant<StoreInfo, QString> readProfile(const QCommandLineParser &parser, QString &manager)
{
    for (const TextOption &option : textOptions()) {
        const QString value = parser.value(option.name);
        if (!big5::encodable(value))
            return QStringLiteral("--%1 的「%2」含有 Big5 沒有的字，無法列印或匯出").arg(option.name, value);
    }
    StoreInfo p;
    p.店別 = parser.value(QStringLiteral("name"));
    p.門市電話 = parser.value(QStringLiteral("phone"));
    p.門市傳真 = parser.value(QStringLiteral("fax"));
    p.門市地址 = parser.value(QStringLiteral("address"));
    p.地區等級 = parser.value(QStringLiteral("store-code"));
    p.統一編號 = parser.value(QStringLiteral("tax-number"));
    p.攤位代號 = parser.value(QStringLiteral("stall"));
    manager = parser.value(QStringLiteral("manager"));

    if (p.地區等級.contains(QRegularExpression(QStringLiteral("[/\\\\\\s]"))))
        return QStringLiteral("--store-code 的「%1」不能有空白或斜線：它是匯出檔名的一部分").arg(p.地區等級);
    if (!p.統一編號.isEmpty() && !QRegularExpression(QStringLiteral("^[0-9]{8}$")).match(p.統一編號).hasMatch())
        return QStringLiteral("--tax-number 的「%1」不對：統一編號是 8 位數字").arg(p.統一編號);
    if (p.攤位代號.size() != 1 || p.攤位代號.at(0) < u'2' || p.攤位代號.at(0) > u'9')
        return QStringLiteral("--stall 的「%1」不對：攤位代號是 2 到 9 的一位數字").arg(p.攤位代號);
    bool ok = false;
    const QString floatText = parser.value(QStringLiteral("float")).trimmed();
    p.零用金餘額 = QLocale::c().toDouble(floatText, &ok);
    if (!ok || p.零用金餘額 < 0 || !std::isfinite(p.零用金餘額))
        return QStringLiteral("--float 的「%1」不對：零用金餘額是不小於 0 的數字，例如 2000").arg(floatText);
    return p;
}

void removeDatabase(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace

int runInit(const QStringList &arguments)
{
    const CommandLine line = initLine();
    QCommandLineParser parser;
    if (const std::optional<int> done = parse(parser, line, arguments))
        return *done;
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("init 不接受參數「%1」；門市資料庫建在目前的資料夾\n請看 naloctl init --help")
                        .arg(parser.positionalArguments().join(u' ')),
                    kUsage);

    QString manager;
    const std::variant<StoreInfo, QString> read = readProfile(parser, manager);
    if (const QString *problem = std::get_if<QString>(&read))
        return fail(*problem, kUsage);
    const StoreInfo &profile = std::get<StoreInfo>(read);
    const bool headOffice = parser.isSet(QStringLiteral("head-office"));

    const QDir folder = QDir::current();
    const QString store = folder.absoluteFilePath(kStoreFile);
    const QString merge = folder.absoluteFilePath(kMergeFile);
    // Both refusals before either file is made, so a refusal leaves nothing half done.
    for (const QString &path : headOffice ? QStringList{store, merge} : QStringList{store})
        if (QFileInfo::exists(path))
            return fail(QStringLiteral("%1 已經存在，不會覆寫").arg(path));
    if (!QFileInfo(folder.absolutePath()).isWritable())
        return fail(QStringLiteral("資料夾 %1 無法寫入").arg(folder.absolutePath()));

    try {
        schema::createStoreFile(store, profile, manager);
    } catch (const NaloError &e) {
        removeDatabase(store);
        return fail(QStringLiteral("無法建立 %1：%2").arg(store, e.detail()));
    }
    if (headOffice) {
        try {
            schema::createMergeFile(merge);
        } catch (const NaloError &e) {
            removeDatabase(merge);
            removeDatabase(store);
            return fail(QStringLiteral("無法建立 %1：%2").arg(merge, e.detail()));
        }
    }

    out() << QStringLiteral("已建立門市資料庫 %1\n").arg(store)
          << QStringLiteral("  店別：%1　攤位代號：%2　門市代號：%3　零用金餘額：%4\n")
                 .arg(profile.店別, profile.攤位代號, profile.地區等級, plainNumber(profile.零用金餘額));
    if (headOffice)
        out() << QStringLiteral("已建立總公司合併資料庫 %1\n").arg(merge);
    out().flush();
    return kDone;
}

} // namespace nalo::cli
