/* write_messages DATABASE FOLDER BUNDLE: the least a program does to write a stall's message files and
 * mark them written, the yardstick of bench_outbox.
 *
 * BUNDLE holds the messages one after the other, each a line "KIND\tNUMBER\tBYTES\n" followed by its
 * BYTES bytes of XML, already made. Each goes to FOLDER/KIND_NUMBER.xml as the program writes a file
 * that must be whole: an unnamed file in FOLDER (O_TMPFILE), its bytes, fdatasync, then linked under
 * its name (or, when a file of that name is there, under a temporary one renamed over it), then the
 * folder synced. After each file its record of 電子發票訊息 on DATABASE is marked written, one UPDATE
 * of its own (its own transaction), without the connection mutex, WAL and synchronous FULL as every
 * connection of ours. FOLDER is
 * made when missing, its parent then synced. Prints the messages written. */
#define _GNU_SOURCE
#include "read_all.h"

#include <sqlite3.h>

#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static sqlite3 *db;

static void die(const char *what)
{
    fprintf(stderr, "write_messages: %s: %s\n", what, errno ? strerror(errno) : db ? sqlite3_errmsg(db) : "");
    exit(1);
}

static void run(const char *sql)
{
    errno = 0;
    if (sqlite3_exec(db, sql, NULL, NULL, NULL) != SQLITE_OK)
        die(sql);
}

static void syncFolder(const char *folder)
{
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0)
        die(folder);
    close(fd);
}

static void writeWhole(const char *folder, const char *name, const char *bytes, size_t size)
{
    char path[4096], self[64];
    snprintf(path, sizeof path, "%s/%s", folder, name);
    const int fd = open(folder, O_RDWR | O_TMPFILE | O_CLOEXEC, 0644);
    if (fd < 0)
        die(folder);
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n <= 0)
            die(path);
        done += (size_t)n;
    }
    if (fdatasync(fd) != 0)
        die(path);
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) != 0) {
        if (errno != EEXIST)
            die(path);
        char temporary[4200];
        snprintf(temporary, sizeof temporary, "%s.part", path);
        unlink(temporary);
        if (linkat(AT_FDCWD, self, AT_FDCWD, temporary, AT_SYMLINK_FOLLOW) != 0
            || rename(temporary, path) != 0)
            die(path);
    }
    close(fd);
    syncFolder(folder);
}

int main(int argc, char *argv[])
{
    if (argc != 4) {
        fprintf(stderr, "usage: write_messages DATABASE FOLDER BUNDLE\n");
        return 2;
    }
    const char *folder = argv[2];
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, NULL) != SQLITE_OK)
        die(argv[1]);
    run("PRAGMA journal_mode=WAL");
    run("PRAGMA synchronous=FULL");
    sqlite3_stmt *mark = NULL;
    if (sqlite3_prepare_v2(db, "UPDATE 電子發票訊息 SET 狀態 = 'W', 說明 = NULL WHERE 訊息別 = ? AND 訊息號碼 = ?", -1,
                           &mark, NULL)
        != SQLITE_OK)
        die("prepare");
    struct stat info;
    if (stat(folder, &info) != 0) {
        if (mkdir(folder, 0777) != 0)
            die(folder);
        char parent[4096];
        snprintf(parent, sizeof parent, "%s", folder);
        syncFolder(dirname(parent));
    }

    size_t size = 0;
    char *bundle = readAll(argv[3], &size);
    if (!bundle)
        die(argv[3]);
    const char *end = bundle + size;
    long written = 0;
    for (char *at = bundle; at < end;) {
        char *kind = at;
        char *number = memchr(kind, '\t', (size_t)(end - kind));
        char *length = number ? memchr(number + 1, '\t', (size_t)(end - number - 1)) : NULL;
        char *xml = length ? memchr(length + 1, '\n', (size_t)(end - length - 1)) : NULL;
        if (!xml) {
            errno = 0;
            die("the bundle is cut short");
        }
        *number++ = '\0';
        *length++ = '\0';
        *xml++ = '\0';
        const size_t bytes = strtoul(length, NULL, 10);
        if (bytes > (size_t)(end - xml)) {
            errno = 0;
            die("the bundle is cut short");
        }
        char name[256];
        snprintf(name, sizeof name, "%s_%s.xml", kind, number);
        writeWhole(folder, name, xml, bytes);
        errno = 0;
        if (sqlite3_bind_text(mark, 1, kind, -1, SQLITE_STATIC) != SQLITE_OK
            || sqlite3_bind_text(mark, 2, number, -1, SQLITE_STATIC) != SQLITE_OK || sqlite3_step(mark) != SQLITE_DONE
            || sqlite3_changes(db) != 1)
            die(name);
        sqlite3_reset(mark);
        ++written;
        at = xml + bytes;
    }
    sqlite3_finalize(mark);
    if (sqlite3_close(db) != SQLITE_OK)
        die("close");
    free(bundle);
    printf("%ld\n", written);
    return 0;
}
