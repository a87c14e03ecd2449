/* history_copy CONNECTION SESSIONS MANIFEST: the least a program does to load store files into the sales
 * history on PostgreSQL, the yardstick of bench_history.
 *
 * MANIFEST holds one store file a line: "ROWS\tNAME\tSTORE\tSTALL\tFILEDAY\tSHA256\tCOUNT\tFIRST\tLAST",
 * ROWS a file of its rows already cut and in UTF-8, in COPY's text format without the batch number
 * (the line number, then the seventeen columns). Each store file in a transaction of its own, as the
 * program loads it: its row of 載入批次 (the batch number it returns), its rows by COPY FROM STDIN, each
 * with the batch number put in front, its rows of 每日攤位銷售 and 每月商品銷售 from them and its 日期來源. SESSIONS sessions, each on
 * a thread of its own, take the next file until none is left. Prints the rows loaded. */
#include "read_all.h"

#include <libpq-fe.h>

#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kFields = 9, kPiece = 1 << 18 };

static const char kBatch[] = "INSERT INTO 載入批次 (檔名, 門市代號, 攤位代號, 檔案日期, sha256, 筆數) "
                             "VALUES ($1, $2, $3, $4, $5, $6) RETURNING 批次";
static const char kCopy[] = "COPY 歷史銷售 (批次, 行號, 料號, 商品名稱, 價格, 數量, 訂單號碼, 發票號碼, 發票種類, "
                            "交易類別, 訂金, 信用卡號, 統一編號, 交易日期, 回傳資料, 沖銷欄, 訂單總價, 沖應收, 攤位代號) "
                            "FROM STDIN";
static const char kSummary[] = "INSERT INTO 每日攤位銷售 (批次, 交易日期, 攤位代號, 筆數, 發票數, 數量, 營業額, 退貨前營業額) "
                               "SELECT 批次, 交易日期, 攤位代號, count(*), count(DISTINCT 發票號碼) FILTER (WHERE 沖銷欄 = 'N'), "
                               "sum(CASE WHEN 沖銷欄 = 'C' THEN -數量 ELSE 數量 END), sum(數量 * 價格), "
                               "coalesce(sum(數量 * 價格) FILTER (WHERE 沖銷欄 <> 'C'), 0) FROM 歷史銷售 "
                               "WHERE 批次 = $1 AND 沖銷欄 <> 'Y' AND 交易日期 BETWEEN $2 AND $3 "
                               "GROUP BY 批次, 交易日期, 攤位代號";
/* The month's sums by product, added to those there. */
static const char kMonth[] = "INSERT INTO 每月商品銷售 SELECT date_trunc('month', s.交易日期)::date, b.門市代號, b.攤位代號, "
                             "s.攤位代號, btrim(s.料號), s.商品名稱, count(*), sum(CASE WHEN s.沖銷欄 = 'C' THEN -s.數量 "
                             "ELSE s.數量 END), sum(s.數量 * s.價格), coalesce(sum(s.數量 * s.價格) FILTER (WHERE "
                             "s.沖銷欄 <> 'C'), 0) FROM 歷史銷售 s JOIN 載入批次 b USING (批次) WHERE s.批次 = $1 AND "
                             "s.沖銷欄 <> 'Y' AND s.交易日期 BETWEEN $2 AND $3 GROUP BY 1, 2, 3, 4, 5, 6 "
                             "ON CONFLICT (月份, 門市代號, 檔攤位, 攤位代號, 料號, 商品名稱) DO UPDATE SET "
                             "筆數 = 每月商品銷售.筆數 + EXCLUDED.筆數, 數量 = 每月商品銷售.數量 + EXCLUDED.數量, "
                             "營業額 = 每月商品銷售.營業額 + EXCLUDED.營業額, "
                             "退貨前營業額 = 每月商品銷售.退貨前營業額 + EXCLUDED.退貨前營業額";
/* Which file holds each sale date of the store and stall (the benchmark's files hold one day each). */
static const char kSource[] = "INSERT INTO 日期來源 SELECT b.門市代號, b.攤位代號, d::date, b.批次, b.檔案日期, b.sha256 "
                              "FROM 載入批次 b, generate_series($2::date, $3::date, '1 day') d WHERE b.批次 = $1";

static const char *connection;
static char *(*files)[kFields];
static long fileCount;
static atomic_long next;
static atomic_long loaded;

static void die(PGconn *db, const char *what)
{
    fprintf(stderr, "history_copy: %s: %s\n", what, db ? PQerrorMessage(db) : strerror(errno));
    exit(1);
}

