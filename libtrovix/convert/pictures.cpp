// Pictures: {\pict ...} holds control words that describe the picture and
// its bytes as hexadecimal text.  Each picture is saved to its own file,
// pictNNN.ext in the current directory, and linked from the output.
#include <cerrno>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "error.h"
#include "internal.h"
#include "util.h"

int within_picture = 0;
int within_picture_depth = 0;

namespace {

enum PictureType { PICT_NONE, PICT_WMF, PICT_MAC, PICT_PM, PICT_DI, PICT_JPEG, PICT_PNG, PICT_EMF };

PictureType picture_type = PICT_NONE;
int picture_width = 0;
int picture_height = 0;
int picture_bits_per_pixel = 1;
const char *picture_wmetafile_type_str = nullptr;
char picture_path[256];
int picture_file_number = 1;
// The picture's file, and the depth of the group that holds \pict: the
// picture ends with that group, whatever groups its data came in.
FILE *picture_file = nullptr;
int picture_group_depth = 0;
// The file is written under a fresh name of its own and renamed to
// picture_path when the picture is complete, so that a name planted in the
// directory (a symbolic link, a hard link, a FIFO) is never written through.
std::string &temp_path = *new std::string;

void report(const char *name, const char *reason)
{
    fprintf(stderr, "trovix: cannot write picture %s: %s\n", name, reason);
}

// Why an existing name may not be replaced, or nullptr when it may (no such
// name, or a regular file of the user's own).
const char *in_the_way(const char *name)
{
    struct stat st;
    if (lstat(name, &st) != 0)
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

void remove_temp()
{
    if (!temp_path.empty())
        unlink(temp_path.c_str());
    temp_path.clear();
}

// Opens the picture's file under its temporary name (O_EXCL: a new file,
// never an existing one or a link); nullptr after reporting why not.
FILE *open_picture(const char *name)
{
    if (const char *why = in_the_way(name)) {
        report(name, why);
        return nullptr;
    }
    static bool cleanup_registered = false;
    if (!cleanup_registered) {
        atexit(remove_temp);  // a fatal error leaves no partial file behind
        cleanup_registered = true;
    }
    std::string tmp = std::string(".") + name + ".XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        report(name, strerror(errno));
        return nullptr;
    }
    // mkostemp makes the file for its owner alone; a picture gets the
    // permissions of any new file.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE *f = fdopen(fd, "wb");
    if (f == nullptr) {
        report(name, strerror(errno));
        close(fd);
        unlink(tmp.c_str());
        return nullptr;
    }
    temp_path = tmp;
    return f;
}

// Closes the file and gives it its name; false after reporting why not.
bool finish_picture_file()
{
    // A write that failed (a full disk) shows in the stream's error flag or
    // at the close, which writes what is still buffered.
    bool ok = !ferror(picture_file);
    int err = errno;
    if (fclose(picture_file) != 0 && ok) {
        ok = false;
        err = errno;
    }
    errno = err;
    picture_file = nullptr;
    if (!ok) {
        report(picture_path, strerror(errno));
    } else if (const char *why = in_the_way(picture_path)) {
        report(picture_path, why);
        ok = false;
    } else if (rename(temp_path.c_str(), picture_path) != 0) {
        report(picture_path, strerror(errno));
        ok = false;
    } else {
        temp_path.clear();
    }
    remove_temp();
    return ok;
}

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

int nibble(char c)
{
    int ch = tolower(static_cast<unsigned char>(c));
    return ch < ':' ? ch - '0' : ch - 'a' + 10;
}

void end_picture()
{
    within_picture_depth = 0;
    if (picture_file && finish_picture_file()) {
        TAG(imagelink_begin);
        out_puts(picture_path);
        TAG(imagelink_end);
    }
    within_picture = 0;
}

int set_type(PictureType t)
{
    picture_type = t;
    return 0;
}

}  // namespace

