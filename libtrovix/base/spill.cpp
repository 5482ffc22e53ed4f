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
