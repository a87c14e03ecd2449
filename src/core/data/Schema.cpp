#include "data/Schema.h"

#include "data/Connection.h"
#include "shared/NaloError.h"

#include <QFileInfo>

#include <functional>

namespace nalo::schema {

namespace {

// 數量 holds a 16-bit quantity; the CHECK makes a wrong value fail loudly instead of being stored.
const QStringList kSalesColumns = {
    "料號 TEXT",     "商品名稱 TEXT", "價格 NUMERIC",     "數量 INTEGER CHECK (數量 BETWEEN -32768 AND 32767)",
    "訂單號碼 TEXT", "發票號碼 TEXT", "發票種類 TEXT",    "交易類別 TEXT",
    "訂金 TEXT",     "信用卡號 TEXT", "統一編號 TEXT",    "交易日期 TEXT",
    "回傳資料 TEXT", "沖銷欄 TEXT",   "訂單總價 NUMERIC", "沖應收 TEXT",
    "攤位代號 TEXT",
};

// The lines of a sale: a quantity is a whole number and a price a number, never a text such as "3元"
// (files made before these checks may still hold one; readers take its numeric value).
const QStringList kLineColumns = {
    "料號 TEXT",
    "商品名稱 TEXT",
    "數量 NUMERIC CHECK (typeof(數量) = 'integer')",
    "價格 NUMERIC CHECK (typeof(價格) IN ('integer', 'real'))",
    "小計 NUMERIC",
};

// 料號 compares without trailing blanks: the master refresh stores it padded to 15 characters and
// every look-up gives the number as typed.
const QStringList kMasterColumns = {
    "料號 TEXT COLLATE RTRIM", "商品名稱 TEXT",  "主供應商編號 TEXT", "Top500 TEXT",
    "庫存量 NUMERIC",          "安全量 NUMERIC", "商品成本 NUMERIC",  "建議售價 NUMERIC",
    "商品類別 TEXT",           "建檔日期 TEXT",  "產品編號 TEXT",
};

// Electronic invoices: tables of their own beside the ones above, which keep their columns. A range
// hands out its numbers in order (下一號 is the next one to give, 迄號 + 1 when it is used up); a
// number is a primary key of 電子發票, so it can never be issued twice.
const QList<Table> kEinvoiceTables = {
    {"電子發票字軌",
     {"期別 TEXT NOT NULL CHECK (length(期別) = 5)", "字軌 TEXT NOT NULL CHECK (length(字軌) = 2)",
      "起號 INTEGER NOT NULL CHECK (起號 BETWEEN 0 AND 99999999)", "迄號 INTEGER NOT NULL CHECK (迄號 >= 起號)",
      "下一號 INTEGER NOT NULL CHECK (下一號 BETWEEN 起號 AND 迄號 + 1)", "登錄日期 TEXT NOT NULL"}},
    {"電子發票",
     {"發票號碼 TEXT PRIMARY KEY CHECK (length(發票號碼) = 10)", "期別 TEXT NOT NULL",
      "隨機碼 TEXT NOT NULL CHECK (length(隨機碼) = 4)", "開立日期 TEXT NOT NULL", "開立時間 TEXT NOT NULL",
      "賣方統一編號 TEXT NOT NULL", "賣方名稱 TEXT NOT NULL", "買方統一編號 TEXT NOT NULL", "載具類別 TEXT NOT NULL",
      "載具號碼 TEXT NOT NULL", "愛心碼 TEXT NOT NULL", "列印註記 TEXT NOT NULL CHECK (列印註記 IN ('Y', 'N'))",
      "銷售額 INTEGER NOT NULL", "稅額 INTEGER NOT NULL", "總計 INTEGER NOT NULL",
      "補印次數 INTEGER NOT NULL DEFAULT 0"}},
};

} // namespace

// The stall's messages to the tax platform and the lines of its allowances (einvoice/MigOutbox), and
// at the head office the messages handed to the upload client, each once.
const QList<Table> kMessageTables = {
    {"電子發票訊息",
     {"訊息別 TEXT NOT NULL", "訊息號碼 TEXT NOT NULL", "發票號碼 TEXT", "日期 TEXT", "時間 TEXT", "原因 TEXT",
      "狀態 TEXT NOT NULL", "說明 TEXT", "匯出檔 TEXT"}},
    {"電子發票折讓明細",
     {"折讓單號 TEXT NOT NULL", "序號 INTEGER NOT NULL", "原發票號碼 TEXT", "原序號 INTEGER", "品名 TEXT",
      "數量 NUMERIC", "單價 NUMERIC", "金額 NUMERIC", "稅額 NUMERIC"}},
};
const QList<Table> kIssueTables = {
    {"電子發票訂金扣抵",
     {"發票號碼 TEXT PRIMARY KEY", "訂單號碼 TEXT NOT NULL", "商品金額 INTEGER NOT NULL",
      "扣抵金額 INTEGER NOT NULL CHECK (扣抵金額 > 0)"}},
    {"電子發票證明聯未印", {"發票號碼 TEXT PRIMARY KEY"}},
};
const QList<Table> kHandOverTables = {
    {"電子發票交付",
     {"檔名 TEXT NOT NULL UNIQUE", "訊息別 TEXT", "來源 TEXT", "交付時間 TEXT", "號碼 TEXT", "日期 TEXT"}},
    {"電子發票待交付", {"資料夾 TEXT NOT NULL UNIQUE", "記錄時間 TEXT"}},
};
// The head office's numbers: each file of the platform imported (kept whole as evidence), the ranges
// it allocated, and every booklet of 50 with where it went.
const QList<Table> kBookletTables = {
    {"配號檔",
     {"雜湊 TEXT NOT NULL UNIQUE", "檔名 TEXT NOT NULL", "格式 TEXT NOT NULL", "匯入時間 TEXT NOT NULL",
      "內容 BLOB NOT NULL"}},
    {"配號字軌",
     {"統一編號 TEXT NOT NULL", "發票類別 TEXT NOT NULL", "期別 TEXT NOT NULL", "字軌 TEXT NOT NULL",
      "起號 INTEGER NOT NULL", "迄號 INTEGER NOT NULL", "本數 INTEGER NOT NULL", "配號檔 TEXT NOT NULL"}},
    {"發票本",
     {"期別 TEXT NOT NULL", "字軌 TEXT NOT NULL", "起號 INTEGER NOT NULL", "迄號 INTEGER NOT NULL",
      "狀態 TEXT NOT NULL", "門市 TEXT", "攤位 TEXT", "配發日期 TEXT", "下一號 INTEGER", "更新日期 TEXT"}},
    // Each stall's last day reported with its numbers, and each E0402 written for a track of a period.
    {"攤位回報", {"門市 TEXT NOT NULL", "攤位 TEXT NOT NULL", "最後日期 TEXT NOT NULL"}},
    {"空白申報", {"期別 TEXT NOT NULL", "字軌 TEXT NOT NULL", "檔名 TEXT NOT NULL", "時間 TEXT NOT NULL"}},
};
// What the upload client and the platform said of each message handed over (one row per hand-over
// file), and the answer files read, each once.
const QList<Table> kAnswerTables = {
    {"電子發票結果",
     {"檔名 TEXT NOT NULL UNIQUE", "狀態 TEXT NOT NULL", "代碼 TEXT", "說明 TEXT", "時間 TEXT", "回覆檔 TEXT",
      "重送次數 INTEGER NOT NULL DEFAULT 0"}},
    {"已讀回覆", {"路徑 TEXT NOT NULL", "雜湊 TEXT NOT NULL", "讀取時間 TEXT"}},
};
// The stall's record of where each of its ranges came from: a booklet file of the head office, or typed
// in an emergency with the name of the second person who confirmed it.
const QList<Table> kNumberSourceTables = {
    {"電子發票號碼來源",
     {"期別 TEXT NOT NULL", "字軌 TEXT NOT NULL", "起號 INTEGER NOT NULL", "迄號 INTEGER NOT NULL",
      "來源 TEXT NOT NULL", "確認人 TEXT", "登錄人 TEXT", "登錄時間 TEXT NOT NULL"}},
};

QStringList Table::columnNames() const
{
    QStringList names;
    for (const QString &column : columns)
        names << column.section(u' ', 0, 0);
    return names;
}

const QList<Table> &storeTables()
{
    static const QList<Table> tables = {
        {"銷售主檔", kSalesColumns},
        {"臨時銷售檔", kLineColumns},
        {"重印檔", kLineColumns},
        {"門市資料表",
         {"店別 TEXT", "門市電話 TEXT", "門市傳真 TEXT", "門市地址 TEXT", "店長 TEXT", "地區等級 TEXT",
          "零用金餘額 NUMERIC", "攤位代號 TEXT", "統一編號 TEXT"}},
        {"料號主檔", kMasterColumns},
        {"料號副檔", kMasterColumns},
        {"做廢發票", {"發票號碼 TEXT", "日期 TEXT"}},
        {"新產品編號", {"產品條碼 TEXT COLLATE RTRIM", "舊條碼 TEXT"}},
    };
    return tables;
}

const QList<Table> &mergeTables()
{
    static const QList<Table> tables = {
        {"總合銷售檔", kSalesColumns},
        {"產品銷售表", {"料號 TEXT", "商品名稱 TEXT", "總銷售量 NUMERIC"}},
    };
    return tables;
}

const QList<Table> &einvoiceTables()
{
    return kEinvoiceTables;
}

QStringList einvoiceIndexes()
{
    return {
        "CREATE INDEX IF NOT EXISTS 電子發票字軌_期別 ON 電子發票字軌 (期別)",
        "CREATE INDEX IF NOT EXISTS 電子發票_開立日期 ON 電子發票 (開立日期)",
    };
}

const QList<Table> &messageTables()
{
    return kMessageTables;
}

QStringList messageIndexes()
{
    return {
        // One message per kind and number.
        "CREATE UNIQUE INDEX IF NOT EXISTS 電子發票訊息_訊息 ON 電子發票訊息 (訊息別, 訊息號碼)",
        "CREATE INDEX IF NOT EXISTS 電子發票訊息_狀態 ON 電子發票訊息 (狀態)",
        "CREATE UNIQUE INDEX IF NOT EXISTS 電子發票折讓明細_序號 ON 電子發票折讓明細 (折讓單號, 序號)",
    };
}

const QList<Table> &issueTables()
{
    return kIssueTables;
}

const QList<Table> &handOverTables()
{
    return kHandOverTables;
}

const QList<Table> &bookletTables()
{
    return kBookletTables;
}

QStringList bookletIndexes()
{
    return {
        "CREATE UNIQUE INDEX IF NOT EXISTS 發票本_號碼 ON 發票本 (期別, 字軌, 起號)",
        "CREATE INDEX IF NOT EXISTS 發票本_攤位 ON 發票本 (門市, 攤位)",
        "CREATE INDEX IF NOT EXISTS 配號字軌_字軌 ON 配號字軌 (字軌)",
        "CREATE UNIQUE INDEX IF NOT EXISTS 攤位回報_攤位 ON 攤位回報 (門市, 攤位)",
    };
}

const QList<Table> &answerTables()
{
    return kAnswerTables;
}

QStringList answerIndexes()
{
    return {"CREATE UNIQUE INDEX IF NOT EXISTS 已讀回覆_檔 ON 已讀回覆 (路徑, 雜湊)"};
}

const QList<Table> &numberSourceTables()
{
    return kNumberSourceTables;
}

void ensureTables(Connection &connection, const QList<Table> &tables, const QStringList &indexes)
{
    for (const Table &t : tables)
        connection.exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(t.name, t.columns.join(QStringLiteral(", "))));
    for (const QString &index : indexes)
        connection.exec(index);
}