void picture_data(const char *text, int depth)
{
    if (within_picture_depth == 0)
        within_picture_depth = depth;
    if (picture_file == nullptr && !nopict_mode) {
        snprintf(picture_path, sizeof picture_path, "pict%03d.%s", picture_file_number,
                 extension(picture_type));
        picture_file_number++;
        picture_file = open_picture(picture_path);
    }
    if (text[0] == ' ')
        return;
    TAG(comment_begin);
    out_puts("picture data found, ");
    if (picture_wmetafile_type_str)
        out_printf("WMF type is %s, ", picture_wmetafile_type_str);
    out_printf("picture dimensions are %d by %d, depth %d", picture_width, picture_height,
               picture_bits_per_pixel);
    TAG(comment_end);
    if (picture_width == 0 || picture_height == 0 || picture_bits_per_pixel == 0)
        return;
    if (picture_file == nullptr)
        return;
    size_t len = strlen(text);
    std::vector<unsigned char> bytes;
    bytes.reserve(len / 2);
    for (size_t i = 0; i + 1 < len; i += 2)
        bytes.push_back(static_cast<unsigned char>(nibble(text[i]) * 16 + nibble(text[i + 1])));
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), picture_file);
}

void picture_group_end(int depth)
{
    if (within_picture && depth == picture_group_depth)
        end_picture();
}

int cmd_pict(Word, int, char, int)
{
    if (within_picture)
        end_picture();
    within_picture = 1;
    picture_group_depth = walk_depth;
    picture_width = picture_height = 0;
    picture_type = PICT_DI;
    return 0;
}

int cmd_wmetafile(Word, int, char has_param, int param)
{
    picture_type = PICT_WMF;
    if (within_picture && has_param) {
        switch (param) {
        case 1: picture_wmetafile_type_str = "MM_TEXT"; break;
        case 2: picture_wmetafile_type_str = "MM_LOMETRIC"; break;
        case 3: picture_wmetafile_type_str = "MM_HIMETRIC"; break;
        case 4: picture_wmetafile_type_str = "MM_LOENGLISH"; break;
        case 5: picture_wmetafile_type_str = "MM_HIENGLISH"; break;
        case 6: picture_wmetafile_type_str = "MM_TWIPS"; break;
        case 7: picture_wmetafile_type_str = "MM_ISOTROPIC"; break;
        case 8: picture_wmetafile_type_str = "MM_ANISOTROPIC"; break;
        default: picture_wmetafile_type_str = "default:MM_TEXT"; break;
        }
    }
    return 0;
}

int cmd_macpict(Word, int, char, int) { return set_type(PICT_MAC); }
int cmd_pnmetafile(Word, int, char, int) { return set_type(PICT_PM); }
int cmd_jpegblip(Word, int, char, int) { return set_type(PICT_JPEG); }
int cmd_pngblip(Word, int, char, int) { return set_type(PICT_PNG); }
int cmd_emfblip(Word, int, char, int) { return set_type(PICT_EMF); }

int cmd_picw(Word, int, char has_param, int param)
{
    if (within_picture && has_param)
        picture_width = param;
    return 0;
}

int cmd_pich(Word, int, char has_param, int param)
{
    if (within_picture && has_param)
        picture_height = param;
    return 0;
}

int cmd_wbmbitspixel(Word, int, char has_param, int param)
{
    if (within_picture && has_param)
        picture_bits_per_pixel = param;
    return 0;
}

int cmd_picprop(Word, int, char, int) { return 1; }

int cmd_blipuid(Word w, int, char, int)
{
    CHECK_PARAM_NOT_NULL("libtrovix/convert/pictures", w);
    return 1;
}

int cmd_bin(Word, int, char, int) { return 0; }

void pictures_reset()
{
    if (picture_file) {
        fclose(picture_file);
        picture_file = nullptr;
    }
    remove_temp();
    within_picture = 0;
    within_picture_depth = 0;
    picture_type = PICT_NONE;
    picture_width = picture_height = 0;
    picture_bits_per_pixel = 1;
    picture_wmetafile_type_str = nullptr;
    picture_path[0] = 0;
    picture_file_number = 1;
    picture_group_depth = 0;
}
