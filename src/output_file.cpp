#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

int create_new_file(const std::string &base, std::string &path)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned long long r = 0;
        if (getrandom(&r, sizeof r, 0) != sizeof r) {
            timespec ts;
            clock_gettime(CLOCK_MONOTONIC, &ts);
            r = static_cast<unsigned long long>(ts.tv_nsec) * 2654435761u + attempt;
        }
        char suffix[24];
        snprintf(suffix, sizeof suffix, ".%012llx", r & 0xffffffffffffull);
        path = base + suffix;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

std::string directory_of(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_part(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the path names a device, a pipe or a socket itself (a link is
// replaced like any other, never written through): output that cannot be
// put in its place, but goes into it (-o /dev/null, a named pipe).
static bool is_special(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) &&
           !S_ISLNK(st.st_mode);
}

bool OutputFile::open(const std::string &path, Report &report)
{
    path_ = path;
    if (is_special(path)) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0)
            f_ = fdopen(fd, "w");
        if (f_ == nullptr) {
            report.about(path, std::string("cannot write: ") + strerror(errno));
            if (fd >= 0)
                close(fd);
            return false;
        }
        return true;  // no new file: temp_ stays empty
    }
    int fd = create_new_file(directory_of(path) + "/." + last_part(path), temp_);
    if (fd >= 0)
        f_ = fdopen(fd, "w");
    if (f_ == nullptr) {
        report.about(path, std::string("cannot write: ") + strerror(errno));
        if (fd >= 0) {
            close(fd);
            unlink(temp_.c_str());
        }
        temp_.clear();
        return false;
    }
    return true;
}

int OutputFile::write(void *user, const char *data, size_t length)
{
    auto *out = static_cast<OutputFile *>(user);
    if (fwrite(data, 1, length, out->f_) == length)
        return 0;
    out->write_error_ = errno ? errno : EIO;
    return 1;
}

bool OutputFile::commit(Report &report)
{
    // A write that failed (a full disk) shows in the error flag or at the
    // close, which writes what is still buffered.
    bool ok = !ferror(f_);
    int err = errno;
    if (fclose(f_) != 0 && ok) {
        ok = false;
        err = errno;
    }
    f_ = nullptr;
    if (ok && !temp_.empty() && rename(temp_.c_str(), path_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        report.about(path_, std::string("cannot write: ") + strerror(err));
        discard();
        return false;
    }
    temp_.clear();
    return true;
}

void OutputFile::discard()
{
    if (f_)
        fclose(f_);
    f_ = nullptr;
    if (!temp_.empty())
        unlink(temp_.c_str());
    temp_.clear();
}
