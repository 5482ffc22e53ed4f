// Pictures: {\pict ...} holds control words that describe the picture and
// its bytes as hexadecimal text.  Each picture is saved on its own, as
// pictNNN.ext in the picture directory or through the caller's callback,
// and linked from the output.
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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

int nibble(char ch)
{
    int v = tolower(static_cast<unsigned char>(ch));
    return v < ':' ? v - '0' : v - 'a' + 10;
}

void report(Conversion &c, const std::string &name, const char *reason)
{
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

// The file is written under a fresh name of its own (O_EXCL: a new file,
// never an existing one or a link) and renamed to its name when the picture
// is complete, so that a name planted in the directory (a symbolic link, a
// hard link, a FIFO) is never written through.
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
    std::string tmp = dir + "." + pic.path + ".XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        report(c, pic.path, strerror(errno));
        return false;
    }
    // mkostemp makes the file for its owner alone; a picture gets the
    // permissions of any new file.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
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

void end_picture(Conversion &c)
{
    PictureState &pic = c.pictures;
    pic.within_depth = 0;
    pic.dropping = false;
    if (pic.open) {
        pic.open = false;
        bool kept = pic.file ? finish_picture_file(c) : finish_picture_callback(c);
        if (kept) {
            tag(c, &P::imagelink_begin);
            c.out.puts(pic.path.c_str());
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

void picture_data(Conversion &c, const char *text, int depth)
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
        pic.path = name;
        pic.file_number++;
        pic.open = c.picture_target.callback ? true : open_picture_file(c);
    }
    if (text[0] == ' ')
        return;
    tag(c, &P::comment_begin);
    c.out.puts("picture data found, ");
    if (pic.wmetafile_type)
        c.out.printf("WMF type is %s, ", pic.wmetafile_type);
    c.out.printf("picture dimensions are %d by %d, depth %d", pic.width, pic.height,
                 pic.bits_per_pixel);
    tag(c, &P::comment_end);
    if (pic.width == 0 || pic.height == 0 || pic.bits_per_pixel == 0 || !pic.open)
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