bool hasTable(Connection &connection, const QString &name)
{
    return connection.value(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?"), {name})
        .isValid();
}

bool hasEinvoiceTables(Connection &connection)
{
    return connection
               .value(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                                     "('電子發票字軌', '電子發票')"))
               .toInt()
           == kEinvoiceTables.size();
}

void ensureEinvoiceTables(Connection &connection)
{
    if (hasEinvoiceTables(connection))
        return;
    connection.inTransaction([&] {
        for (const Table &t : kEinvoiceTables)
            connection.exec(
                QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(t.name, t.columns.join(QStringLiteral(", "))));
        for (const QString &index : einvoiceIndexes())
            connection.exec(index);
    });
}

QStringList storeIndexes()
{
    return {
        "CREATE INDEX 銷售主檔_交易日期 ON 銷售主檔 (交易日期)",
        "CREATE INDEX 銷售主檔_發票號碼 ON 銷售主檔 (發票號碼)",
        "CREATE INDEX 銷售主檔_訂單號碼 ON 銷售主檔 (訂單號碼)",
        "CREATE INDEX 料號主檔_料號 ON 料號主檔 (料號)",
        "CREATE INDEX 新產品編號_產品條碼 ON 新產品編號 (產品條碼)",
    };
}

QStringList mergeIndexes()
{
    return {
        "CREATE INDEX 總合銷售檔_交易日期 ON 總合銷售檔 (交易日期)",
        "CREATE INDEX 總合銷售檔_發票號碼 ON 總合銷售檔 (發票號碼)",
    };
}

