// first_byte PROGRAM [ARGS...]
//
// Runs the program with its standard output on a pipe, reads and drops
// everything it writes, and prints one line on standard output:
//
//   <status> <seconds> <peak RSS in KiB> <first byte in seconds> <bytes>
//
// status is the exit status, or 128 + the signal that ended the child;
// seconds run from just before the fork to the reaped child; the first byte
// is the time when the first read of the pipe returned data (-1 when the
// program wrote nothing).  The peak RSS is the child's own (wait4), and since
// it is forked from this small process, not from a shell with a large
// environment, the figure is the converter's.
//
// bench/run.sh compiles it on the fly: c++ -O2 -o first_byte first_byte.cpp
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

static double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        perror("pipe2");
        return 2;
    }
    // A large pipe lets the converter write on while this side reads, so
    // the pipe costs it about as little as /dev/null would.
    fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);

    double start = now();
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 2;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);    // dup2 clears O_CLOEXEC on the copy
        execvp(argv[1], argv + 1);
        perror(argv[1]);
        _exit(127);
    }
    close(fds[1]);

    static char buf[1 << 16];
    double first = -1;
    long long bytes = 0;
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (bytes == 0)
            first = now() - start;
        bytes += n;
    }
    close(fds[0]);

    int wstatus = 0;
    rusage usage{};
    while (wait4(pid, &wstatus, 0, &usage) < 0) {
        if (errno != EINTR) {
            perror("wait4");
            return 2;
        }
    }
    double seconds = now() - start;
    int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    printf("%d %.6f %ld %.6f %lld\n", status, seconds, usage.ru_maxrss, first, bytes);
    return 0;
}
