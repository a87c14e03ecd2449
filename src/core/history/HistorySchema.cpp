#include "history/HistorySchema.h"

#include "shared/NaloError.h"
#include "shared/Today.h"

namespace nalo::history {

namespace {

// Taken while a month's partition is made, so two sessions never make the same one.
constexpr qint64 kPartitionLock = 0x4e414c4f48495354; // "NALOHIST"

} // namespace

QString stallSums()
{
    return QStringLiteral("count(*), count(DISTINCT s.發票號碼) FILTER (WHERE s.沖銷欄 = 'N'), "
                          "sum(CASE WHEN s.沖銷欄 = 'C' THEN -s.數量 ELSE s.數量 END), sum(s.數量 * s.價格), "
                          "coalesce(sum(s.數量 * s.價格) FILTER (WHERE s.沖銷欄 <> 'C'), 0)");
}

QString productSums(const QString &sign)
{
    return QStringLiteral(
               "%1count(*), %1sum(CASE WHEN s.沖銷欄 = 'C' THEN -s.數量 ELSE s.數量 END), %1sum(s.數量 * s.價格), "
               "%1coalesce(sum(s.數量 * s.價格) FILTER (WHERE s.沖銷欄 <> 'C'), 0)")
        .arg(sign);
}

namespace {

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
    QStringLiteral(
        "CREATE TABLE 歷史銷售 ("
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

// Version 2: a stall's file holds every day it ever sold, so each store, stall and sale date takes its
// rows from one file only, the newest that carried it; returns' counter-rows (沖銷欄 C) count in the
// sums; a month's sums by product answer the product report.
const QStringList kVersion2 = {
    // Which file's rows a store, stall and sale date holds (批次), the newest file day that carried the
    // date (檔案日期: an older file never replaces it) and the SHA-256 of the date's rows ('' unknown).
    QStringLiteral(
        "CREATE TABLE 日期來源 ("
        "門市代號 text COLLATE \"C\" NOT NULL, 攤位代號 text COLLATE \"C\" NOT NULL, 交易日期 date NOT NULL, "
        "批次 integer NOT NULL REFERENCES 載入批次 ON DELETE CASCADE, 檔案日期 date NOT NULL, "
        "sha256 text NOT NULL, PRIMARY KEY (門市代號, 攤位代號, 交易日期))"),
    QStringLiteral("CREATE INDEX 日期來源_批次 ON 日期來源 (批次)"),
    // A history of version 1 may hold a date more than once: the newest file's rows stay.
    QStringLiteral(
        "INSERT INTO 日期來源 SELECT DISTINCT ON (b.門市代號, b.攤位代號, d.交易日期) b.門市代號, b.攤位代號, "
        "d.交易日期, b.批次, coalesce(b.檔案日期, d.交易日期), '' "
        "FROM (SELECT DISTINCT 批次, 交易日期 FROM 歷史銷售) d JOIN 載入批次 b USING (批次) "
        "ORDER BY b.門市代號, b.攤位代號, d.交易日期, b.檔案日期 DESC NULLS LAST, b.載入時間 DESC, b.批次 DESC"),
    QStringLiteral("DELETE FROM 歷史銷售 s WHERE NOT EXISTS (SELECT 1 FROM 日期來源 o "
                   "WHERE o.批次 = s.批次 AND o.交易日期 = s.交易日期)"),
    QStringLiteral("ALTER TABLE 每日攤位銷售 ADD COLUMN 退貨前營業額 numeric NOT NULL DEFAULT 0"),
    QStringLiteral("DELETE FROM 每日攤位銷售"),
    QStringLiteral("INSERT INTO 每日攤位銷售 (批次, 交易日期, 攤位代號, 筆數, 發票數, 數量, 營業額, 退貨前營業額) "
                   "%1 FROM 歷史銷售 s WHERE s.沖銷欄 <> 'Y' GROUP BY s.批次, s.交易日期, s.攤位代號")
        .arg(QStringLiteral("SELECT s.批次, s.交易日期, s.攤位代號, ") + stallSums()),
    // The sums of a month by product, for each store file's store and stall (檔攤位) and each sale's
    // stall; kept by adding and taking away as dates come and go.
    QStringLiteral(
        "CREATE TABLE 每月商品銷售 ("
        "月份 date NOT NULL, 門市代號 text COLLATE \"C\" NOT NULL, 檔攤位 text COLLATE \"C\" NOT NULL, "
        "攤位代號 text COLLATE \"C\" NOT NULL, 料號 text COLLATE \"C\" NOT NULL, 商品名稱 text COLLATE \"C\" NOT NULL, "
        "筆數 bigint NOT NULL, 數量 bigint NOT NULL, 營業額 numeric NOT NULL, 退貨前營業額 numeric NOT NULL, "
        "PRIMARY KEY (月份, 門市代號, 檔攤位, 攤位代號, 料號, 商品名稱))"),
    QStringLiteral(
        "INSERT INTO 每月商品銷售 SELECT date_trunc('month', s.交易日期)::date, b.門市代號, b.攤位代號, s.攤位代號, "
        "btrim(s.料號), s.商品名稱, %1 FROM 歷史銷售 s JOIN 載入批次 b USING (批次) WHERE s.沖銷欄 <> 'Y' "
        "GROUP BY 1, 2, 3, 4, 5, 6")
        .arg(productSums(QString())),
    QStringLiteral("UPDATE 歷史版本 SET 版本 = 2"),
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
        throw NaloError(err::Database,
                        QStringLiteral("銷售歷史資料庫的編碼是 %1，要 UTF8：請以 createdb -E UTF8 -T template0 建立")
                            .arg(encoding));
    int before = 0;
    db.inTransaction([&] {
        // One init at a time.
        db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kPartitionLock));
        before = versionOf(db);
        if (before > kSchemaVersion)
            throw NaloError(err::Database,
                            QStringLiteral("銷售歷史資料庫是第 %1 版，比這個程式新（第 %2 版）：請更新程式")
                                .arg(before)
                                .arg(kSchemaVersion));
        if (before == 0)
            for (const QString &statement : kVersion1)
                db.exec(statement);
        if (before < 2)
            for (const QString &statement : kVersion2)
                db.exec(statement);
    });
    makeMonthsAhead(db, today::date());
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
        throw NaloError(err::Database,
                        QStringLiteral("銷售歷史資料庫是第 %1 版：請先執行 naloctl history init 升級").arg(version));
    throw NaloError(err::Database, QStringLiteral("銷售歷史資料庫是第 %1 版，比這個程式新（第 %2 版）：請更新程式")
                                       .arg(version)
                                       .arg(kSchemaVersion));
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
            if (db.exec(exists, {name}).text(0, 0) == QLatin1String("t"))
                return;
            // Made apart and then attached: attaching locks 歷史銷售 only against other changes of its
            // layout, where CREATE ... PARTITION OF would lock out every reader until the load commits.
            db.exec(
                QStringLiteral("CREATE TABLE %1 (LIKE 歷史銷售 INCLUDING DEFAULTS INCLUDING CONSTRAINTS)").arg(name));
            db.exec(QStringLiteral("ALTER TABLE 歷史銷售 ATTACH PARTITION %1 FOR VALUES FROM ('%2') TO ('%3')")
                        .arg(name, first.toString(Qt::ISODate), first.addMonths(1).toString(Qt::ISODate)));
        });
    } catch (const NaloError &) {
        db.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kPartitionLock));
        throw;
    }
    db.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kPartitionLock));
    db.knownTables().insert(name);
}

void makeMonthsAhead(PgConnection &db, const QDate &day)
{
    for (int month = 0; month <= kMonthsAhead; ++month)
        ensureMonth(db, day.addMonths(month));
}

} // namespace nalo::history
