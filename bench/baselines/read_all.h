/* A file read whole, for the baselines in C. */
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

/* The bytes of the file at path, followed by a NUL (strtoll and strtod stop there at the latest), their
 * count in *size; they stay put while the caller reads them. NULL when the file cannot be read. */
static char *readAll(const char *path, size_t *size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0)
        return NULL;
    char *bytes = fstat(fd, &info) == 0 ? malloc((size_t)info.st_size + 1) : NULL;
    size_t done = 0;
    while (bytes && done < (size_t)info.st_size) {
        const ssize_t n = read(fd, bytes + done, (size_t)info.st_size - done);
        if (n <= 0) {
            free(bytes);
            bytes = NULL;
        } else {
            done += (size_t)n;
        }
    }
    close(fd);
    if (bytes) {
        bytes[done] = '\0';
        *size = done;
    }
    return bytes;
}
