/* export_records DATABASE SELECT FIELDS OUTPUT: the least a program does to write a query's rows as
 * fixed-width Big5 records, the yardstick of bench_export.
 *
 * FIELDS gives each column of the query's rows, apart by commas, as a letter and a width in bytes:
 * T a text, trimmed of blanks; N a number column (a whole number, a number with a fraction, or a text
 * kept as it is). Each value is cut or padded with blanks to its width (a double-byte character is
 * never split), the record ends with CR LF. Texts go from UTF-8 to code page 950 through a table of
 * every character of the Basic Multilingual Plane, made once with iconv at the start; a character
 * without a Big5 form is "?". Whole numbers are written digit by digit. SQLite is opened without the
 * connection mutex (one thread), as the program's connections are. The bytes go to a file beside
 * OUTPUT, synced, then renamed to OUTPUT, and the folder synced: written whole, as the program writes
 * its files. Prints the records. */
#include <sqlite3.h>

#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <libgen.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kMaxColumns = 64, kFlushBytes = 1 << 16 };

static sqlite3 *db;
/* Big5 of each UTF-16 code unit: the bytes in the low 16 bits (first byte lowest), their number above. */
static unsigned int big5Of[0x10000];
static char chunk[kFlushBytes + 4096];
static size_t used;
static int out = -1;

static void die(const char *what)
{
    fprintf(stderr, "export_records: %s: %s\n", what, db && errno == 0 ? sqlite3_errmsg(db) : strerror(errno));
    exit(1);
}

static void flush(void)
{
    for (size_t done = 0; done < used;) {
        const ssize_t n = write(out, chunk + done, used - done);
        if (n <= 0)
            die("write");
        done += (size_t)n;
    }
    used = 0;
}

static int isAscii(const unsigned char *text, int size)
{
    for (int i = 0; i < size; ++i)
        if (text[i] >= 0x80)
            return 0;
    return 1;
}

/* Bytes of Big5 text fitted into width: cut without splitting a character, padded with blanks. */
static void putField(const char *bytes, size_t size, int width)
{
    size_t taken = 0;
    while (taken < size) {
        const size_t step = (unsigned char)bytes[taken] >= 0x81 && (unsigned char)bytes[taken] <= 0xFE ? 2 : 1;
        if (taken + step > (size_t)width)
            break;
        taken += step;
    }
    memcpy(chunk + used, bytes, taken);
    memset(chunk + used + taken, ' ', (size_t)width - taken);
    used += (size_t)width;
}

static void putText(const unsigned char *text, int size, int width, int trim)
{
    if (trim) {
        while (size > 0 && text[0] == ' ')
            ++text, --size;
        while (size > 0 && text[size - 1] == ' ')
            --size;
    }
    if (isAscii(text, size)) {
        putField((const char *)text, (size_t)size, width);
        return;
    }
    char big5[4096];
    char *to = big5;
    for (int i = 0; i < size && to < big5 + sizeof big5 - 2;) {
        const unsigned char lead = text[i];
        unsigned int code = '?';
        int step = 1;
        if (lead < 0x80)
            code = lead;
        else if (lead >= 0xC2 && lead < 0xE0 && i + 1 < size)
            code = (lead & 0x1Fu) << 6 | (text[i + 1] & 0x3Fu), step = 2;
        else if (lead >= 0xE0 && lead < 0xF0 && i + 2 < size)
            code = (lead & 0x0Fu) << 12 | (text[i + 1] & 0x3Fu) << 6 | (text[i + 2] & 0x3Fu), step = 3;
        else
            while (i + step < size && (text[i + step] & 0xC0) == 0x80) /* past the BMP: "?" */
                ++step;
        i += step;
        const unsigned int entry = code < 0x80 ? code | 1u << 16 : big5Of[code];
        to[0] = (char)(entry & 0xFF);
        to[1] = (char)(entry >> 8 & 0xFF);
        to += entry >> 16;
    }
    putField(big5, (size_t)(to - big5), width);
}

/* A whole number's digits at text; their number. */
static int putDigits(char *text, long long value)
{
    char reversed[24];
    int n = 0;
    unsigned long long magnitude = value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
    do
        reversed[n++] = (char)('0' + magnitude % 10);
    while ((magnitude /= 10) > 0);
    int size = 0;
    if (value < 0)
        text[size++] = '-';
    while (n > 0)
        text[size++] = reversed[--n];
    return size;
}

/* The table of Big5 forms, from iconv one character at a time; a character it cannot convert is "?",
 * one it leaves out (a formatting character without a form) nothing. */
