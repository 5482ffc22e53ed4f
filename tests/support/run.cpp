/*
 * Starts the converter in a child process and gathers what it wrote, how it ended and what it
 * cost. The shorter entry points fill in options and end in run_trovix_with, which puts the run's
 * files in a temporary directory, spawns trovix_measure around the program and reads its result
 * line back. Temporary directories are recorded in made_dirs and removed at exit. The working
 * directory of the whole process changes around each spawn, so runs must not overlap in threads.
 */
#include "run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {
std::vector<std::string> made_dirs;

// The object is defined after made_dirs and so destroyed before it, which keeps the list alive
// while the destructor walks it.
struct Cleanup {
    ~Cleanup()
    {
        for (auto &d : made_dirs) {
            std::string cmd = "rm -rf '" + d + "'";
            if (system(cmd.c_str()) != 0) {
            }
        }
    }
} cleanup;
}  // namespace

std::string temp_dir()
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/trovix-test-XXXXXX";
    char *d = mkdtemp(tmpl);
    if (d == nullptr) {
        perror("mkdtemp");
        abort();
    }
    made_dirs.push_back(d);
    return d;
}

NoTemporaryFiles::NoTemporaryFiles()
{
    const char *dir = getenv("TMPDIR");
    // An unset variable and an empty one both leave kept_ empty; had_ tells the destructor which
    // of the two to restore.
    had_ = dir != nullptr;
    kept_ = dir ? dir : "";
    // The old value has to be copied before this call, since setenv may invalidate the pointer
    // getenv gave.
    setenv("TMPDIR", "/nonexistent/directory", 1);
}