const Table &table(const QString &name)
{
    for (const QList<Table> *tables :
         {&storeTables(), &mergeTables(), &einvoiceTables(), &messageTables(), &issueTables(), &handOverTables(),
          &bookletTables(), &numberSourceTables(), &answerTables()})
        for (const Table &t : *tables)
            if (t.name == name)
                return t;
    throw NaloError(err::InvalidArgument, QStringLiteral("沒有資料表 %1").arg(name));
}

static void createFile(const QString &path, const QList<Table> &tables, const QStringList &indexes,
                       const std::function<void(Connection &)> &fill)
{
    if (QFileInfo::exists(path))
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("%1 已經存在，不會覆寫").arg(QFileInfo(path).absoluteFilePath()));
    Connection connection(path, Connection::Create);
    connection.exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId));
    connection.inTransaction([&] {
        for (const Table &t : tables)
            connection.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, t.columns.join(QStringLiteral(", "))));
        for (const QString &index : indexes)
            connection.exec(index);
        if (fill)
            fill(connection);
    });
}

void createStoreFile(const QString &path, const StoreInfo &p, const QString &manager)
{
    createFile(path, storeTables() + einvoiceTables() + messageTables() + issueTables(),
               storeIndexes() + einvoiceIndexes() + messageIndexes(), [&](Connection &c) {
                   c.exec(QStringLiteral("INSERT INTO 門市資料表 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {p.店別, p.門市電話, p.門市傳真, p.門市地址, manager, p.地區等級, p.零用金餘額, p.攤位代號,
                           p.統一編號});
               });
}

void createMergeFile(const QString &path)
{
    createFile(path, mergeTables() + handOverTables(), mergeIndexes(), nullptr);
}

} // namespace nalo::schema
