#include "spill.h"

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace trovix {

namespace {

// A file of no name in $TMPDIR (or /tmp): made with O_EXCL and mode 0600,
// its name gone at once, so that nothing else can open it and it goes
// when it is closed.
FILE *nameless_file()
{
    const char *dir = getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/trovix-XXXXXX";
    int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    unlink(path.c_str());
    FILE *f = fdopen(fd, "w+b");
    if (f == nullptr)
        close(fd);
    return f;
}

}  // namespace

Spill::~Spill()
{
    if (file_)
        fclose(file_);
}

bool Spill::put(std::initializer_list<std::string_view> parts)
{
    if (failed_)
        return false;
    if (file_ == nullptr && (file_ = nameless_file()) == nullptr) {
        failed_ = true;
        return false;
    }
    uint64_t bytes = 0;
    for (std::string_view p : parts) {
        uint64_t n = p.size();
        if (fwrite(&n, sizeof n, 1, file_) != 1 || fwrite(p.data(), 1, p.size(), file_) != p.size()) {
            failed_ = true;  // a part of the record may be in the file, past end_
            return false;
        }
        bytes += sizeof n + n;
    }
    end_ += bytes;
    records_++;
    return true;
}

uint64_t Spill::append(std::string_view bytes)
{
    if (failed_ || (file_ == nullptr && (file_ = nameless_file()) == nullptr)) {
        failed_ = true;
        return UINT64_MAX;
    }
    if (fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        failed_ = true;
        return UINT64_MAX;
    }
    uint64_t at = end_;
    end_ += bytes.size();
    return at;
}

bool Spill::each_piece(uint64_t at, uint64_t n, int (*fn)(void *, const char *, size_t), void *user)
{
    if (file_ == nullptr || at > end_ || n > end_ - at || fflush(file_) != 0)
        return false;
    char buf[1 << 16];
    while (n > 0) {
        size_t want = n < sizeof buf ? static_cast<size_t>(n) : sizeof buf;
        ssize_t got = pread(fileno(file_), buf, want, static_cast<off_t>(at));
        if (got <= 0)
            return false;
        fn(user, buf, static_cast<size_t>(got));
        at += static_cast<uint64_t>(got);
        n -= static_cast<uint64_t>(got);
    }
    return true;
}

void Spill::clear()
{
    if (file_ == nullptr || failed_)
        return;
    if (fflush(file_) != 0 || ftruncate(fileno(file_), 0) != 0 || fseek(file_, 0, SEEK_SET) != 0) {
        failed_ = true;  // nothing more goes in; what is in stays readable
        return;
    }
    end_ = 0;
    records_ = 0;
    read_ = 0;
}

bool Spill::rewind()
{
    read_ = 0;
    return file_ != nullptr && fflush(file_) == 0 && fseek(file_, 0, SEEK_SET) == 0;
}

bool Spill::next_part(std::string &out)
{
    uint64_t n;
    if (file_ == nullptr || end_ - read_ < sizeof n || fread(&n, sizeof n, 1, file_) != 1 ||
        n > end_ - read_ - sizeof n)
        return false;
    out.resize(n);
    if (fread(out.data(), 1, n, file_) != n)
        return false;
    read_ += sizeof n + n;
    return true;
}

}  // namespace trovix
