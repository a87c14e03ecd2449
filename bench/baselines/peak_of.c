/* peak_of PROGRAM [ARGUMENT...]: run the program in the current folder, its standard output thrown
 * away, and print its peak resident memory in kB on standard output; exit with its exit code.
 *
 * A benchmark cannot measure its own child: the kernel keeps the high-water mark of the process that
 * forked across fork and exec, so a child of a large benchmark reports the benchmark's peak. This
 * launcher is small, so the figure of its child is the child's own. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        fprintf(stderr, "usage: peak_of PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        perror("peak_of: fork");
        return 2;
    }
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDOUT_FILENO);
        execv(argv[1], argv + 1);
        perror("peak_of: exec");
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child) {
        perror("peak_of: wait");
        return 2;
    }
    printf("%ld\n", usage.ru_maxrss);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    fprintf(stderr, "peak_of: %s ended by signal %d\n", argv[1], WTERMSIG(status));
    return 2;
}
