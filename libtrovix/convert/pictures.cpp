// Pictures: {\pict ...} holds control words that describe the picture and
// its bytes as hexadecimal text.  Each picture is saved on its own, as
// PREFIXpictNNN.ext in the picture directory or through the caller's
// callback, and linked from the output.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "internal.h"

namespace trovix {

namespace {

using P = Personality;

const char *extension(PictureType t)
{
    switch (t) {
    case PICT_WMF: return "wmf";
    case PICT_MAC: return "pict";
    case PICT_PM: return "pmm";
    case PICT_JPEG: return "jpg";
    case PICT_PNG: return "png";
    case PICT_EMF: return "emf";
    case PICT_DI:
    default: return "bmp";
    }
}

// The value of a hex digit of the picture's data, for every byte: letters
// of either case count from 'a' (ASCII only: a host program's locale never
// changes a picture).  A table, since random digits and letters defeat a
// branch, and tolower() was a call per digit.
struct NibbleTable {
    short v[256];
    constexpr NibbleTable() : v()
    {
        for (int ch = 0; ch < 256; ch++) {
            int lower = ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch;
            v[ch] = static_cast<short>(lower < ':' ? lower - '0' : lower - 'a' + 10);
        }
    }
};
constexpr NibbleTable nibbles;

int nibble(char ch)
{
    return nibbles.v[static_cast<unsigned char>(ch)];
}

void report(Conversion &c, const std::string &name, const char *reason)
{
    c.pictures.failed++;
    c.diag.printf("trovix: cannot write picture %s: %s\n", name.c_str(), reason);
}

// Why an existing name may not be replaced, or nullptr when it may (no such
// name, or a regular file of the user's own).
const char *in_the_way(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? nullptr : strerror(errno);
    if (S_ISLNK(st.st_mode))
        return "a symbolic link is in the way";
    if (S_ISDIR(st.st_mode))
        return "a directory is in the way";
    if (!S_ISREG(st.st_mode))
        return "a special file is in the way";
    if (st.st_uid != geteuid())
        return "a file of another user is in the way";
    return nullptr;
}

std::string in_directory(const Conversion &c, const std::string &name)
{
    const std::string &dir = c.picture_target.directory;
    if (dir.empty())
        return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A new file under a random name beginning with `base` (O_EXCL: never an
// existing file or a link), with the permissions of any new file: the
// kernel applies the umask, which the process cannot read without setting
// it for all its threads.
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
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The file is written under a fresh name of its own and renamed to its name
// when the picture is complete, so that a name planted in the directory (a
// symbolic link, a hard link, a FIFO) is never written through.
bool open_picture_file(Conversion &c)
{
    PictureState &pic = c.pictures;
    std::string target = in_directory(c, pic.path);
    if (const char *why = in_the_way(target)) {
        report(c, pic.path, why);
        return false;
    }
    std::string dir = c.picture_target.directory;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    std::string tmp;
    int fd = create_new_file(dir + "." + pic.path, tmp);
    if (fd < 0) {
        report(c, pic.path, strerror(errno));
        return false;
    }
    pic.file = fdopen(fd, "wb");
    if (pic.file == nullptr) {
        report(c, pic.path, strerror(errno));
        close(fd);
        unlink(tmp.c_str());
        return false;
    }
    pic.temp_path = tmp;
    return true;
}

// Closes the file and gives it its name; false after reporting why not.
bool finish_picture_file(Conversion &c)
{
    PictureState &pic = c.pictures;
    // A write that failed (a full disk) shows in the stream's error flag or
    // at the close, which writes what is still buffered.
    bool ok = !ferror(pic.file);
    int err = errno;
    if (fclose(pic.file) != 0 && ok) {
        ok = false;
        err = errno;
    }
    pic.file = nullptr;
    std::string target = in_directory(c, pic.path);
    if (!ok) {
        report(c, pic.path, strerror(err));
    } else if (const char *why = in_the_way(target)) {
        report(c, pic.path, why);
        ok = false;
    } else if (rename(pic.temp_path.c_str(), target.c_str()) != 0) {
        report(c, pic.path, strerror(errno));
        ok = false;
    } else {
        pic.temp_path.clear();
    }
    if (!pic.temp_path.empty())
        unlink(pic.temp_path.c_str());
    pic.temp_path.clear();
    return ok;
}

// Hands the picture to the callback; whether it was kept.
bool finish_picture_callback(Conversion &c)
{
    PictureState &pic = c.pictures;
    bool kept = c.picture_target.callback(c.picture_target.user, pic.path.c_str(),
                                          pic.data.data(), pic.data.size()) == 0;
    pic.data.clear();
    return kept;
}

// Appends the code points of UTF-8 text as UTF-32BE units; a byte that
// begins no valid sequence stands for U+FFFD.
void utf8_to_units(const std::string &text, std::string &units)
{
    auto put = [&](uint32_t cp) {
        for (int shift = 24; shift >= 0; shift -= 8)
            units += static_cast<char>((cp >> shift) & 0xff);
    };
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char b = s[i];
        int len = b < 0x80 ? 1 : (b & 0xe0) == 0xc0 ? 2 : (b & 0xf0) == 0xe0 ? 3 : (b & 0xf8) == 0xf0 ? 4 : 0;
        uint32_t cp = len == 1 ? b : len == 2 ? b & 0x1f : len == 3 ? b & 0x0f : b & 0x07;
        bool ok = len > 0 && i + static_cast<size_t>(len) <= n;
        for (int k = 1; ok && k < len; k++) {
            ok = (s[i + k] & 0xc0) == 0x80;
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        put(ok ? cp : 0xfffd);
        i += ok ? static_cast<size_t>(len) : 1;
    }
}

// The link to the picture: its name, after the link directory when there
// is one.  Names come from file names and the caller, so the link is
// written as document text is, through the personality's characters: no
// name can close the tag around it.
void write_link(Conversion &c)
{
    const std::string &dir = c.picture_target.link_directory;
    std::string link = dir;
    if (!dir.empty() && dir.back() != '/')
        link += '/';
    link += c.pictures.path;
    if (c.opt.noremap) {
        c.out.puts(link.c_str());
        return;
    }
    std::string units, out;
    utf8_to_units(link, units);
    c.tr.translate_units(units.data(), units.size(), out);
    c.out.write(out.data(), out.size());
}

void end_picture(Conversion &c)
{
    PictureState &pic = c.pictures;
    pic.within_depth = 0;
    pic.dropping = false;
    if (pic.open) {
        pic.open = false;
        bool kept = pic.file ? finish_picture_file(c) : finish_picture_callback(c);
        if (kept) {
            if (c.blocks.on)
                blocks_content(c);
            tag(c, &P::imagelink_begin);
            write_link(c);
            tag(c, &P::imagelink_end);
        }
    }
    pic.within = false;
}

void write_bytes(Conversion &c, const unsigned char *bytes, size_t n)
{
    PictureState &pic = c.pictures;
    if (pic.file)
        fwrite(bytes, 1, n, pic.file);
    else
        pic.data.append(reinterpret_cast<const char *>(bytes), n);
}

}  // namespace

PictureState::~PictureState()
{
    // A picture left unfinished by an early end leaves no file behind.
    if (file)
        fclose(file);
    if (!temp_path.empty())
        unlink(temp_path.c_str());
}

namespace {

// The picture's file is opened at its first data, under the next number
// (unless pictures are not written, or past the limit).
void open_picture(Conversion &c, int depth)
{
    PictureState &pic = c.pictures;
    if (pic.within_depth == 0)
        pic.within_depth = depth;
    if (!pic.open && !c.opt.nopict && !pic.dropping &&
        static_cast<unsigned long>(pic.file_number) > c.picture_target.limit) {
        pic.dropping = true;
        pic.dropped++;
    }
    if (!pic.open && !c.opt.nopict && !pic.dropping) {
        char name[64];
        snprintf(name, sizeof name, "pict%03d.%s", pic.file_number, extension(pic.type));
        pic.path = c.picture_target.prefix + name;
        pic.file_number++;
        pic.open = c.picture_target.callback ? true : open_picture_file(c);
    }
}

// The comment on a piece of the picture's data; whether its bytes are
// written (a picture without a size is not).
bool picture_comment(Conversion &c)
{
    PictureState &pic = c.pictures;
    begin_comment(c);
    c.out.puts("picture data found, ");
    if (pic.wmetafile_type)
        c.out.printf("WMF type is %s, ", pic.wmetafile_type);
    c.out.printf("picture dimensions are %d by %d, depth %d", pic.width, pic.height,
                 pic.bits_per_pixel);
    end_comment(c);
    return pic.width != 0 && pic.height != 0 && pic.bits_per_pixel != 0 && pic.open;
}

}  // namespace

void picture_data(Conversion &c, const char *text, int depth)
{
    open_picture(c, depth);
    if (text[0] == ' ' || !picture_comment(c))
        return;
    size_t len = strlen(text);
    unsigned char buf[4096];
    size_t n = 0;
    for (size_t i = 0; i + 1 < len; i += 2) {
        buf[n++] = static_cast<unsigned char>(nibble(text[i]) * 16 + nibble(text[i + 1]));
        if (n == sizeof buf) {
            write_bytes(c, buf, n);
            n = 0;
        }
    }
    if (n > 0)
        write_bytes(c, buf, n);
}

void picture_binary(Conversion &c, std::string_view data, int depth)
{
    open_picture(c, depth);
    if (picture_comment(c))
        write_bytes(c, reinterpret_cast<const unsigned char *>(data.data()), data.size());
}

void report_dropped_pictures(Conversion &c)
{
    if (c.pictures.dropped)
        c.diag.printf("trovix: %lu pictures after the first %lu were dropped\n",
                      c.pictures.dropped, c.picture_target.limit);
}

void picture_group_end(Conversion &c, int depth)
{
    if (c.pictures.within && depth == c.pictures.group_depth)
        end_picture(c);
}

Next cmd_pict(Conversion &c, const Invocation &)
{
    PictureState &pic = c.pictures;
    if (pic.within)
        end_picture(c);
    pic.within = true;
    pic.group_depth = c.walk.depth;
    pic.width = pic.height = 0;
    pic.type = PICT_DI;
    return Next::Go;
}

Next cmd_wmetafile(Conversion &c, const Invocation &w)
{
    PictureState &pic = c.pictures;
    pic.type = PICT_WMF;
    if (pic.within && w.has_param) {
        switch (w.param) {
        case 1: pic.wmetafile_type = "MM_TEXT"; break;
        case 2: pic.wmetafile_type = "MM_LOMETRIC"; break;
        case 3: pic.wmetafile_type = "MM_HIMETRIC"; break;
        case 4: pic.wmetafile_type = "MM_LOENGLISH"; break;
        case 5: pic.wmetafile_type = "MM_HIENGLISH"; break;
        case 6: pic.wmetafile_type = "MM_TWIPS"; break;
        case 7: pic.wmetafile_type = "MM_ISOTROPIC"; break;
        case 8: pic.wmetafile_type = "MM_ANISOTROPIC"; break;
        default: pic.wmetafile_type = "default:MM_TEXT"; break;
        }
    }
    return Next::Go;
}

void set_picture_size(Conversion &c, int which, const Invocation &w)
{
    PictureState &pic = c.pictures;
    if (!pic.within || !w.has_param)
        return;
    int &field = which == PICTURE_WIDTH    ? pic.width
                 : which == PICTURE_HEIGHT ? pic.height
                                           : pic.bits_per_pixel;
    field = w.param;
}

}  // namespace trovix
