// The personality switch "comments none", through the API: the output is
// the one with comments, less every comment (its tags and its text) and
// the document information; the diagnostics stay the same; the flag
// TROVIX_COMMENTS undoes it.  Real writers' documents, with and without
// the debug comments that come after nearly every control word.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "inprocess.h"
#include "run.h"

namespace {

const trovix_personality *without_comments()
{
    static std::string dir;
    if (dir.empty()) {
        dir = temp_dir();
        write_file(dir + "/nocomments.conf", "comments\n\tnone\n");
    }
    return test_personality({"marker", "nocomments"}, dir + ":" + test_search_path);
}

// The marker output without its comments ([!...!]) and its document
// information.
std::string less_comments(const std::string &out)
{
    std::string s = std::regex_replace(out, std::regex("\\[!(.|\n)*?!\\]"), "");
    return std::regex_replace(
        s, std::regex("\\[document_(title|author|keywords)_begin\\](.|\n)*?\\[document_\\1_end\\]"), "");
}

}  // namespace

TEST(CommentsSwitch, LeavesOutCommentsAndInformationOnly)
{
    for (const char *file : {"/samples/sample.rtf", "/tests/data/structure/corpus-footnote-word.rtf",
                             "/tests/data/structure/footnote.rtf",
                             "/tests/data/structure/corpus-picture-shape-word.rtf"}) {
        std::string rtf = read_file(std::string(TROVIX_SOURCE_DIR) + file);
        ASSERT_FALSE(rtf.empty()) << file;
        for (unsigned flags : {0u, unsigned(TROVIX_DEBUG), unsigned(TROVIX_NOPICT)}) {
            SCOPED_TRACE(std::string(file) + " flags " + std::to_string(flags));
            ApiResult with = convert_api(test_personality(), rtf, flags);
            ApiResult without = convert_api(without_comments(), rtf, flags);
            ASSERT_NE(with.out.find("[!"), std::string::npos);  // there is something to leave out
            EXPECT_EQ(without.status, with.status);
            EXPECT_EQ(without.err, with.err);
            EXPECT_EQ(without.out.find("[!"), std::string::npos);
            EXPECT_EQ(without.out, less_comments(with.out));
            ApiResult forced = convert_api(without_comments(), rtf, flags | TROVIX_COMMENTS);
            EXPECT_EQ(forced.out, with.out);
        }
    }
}
