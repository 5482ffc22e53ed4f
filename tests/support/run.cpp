#include "run.h"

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
    char tmpl[] = "/tmp/trovix-test-XXXXXX";
    char *d = mkdtemp(tmpl);
    if (d == nullptr) {
        perror("mkdtemp");
        abort();
    }
    made_dirs.push_back(d);
    return d;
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

RunResult run_trovix(const std::vector<std::string> &args, const std::string &input,
                     const std::string &cwd, const char *search_path_env)
{
    std::string io = temp_dir();
    std::string dir = cwd.empty() ? temp_dir() : cwd;
    write_file(io + "/stdin", input);
    std::vector<std::string> argv_s = {TROVIX_BINARY};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : argv_s)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> env_s;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "TROVIX_SEARCH_PATH=", 19) != 0)
            env_s.push_back(*e);
    if (search_path_env)
        env_s.push_back(std::string("TROVIX_SEARCH_PATH=") + search_path_env);
    std::vector<char *> envp;
    for (auto &e : env_s)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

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
    posix_spawn_file_actions_addopen(&fa, 0, (io + "/stdin").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, (io + "/stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, (io + "/stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (chdir(old_cwd) != 0)
        abort();
    if (rc != 0) {
        fprintf(stderr, "posix_spawn: %s\n", strerror(rc));
        abort();
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    RunResult r;
    r.out = read_file(io + "/stdout");
    r.err = read_file(io + "/stderr");
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return r;
}

RunResult convert_marker(const std::string &rtf, const std::vector<std::string> &extra)
{
    std::vector<std::string> args = {"-P", TROVIX_TEST_DATA, "--marker"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_trovix(args, rtf);
}
