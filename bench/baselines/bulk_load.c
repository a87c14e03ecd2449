/* bulk_load DATABASE ROWS TYPES INSERT BEFORE AFTER: the least a program does to load rows into SQLite,
 * the yardstick of the load benchmarks (bench_merge, bench_refresh).
 *
 * On DATABASE, opened without the connection mutex and WAL and synchronous FULL as every connection
 * of ours: BEGIN IMMEDIATE, the statements
 * BEFORE, then one prepared INSERT per line of ROWS, then the statements AFTER, COMMIT. ROWS holds one
 * row a line, its values apart by tabs, already UTF-8; TYPES gives each value's kind by one letter:
 * T a text (bound in place, no copy), I a whole number, R a number with a fraction. Prints the rows. */
#include "read_all.h"

#include <sqlite3.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static sqlite3 *db;

static void die(const char *what)
{
    fprintf(stderr, "bulk_load: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    exit(1);
}

static void run(const char *sql)
{
    if (sqlite3_exec(db, sql, NULL, NULL, NULL) != SQLITE_OK)
        die(sql);
}

int main(int argc, char *argv[])
{
    if (argc != 7) {
        fprintf(stderr, "usage: bulk_load DATABASE ROWS TYPES INSERT BEFORE AFTER\n");
        return 2;
    }
    const char *types = argv[3];
    const int columns = (int)strlen(types);
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, NULL) != SQLITE_OK)
        die(argv[1]);
    run("PRAGMA journal_mode=WAL");
    run("PRAGMA synchronous=FULL");
    run("BEGIN IMMEDIATE");
    run(argv[5]);
    sqlite3_stmt *insert = NULL;
    if (sqlite3_prepare_v2(db, argv[4], -1, &insert, NULL) != SQLITE_OK)
        die(argv[4]);

    size_t size = 0;
    char *bytes = readAll(argv[2], &size);
    if (!bytes)
        die(argv[2]);
    const char *end = bytes + size;
    long rows = 0;
    for (const char *line = bytes; line < end;) {
        const char *lineEnd = memchr(line, '\n', (size_t)(end - line));
        if (!lineEnd)
            lineEnd = end;
        const char *value = line;
        for (int column = 0; column < columns; ++column) {
            const char *valueEnd = memchr(value, column + 1 < columns ? '\t' : '\n', (size_t)(end - value));
            if (!valueEnd || valueEnd > lineEnd)
                valueEnd = lineEnd;
            int status = SQLITE_OK;
            if (types[column] == 'T')
                status = sqlite3_bind_text(insert, column + 1, value, (int)(valueEnd - value), SQLITE_STATIC);
            else if (types[column] == 'I')
                status = sqlite3_bind_int64(insert, column + 1, strtoll(value, NULL, 10));
            else
                status = sqlite3_bind_double(insert, column + 1, strtod(value, NULL));
            if (status != SQLITE_OK)
                die("bind");
            value = valueEnd + 1;
        }
        if (sqlite3_step(insert) != SQLITE_DONE)
            die(argv[4]);
        sqlite3_reset(insert);
        ++rows;
        line = lineEnd + 1;
    }
    sqlite3_finalize(insert);
    run(argv[6]);
    run("COMMIT");
    if (sqlite3_close(db) != SQLITE_OK)
        die("close");
    free(bytes);
    printf("%ld\n", rows);
    return 0;
}
