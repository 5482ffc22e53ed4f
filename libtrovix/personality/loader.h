// Personality files: tag definitions and character aliases read onto a
// personality.  A name line (a tag name, a decimal code point or <Uhhhh>)
// is followed by its definition: tab-led lines, in which "\\" is a
// backslash, "\n" a newline, "\x" the character x and "<Uhhhh>" the UTF-8
// bytes of a code point.  '#' starts a comment line.
#ifndef TROVIX_PERSONALITY_LOADER_H
#define TROVIX_PERSONALITY_LOADER_H

#include "base/diag.h"
#include "personality.h"

namespace trovix {

// Reads the file at `path` onto `p`: a later file replaces only the names it
// defines.  The file is read whole into one block that `p` keeps, and its
// definitions are unescaped in place, so that the tags and aliases point
// into it.  A file that cannot be opened is reported and changes nothing.
// Returns false when memory ran out for the block.
bool load_personality_file(Personality &p, const char *path, const Diag &diag);

}  // namespace trovix

#endif
