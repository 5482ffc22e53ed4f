// Where a document's output and its pictures go, and how the output links
// to the pictures.
//
//   no -o          output to standard output, pictures in the current
//                  directory, named pict001.png ...
//   -o FILE        output to FILE, pictures next to it, named after it
//                  (report.html: report-pict001.png ...)
//   -o DIR/        each input NAME.rtf to DIR/NAME.EXT, its pictures in DIR
//                  as NAME-pict001.png ...
//   --pictures D   pictures in D (made if missing), linked by their path
//                  from the output file's directory (from the current
//                  directory for standard output; as given when absolute)
//   --picture-prefix P   pictures named P-pict001.png ("" for none)
#ifndef TROVIX_SRC_PLACEMENT_H
#define TROVIX_SRC_PLACEMENT_H

#include <string>

#include "options.h"
#include "report.h"

struct Placement {
    std::string output;          // "" for standard output
    std::string picture_dir;     // "" for the current directory
    std::string picture_prefix;  // what picture names begin with
    std::string picture_link;    // the directory the output links them in, or ""
};

// The one document of a command without an output directory.
Placement place_single(const Command &cmd);
// Input `input` of a command with an output directory; `extension` is the
// output's (html, txt ...).
Placement place_in_directory(const Command &cmd, const std::string &input,
                             const std::string &extension);
// The extension of the files the personality named first writes.
std::string output_extension(const std::string &personality);

// Works out the link to the picture directory once the output's directory
// exists; false after reporting why not.
bool link_pictures(Placement &place, const Command &cmd, Report &report);

// Makes a directory and the ones above it that are missing; false after
// reporting why not.
bool make_directories(const std::string &path, Report &report);

// A file's name without its directory and its last extension.
std::string stem(const std::string &path);

#endif
