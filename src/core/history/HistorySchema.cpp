#include "history/HistorySchema.h"

#include "shared/NaloError.h"

namespace nalo::history {

namespace {

// Taken while a month's partition is made, so two sessions never make the same one.
constexpr qint64 kPartitionLock = 0x4e414c4f48495354; // "NALOHIST"

// Texts compare and sort by their bytes ("C"), as 總合銷售檔's texts do in SQLite: the conversion
// groups and orders invoices the same way from either.
const QStringList kVersion1 = {
    QStringLiteral("CREATE TABLE 歷史版本 (版本 integer NOT NULL)"),
    // One row per store file: its rows are replaced whole when the file comes again.
    QStringLiteral("CREATE TABLE 載入批次 ("
                   "批次 serial PRIMARY KEY, "
                   "檔名 text COLLATE \"C\" NOT NULL UNIQUE, "
                   "門市代號 text COLLATE \"C\" NOT NULL, "
                   "攤位代號 text COLLATE \"C\" NOT NULL, "
                   "檔案日期 date, "
                   "sha256 text NOT NULL, "
                   "筆數 integer NOT NULL, "
                   "載入時間 timestamptz NOT NULL DEFAULT now())"),
    // The columns of 總合銷售檔, typed; 行號 is the line of the store file, for the file's order.
    QStringLiteral("CREATE TABLE 歷史銷售 ("
                   "批次 integer NOT NULL, 行號 integer NOT NULL, "
                   "料號 text COLLATE \"C\" NOT NULL, 商品名稱 text COLLATE \"C\" NOT NULL, 價格 numeric NOT NULL, "
                   "數量 smallint NOT NULL, 訂單號碼 text COLLATE \"C\" NOT NULL, 發票號碼 text COLLATE \"C\" NOT NULL, "
                   "發票種類 text COLLATE \"C\" NOT NULL, 交易類別 text COLLATE \"C\" NOT NULL, "
                   "訂金 text COLLATE \"C\" NOT NULL, 信用卡號 text COLLATE \"C\" NOT NULL, "
                   "統一編號 text COLLATE \"C\" NOT NULL, 交易日期 date NOT NULL, 回傳資料 text COLLATE \"C\" NOT NULL, "
                   "沖銷欄 text COLLATE \"C\" NOT NULL, 訂單總價 numeric NOT NULL, 沖應收 text COLLATE \"C\" NOT NULL, "
                   "攤位代號 text COLLATE \"C\" NOT NULL"
                   ") PARTITION BY RANGE (交易日期)"),
    QStringLiteral("CREATE INDEX 歷史銷售_批次 ON 歷史銷售 (批次)"),
    // Store files come day by day, so each block holds few days: a block-range index finds a day's
    // rows for the conversion at a fraction of what a b-tree costs every load.
    QStringLiteral("CREATE INDEX 歷史銷售_交易日期 ON 歷史銷售 USING brin (交易日期)"),
    // The live sales of each batch by day and stall, kept with the batch: the day and stall reports
    // read these few rows, not the sales rows.
    QStringLiteral("CREATE TABLE 每日攤位銷售 ("
                   "批次 integer NOT NULL REFERENCES 載入批次 ON DELETE CASCADE, "
                   "交易日期 date NOT NULL, 攤位代號 text COLLATE \"C\" NOT NULL, "
                   "筆數 bigint NOT NULL, 發票數 bigint NOT NULL, 數量 bigint NOT NULL, 營業額 numeric NOT NULL)"),
    QStringLiteral("CREATE INDEX 每日攤位銷售_日期 ON 每日攤位銷售 (交易日期)"),
    QStringLiteral("CREATE INDEX 每日攤位銷售_批次 ON 每日攤位銷售 (批次)"),
    QStringLiteral("INSERT INTO 歷史版本 VALUES (1)"),
};

int versionOf(PgConnection &db)
{
    if (db.exec(QStringLiteral("SELECT to_regclass('歷史版本') IS NULL")).text(0, 0) == QLatin1String("t"))
        return 0;
    const PgResult version = db.exec(QStringLiteral("SELECT max(版本) FROM 歷史版本"));
    return version.isNull(0, 0) ? 0 : int(version.integer(0, 0));
}

QString monthPartition(const QDate &month)
{
    return QStringLiteral("歷史銷售_%1").arg(month.toString(QStringLiteral("yyyyMM")));
}

} // namespace

int initHistory(PgConnection &db)
{
    const QString encoding = db.exec(QStringLiteral("SHOW server_encoding")).text(0, 0);
    if (encoding != QLatin1String("UTF8"))
        throw NaloError(err::Database, QStringLiteral("銷售歷史資料庫的編碼是 %1，要 UTF8：請以 createdb -E UTF8 -T template0 建立")
                                           .arg(encoding));
    int before = 0;
    db.inTransaction([&] {
        // One init at a time.
        db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kPartitionLock));
        before = versionOf(db);
        if (before > kSchemaVersion)
            throw NaloError(err::Database, QStringLiteral("銷售歷史資料庫是第 %1 版，比這個程式新（第 %2 版）：請更新程式")
                                               .arg(before)
                                               .arg(kSchemaVersion));
        if (before == 0)
            for (const QString &statement : kVersion1)
                db.exec(statement);
    });
    return before;
}

void requireHistory(PgConnection &db)
{
    const int version = versionOf(db);
    if (version == kSchemaVersion)
        return;
    if (version == 0)
        throw NaloError(err::Database, QStringLiteral("銷售歷史資料庫還沒有建立資料表：請先執行 naloctl history init"));
    if (version < kSchemaVersion)
        throw NaloError(err::Database, QStringLiteral("銷售歷史資料庫是第 %1 版：請先執行 naloctl history init 升級").arg(version));
    throw NaloError(err::Database,
                    QStringLiteral("銷售歷史資料庫是第 %1 版，比這個程式新（第 %2 版）：請更新程式").arg(version).arg(kSchemaVersion));
}

void ensureMonth(PgConnection &db, const QDate &anyDayOfMonth)
{
    const QDate first(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
    const QString name = monthPartition(first);
    if (db.knownTables().contains(name))
        return;
    const QString exists = QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_class WHERE relname = $1)");
    if (db.exec(exists, {name}).text(0, 0) == QLatin1String("t")) {
        db.knownTables().insert(name);
        return;
    }
    // A lock of the session, taken before the transaction begins: the transaction then sees a partition
    // another session made while this one waited.
    db.exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kPartitionLock));
    try {
        db.inTransaction([&] {
            if (db.exec(exists, {name}).text(0, 0) != QLatin1String("t"))
                db.exec(QStringLiteral("CREATE TABLE %1 PARTITION OF 歷史銷售 FOR VALUES FROM ('%2') TO ('%3')")
                            .arg(name, first.toString(Qt::ISODate), first.addMonths(1).toString(Qt::ISODate)));
        });
    } catch (const NaloError &) {
        db.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kPartitionLock));
        throw;
    }
    db.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kPartitionLock));
    db.knownTables().insert(name);
}

} // namespace nalo::history