static void makeTable(void)
{
    iconv_t toBig5 = iconv_open("CP950", "UTF-16LE");
    if (toBig5 == (iconv_t)-1)
        die("iconv_open CP950");
    for (unsigned int code = 0; code < 0x10000; ++code) {
        big5Of[code] = '?' | 1u << 16;
        if (code >= 0xD800 && code < 0xE000)
            continue;
        unsigned char unit[2] = {(unsigned char)(code & 0xFF), (unsigned char)(code >> 8)};
        unsigned char bytes[8];
        char *in = (char *)unit, *to = (char *)bytes;
        size_t left = 2, room = sizeof bytes;
        iconv(toBig5, NULL, NULL, NULL, NULL);
        if (iconv(toBig5, &in, &left, &to, &room) == (size_t)-1 || to - (char *)bytes > 2)
            continue;
        const unsigned int size = (unsigned int)(to - (char *)bytes);
        big5Of[code] = (size > 0 ? bytes[0] : 0u) | (size > 1 ? (unsigned int)bytes[1] << 8 : 0u) | size << 16;
    }
    iconv_close(toBig5);
}

/* The shortest text that reads back as the same number, without exponent, as the program writes it. */
static void putReal(double value, int width)
{
    char text[64];
    if (value == 0) {
        strcpy(text, "0");
    } else if (isfinite(value) && value == trunc(value) && fabs(value) < 1e18) {
        text[putDigits(text, (long long)value)] = '\0';
    } else {
        snprintf(text, sizeof text, "%.15f", value);
        for (int precision = 1; precision <= 15; ++precision) {
            char candidate[64];
            snprintf(candidate, sizeof candidate, "%.*f", precision, value);
            if (strtod(candidate, NULL) == value) {
                strcpy(text, candidate);
                break;
            }
        }
        size_t n = strlen(text);
        while (strchr(text, '.') && n > 0 && (text[n - 1] == '0' || text[n - 1] == '.'))
            text[--n] = '\0';
        if (strcmp(text, "-0") == 0)
            strcpy(text, "0");
    }
    putField(text, strlen(text), width);
}

int main(int argc, char *argv[])
{
    if (argc != 5) {
        fprintf(stderr, "usage: export_records DATABASE SELECT FIELDS OUTPUT\n");
        return 2;
    }
    char kinds[kMaxColumns];
    int widths[kMaxColumns];
    int columns = 0;
    for (const char *field = argv[3]; *field && columns < kMaxColumns; ++columns) {
        kinds[columns] = *field++;
        widths[columns] = (int)strtol(field, (char **)&field, 10);
        if (*field == ',')
            ++field;
    }
    makeTable();
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, NULL) != SQLITE_OK)
        die(argv[1]);
    sqlite3_stmt *rows = NULL;
    if (sqlite3_prepare_v2(db, argv[2], -1, &rows, NULL) != SQLITE_OK)
        die(argv[2]);

    char partial[4096];
    snprintf(partial, sizeof partial, "%s.part", argv[4]);
    out = open(partial, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0)
        die(partial);
    long records = 0;
    int status;
    while ((status = sqlite3_step(rows)) == SQLITE_ROW) {
        for (int column = 0; column < columns; ++column) {
            switch (sqlite3_column_type(rows, column)) {
            case SQLITE_INTEGER: {
                char digits[24];
                const int n = putDigits(digits, (long long)sqlite3_column_int64(rows, column));
                putField(digits, (size_t)n, widths[column]);
                break;
            }
            case SQLITE_FLOAT:
                putReal(sqlite3_column_double(rows, column), widths[column]);
                break;
            case SQLITE_NULL:
                errno = 0;
                die("a value is missing");
            default:
                putText(sqlite3_column_text(rows, column), sqlite3_column_bytes(rows, column), widths[column],
                        kinds[column] == 'T');
            }
        }
        chunk[used++] = '\r';
        chunk[used++] = '\n';
        ++records;
        if (used >= kFlushBytes)
            flush();
    }
    errno = 0;
    if (status != SQLITE_DONE)
        die(argv[2]);
    flush();
    if (fsync(out) != 0 || close(out) != 0 || rename(partial, argv[4]) != 0)
        die(argv[4]);
    const int folder = open(dirname(partial), O_RDONLY | O_DIRECTORY);
    if (folder < 0 || fsync(folder) != 0)
        die("folder sync");
    close(folder);
    sqlite3_finalize(rows);
    sqlite3_close(db);
    printf("%ld\n", records);
    return 0;
}
