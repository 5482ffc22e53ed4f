// trovix_measure RESULT_FILE TIMEOUT_SECONDS PROGRAM [ARGS...]
//
// Runs the program as a child of this small process and writes to
// RESULT_FILE one line: "<status> <seconds> <peak RSS in KB> <timed out>",
// the status being the exit status or 128 + the signal.  The child is killed
// after TIMEOUT_SECONDS (0: no limit).  The tests start programs through it
// because the peak memory the kernel reports for a process includes that of
// the process it was started from: started from here, that is only this
// small process, not the test program with its large generated inputs.
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

static double now_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s RESULT_FILE TIMEOUT_SECONDS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    double timeout = atof(argv[2]);
    double start = now_seconds();
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 2;
    }
    if (pid == 0) {
        execv(argv[3], argv + 3);
        perror(argv[3]);
        _exit(127);
    }
    int wstatus = 0;
    rusage usage;
    memset(&usage, 0, sizeof usage);
    bool timed_out = false;
    for (;;) {
        pid_t w = wait4(pid, &wstatus, timeout > 0 ? WNOHANG : 0, &usage);
        if (w == pid)
            break;
        if (w < 0 && errno != EINTR) {
            perror("wait4");
            return 2;
        }
        if (timeout > 0 && !timed_out && now_seconds() - start > timeout) {
            kill(pid, SIGKILL);
            timed_out = true;
        }
        if (w == 0)
            usleep(2000);
    }
    double seconds = now_seconds() - start;
    int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    FILE *f = fopen(argv[1], "w");
    if (f == nullptr) {
        perror(argv[1]);
        return 2;
    }
    fprintf(f, "%d %.6f %ld %d\n", status, seconds, usage.ru_maxrss, timed_out ? 1 : 0);
    fclose(f);
    return 0;
}