NoTemporaryFiles::~NoTemporaryFiles()
{
    if (had_)
        setenv("TMPDIR", kept_.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

void write_file(const std::string &path, const std::string &content)
{
    std::ofstream f(path, std::ios::binary);
    f << content;
}

std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

namespace {

// Copies the file into the pipe from a process of its own, so that a reader
// that stops early only ends the writer.
pid_t start_pipe_writer(const std::string &file, int write_fd, int read_fd)
{
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        abort();
    }
    if (pid == 0) {
        // If the writer kept its own read end open, a reader that stops would not break the pipe,
        // and write would block once the pipe is full.
        close(read_fd);
        int in = open(file.c_str(), O_RDONLY);
        // _exit skips static destructors; a normal exit of this forked copy would run Cleanup and
        // delete the directories the parent still uses.
        if (in < 0)
            _exit(1);
        static char buf[1 << 16];
        for (;;) {
            ssize_t n = read(in, buf, sizeof buf);
            if (n <= 0)
                break;
            // write may take fewer bytes than offered, so off advances by what was accepted until
            // the block is out.
            for (ssize_t off = 0; off < n;) {
                ssize_t w = write(write_fd, buf + off, static_cast<size_t>(n - off));
                if (w <= 0)
                    _exit(0);
                off += w;
            }
        }
        _exit(0);
    }
    return pid;
}

// Sets *size to the size of the whole file, or 0 if stat fails, and returns at most limit bytes.
// With a limit of 100 and a file of 5000 bytes, *size is 5000 and the string holds 100.
std::string read_prefix(const std::string &path, size_t limit, size_t *size)
{
    struct stat st;
    *size = stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    if (limit >= *size)
        return read_file(path);
    std::ifstream f(path, std::ios::binary);
    std::string s(limit, '\0');
    f.read(s.data(), static_cast<std::streamsize>(limit));
    s.resize(static_cast<size_t>(f.gcount()));
    return s;
}

}  // namespace

void capture_test_input(const std::string &input)
{
    // TROVIX_CAPTURE_INPUTS names a directory that collects every document
    // the tests convert, for the golden-output set.
    const char *dir = getenv("TROVIX_CAPTURE_INPUTS");
    if (dir == nullptr || input.empty())
        return;
    // The file is named by a hash of its content, so converting the same document again rewrites
    // one file instead of adding another.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : input)
        h = (h ^ c) * 1099511628211ull;
    // The name needs 22 bytes: a slash, 16 hex digits, the 4 characters of .rtf and the final NUL.
    char name[32];
    snprintf(name, sizeof name, "/%016llx.rtf", static_cast<unsigned long long>(h));
    write_file(dir + std::string(name), input);
}

RunResult run_trovix_with(const RunOptions &o)
{
    capture_test_input(o.input_file.empty() ? o.input : read_file(o.input_file));
    // The run's own files live apart from the working directory, so they do not mix with what the
    // program leaves there.
    std::string io = temp_dir();
    std::string dir = o.cwd.empty() ? temp_dir() : o.cwd;
    std::string stdin_path = o.input_file;
    if (stdin_path.empty()) {
        stdin_path = io + "/stdin";
        write_file(stdin_path, o.input);
    }
    // The program runs as a child of trovix_measure, which reports its exit
    // status, time and peak memory.
    std::string result_path = io + "/result";
    char timeout_text[32];
    snprintf(timeout_text, sizeof timeout_text, "%.3f", o.timeout_seconds);
    std::vector<std::string> argv_s = {TROVIX_MEASURE, result_path, timeout_text, TROVIX_BINARY};
    argv_s.insert(argv_s.end(), o.args.begin(), o.args.end());
    // These pointers lead into the strings of argv_s, which must not change until the spawn is
    // done; envp depends on env_s in the same way.
    std::vector<char *> argv;
    for (auto &a : argv_s)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> env_s;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "TROVIX_SEARCH_PATH=", 19) != 0)
            env_s.push_back(*e);
    if (o.search_path_env)
        env_s.push_back(std::string("TROVIX_SEARCH_PATH=") + o.search_path_env);
    std::vector<char *> envp;
    for (auto &e : env_s)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    int pipe_fds[2] = {-1, -1};
    pid_t writer = -1;
    if (o.input_pipe) {
        if (pipe(pipe_fds) != 0) {
            perror("pipe");
            abort();
        }
        writer = start_pipe_writer(stdin_path, pipe_fds[1], pipe_fds[0]);
        // A write end left open here would also be inherited by the program, which would then
        // never see the end of its input.
        close(pipe_fds[1]);
    }

    // The child changes directory through a small shell-free trick: spawn
    // with a file action that opens the directory is not portable, so the
    // working directory is switched around the spawn instead.
    char old_cwd[4096];
    if (getcwd(old_cwd, sizeof old_cwd) == nullptr)
        abort();
    if (chdir(dir.c_str()) != 0)
        abort();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (o.input_pipe) {
        posix_spawn_file_actions_adddup2(&fa, pipe_fds[0], 0);
        posix_spawn_file_actions_addclose(&fa, pipe_fds[0]);
    } else {
        // The child opens this after the switch to dir, so a relative input_file would be looked
        // up there.
        posix_spawn_file_actions_addopen(&fa, 0, stdin_path.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&fa, 1, (io + "/stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, (io + "/stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // Once the parent's read end is closed, the writer's pipe breaks as soon as the program stops
    // reading.
    if (o.input_pipe)
        close(pipe_fds[0]);
    if (chdir(old_cwd) != 0)
        abort();
    if (rc != 0) {
        fprintf(stderr, "posix_spawn: %s\n", strerror(rc));
        abort();
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    RunResult r;
    int timed_out = 0;
    FILE *rf = fopen(result_path.c_str(), "r");
    // Fewer than four fields mean that the measuring process itself failed, which ends the test
    // program; a failing converter shows up in r.status instead.
    if (rf == nullptr || fscanf(rf, "%d %lf %ld %d", &r.status, &r.seconds, &r.max_rss_kb,
                                &timed_out) != 4) {
        fprintf(stderr, "trovix_measure gave no result (wait status %d)\n", wstatus);
        abort();
    }
    fclose(rf);
    r.timed_out = timed_out != 0;
    // The writer may be blocked or already finished. The signal does nothing to a finished one,
    // and waitpid reaps it either way.
    if (writer > 0) {
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    r.out = read_prefix(io + "/stdout", o.keep_out, &r.out_size);
    r.err = read_file(io + "/stderr");
    // The files of a large run are not kept until the program ends.
    unlink((io + "/stdout").c_str());
    unlink((io + "/stderr").c_str());
    // With input_file there is no such file and the call just fails; the caller's own file is left
    // alone.
    unlink((io + "/stdin").c_str());
    unlink(result_path.c_str());
    return r;
}

RunResult run_trovix(const std::vector<std::string> &args, const std::string &input,
                     const std::string &cwd, const char *search_path_env)
{
    RunOptions o;
    o.args = args;
    o.input = input;
    o.cwd = cwd;
    o.search_path_env = search_path_env;
    return run_trovix_with(o);
}

RunResult convert_marker(const std::string &rtf, const std::vector<std::string> &extra)
{
    std::vector<std::string> args = {"-P", TROVIX_TEST_DATA, "--marker"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_trovix(args, rtf);
}