static void command(PGconn *db, const char *sql, int count, const char *const *values, ExecStatusType expected,
                    char *answer, size_t room)
{
    PGresult *result = PQexecParams(db, sql, count, NULL, values, NULL, NULL, 0);
    if (PQresultStatus(result) != expected)
        die(db, sql);
    if (answer)
        snprintf(answer, room, "%s", PQgetvalue(result, 0, 0));
    PQclear(result);
}

static void load(PGconn *db, char *const *file, char *piece)
{
    command(db, "BEGIN", 0, NULL, PGRES_COMMAND_OK, NULL, 0);
    char batch[32];
    const char *values[6] = {file[1], file[2], file[3], file[4], file[5], file[6]};
    command(db, kBatch, 6, values, PGRES_TUPLES_OK, batch, sizeof batch);
    const size_t prefix = strlen(batch);
    batch[prefix] = '\t';

    PGresult *start = PQexec(db, kCopy);
    if (PQresultStatus(start) != PGRES_COPY_IN)
        die(db, "COPY");
    PQclear(start);
    size_t size = 0;
    char *rows = readAll(file[0], &size);
    if (!rows)
        die(NULL, file[0]);
    size_t used = 0;
    for (const char *line = rows, *end = rows + size; line < end;) {
        const char *lineEnd = memchr(line, '\n', (size_t)(end - line));
        const size_t length = (size_t)((lineEnd ? lineEnd + 1 : end) - line);
        if (used + prefix + 1 + length > kPiece) {
            if (PQputCopyData(db, piece, (int)used) != 1)
                die(db, "COPY");
            used = 0;
        }
        memcpy(piece + used, batch, prefix + 1);
        memcpy(piece + used + prefix + 1, line, length);
        used += prefix + 1 + length;
        line += length;
    }
    free(rows);
    if ((used > 0 && PQputCopyData(db, piece, (int)used) != 1) || PQputCopyEnd(db, NULL) != 1)
        die(db, "COPY");
    for (PGresult *result; (result = PQgetResult(db)) != NULL; PQclear(result))
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            die(db, "COPY");

    batch[prefix] = '\0';
    const char *range[3] = {batch, file[7], file[8]};
    command(db, kSummary, 3, range, PGRES_COMMAND_OK, NULL, 0);
    command(db, kMonth, 3, range, PGRES_COMMAND_OK, NULL, 0);
    command(db, kSource, 3, range, PGRES_COMMAND_OK, NULL, 0);
    command(db, "COMMIT", 0, NULL, PGRES_COMMAND_OK, NULL, 0);
    atomic_fetch_add(&loaded, atol(file[6]));
}

static void *session(void *unused)
{
    (void)unused;
    PGconn *db = PQconnectdb(connection);
    if (PQstatus(db) != CONNECTION_OK || PQsetClientEncoding(db, "UTF8") != 0)
        die(db, "connect");
    char *piece = malloc(kPiece);
    for (long i; (i = atomic_fetch_add(&next, 1)) < fileCount;)
        load(db, files[i], piece);
    free(piece);
    PQfinish(db);
    return NULL;
}

int main(int argc, char *argv[])
{
    if (argc != 4) {
        fprintf(stderr, "usage: history_copy CONNECTION SESSIONS MANIFEST\n");
        return 2;
    }
    connection = argv[1];
    const int sessions = atoi(argv[2]) > 0 ? atoi(argv[2]) : 1;
    size_t size = 0;
    char *manifest = readAll(argv[3], &size);
    if (!manifest)
        die(NULL, argv[3]);
    files = calloc(size / 2 + 1, sizeof *files);
    for (char *line = manifest, *end = manifest + size; line < end; ++fileCount) {
        char *lineEnd = memchr(line, '\n', (size_t)(end - line));
        if (!lineEnd)
            lineEnd = end;
        *lineEnd = '\0';
        for (int field = 0; field < kFields; ++field) {
            files[fileCount][field] = line;
            char *tab = strchr(line, '\t');
            if (!tab && field + 1 < kFields)
                die(NULL, "a line of the manifest has too few fields");
            if (tab)
                *tab = '\0';
            line = tab ? tab + 1 : lineEnd;
        }
        line = lineEnd + 1;
    }
    pthread_t threads[64];
    const int count = sessions < 64 ? sessions : 64;
    for (int t = 1; t < count; ++t)
        if (pthread_create(&threads[t], NULL, session, NULL) != 0)
            die(NULL, "thread");
    session(NULL);
    for (int t = 1; t < count; ++t)
        pthread_join(threads[t], NULL);
    printf("%ld\n", atomic_load(&loaded));
    free(files);
    free(manifest);
    return 0;
}
