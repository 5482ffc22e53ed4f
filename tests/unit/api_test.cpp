// The C API's own promises, beyond what the command line shows: pictures to
// a callback and their limit, a conversion that runs once, errors as
// statuses with their messages.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "inprocess.h"
#include "run.h"

namespace {

// What the picture callback has received, by file name; refuse makes it turn pictures down.
struct Pictures {
    std::map<std::string, std::string> kept;
    bool refuse = false;
};

// Copies the bytes during the call, so nothing here depends on data afterwards. A nonzero return
// tells the converter that the picture was not kept.
int keep(void *user, const char *name, const void *data, size_t n)
{
    auto *p = static_cast<Pictures *>(user);
    if (p->refuse)
        return 1;
    p->kept[name] = std::string(static_cast<const char *>(data), n);
    return 0;
}

int append(void *user, const char *data, size_t n)
{
    static_cast<std::string *>(user)->append(data, n);
    return 0;
}

void collect(void *user, trovix_diagnostic_kind, const char *text, size_t n)
{
    static_cast<std::string *>(user)->append(text, n);
}

struct Outcome {
    std::string out, err;
    int status;
};

// Runs one conversion from creation to release. The conversion holds the addresses of r.out and
// r.err, so r must stay in place until trovix_convert returns. pictures must not be null, since
// keep dereferences it.
Outcome convert(const std::string &rtf, Pictures *pictures, unsigned long limit = 10000)
{
    Outcome r;
    trovix_conversion *c = trovix_conversion_new(test_personality());
    trovix_conversion_set_output(c, append, &r.out);
    trovix_conversion_set_diagnostics(c, collect, &r.err);
    trovix_conversion_set_picture_callback(c, keep, pictures);
    trovix_conversion_set_picture_limit(c, limit);
    r.status = trovix_convert(c, rtf.data(), rtf.size());
    trovix_conversion_free(c);
    return r;
}

// Each picture is a single byte in hex: 41, 42 and 43 arrive at the callback as A, B and C.
const std::string three = "{\\rtf1 {\\pict\\pngblip\\picw1\\pich1 41}{\\pict\\jpegblip\\picw1\\pich1 42}"
                          "{\\pict\\pngblip\\picw1\\pich1 43}}";

}  // namespace

TEST(Api, PicturesThroughACallback)
{
    Pictures p;
    Outcome r = convert(three, &p);
    EXPECT_EQ(r.status, TROVIX_OK);
    // One numbering runs across both formats: the JPEG in the middle takes 002, so the second PNG
    // is 003.
    EXPECT_EQ(p.kept, (std::map<std::string, std::string>{
                          {"pict001.png", "A"}, {"pict002.jpg", "B"}, {"pict003.png", "C"}}));
    EXPECT_NE(r.out.find("[imagelink_begin]pict003.png[imagelink_end]"), std::string::npos);
    // A picture the callback does not keep is not linked.
    Pictures refused{{}, true};
    r = convert(three, &refused);
    EXPECT_EQ(r.out.find("[imagelink_begin]"), std::string::npos);
}

TEST(Api, PictureLimit)
{
    Pictures p;
    Outcome r = convert(three, &p, 2);
    EXPECT_EQ(p.kept.size(), 2u);
    EXPECT_EQ(p.kept.count("pict003.png"), 0u);
    EXPECT_EQ(r.out.find("pict003.png"), std::string::npos);
    // Three pictures against a limit of 2 leave one dropped, and the diagnostic gives both
    // numbers.
    EXPECT_EQ(r.err, "trovix: 1 pictures after the first 2 were dropped\n");
}

TEST(Api, AConversionRunsOnce)
{
    trovix_conversion *c = trovix_conversion_new(test_personality());
    EXPECT_EQ(trovix_convert(c, "{\\rtf1 x}", 9), TROVIX_OK);
    // The first call used the conversion up, so even the same valid input is refused now.
    EXPECT_EQ(trovix_convert(c, "{\\rtf1 x}", 9), TROVIX_ERROR);
    trovix_conversion_free(c);
    // Null arguments are answered too: no personality gives no conversion, and no conversion gives
    // an error status.
    EXPECT_EQ(trovix_conversion_new(nullptr), nullptr);
    EXPECT_EQ(trovix_convert(nullptr, "", 0), TROVIX_ERROR);
}

TEST(Api, FatalErrorIsAStatusWithItsMessage)
{
    // A personality without font size tags cannot write a size change.
    static const trovix_personality *p = [] {
        std::string dir = temp_dir();
        // Bold is defined so that some markup can be written before the size change fails.
        write_file(dir + "/nosize.conf", "bold_begin\n\t<b>\n");
        return test_personality({"nosize"}, dir);
    }();
    std::string out, err;
    trovix_conversion *c = trovix_conversion_new(p);
    trovix_conversion_set_output(c, append, &out);
    trovix_conversion_set_diagnostics(c, collect, &err);
    std::string rtf = "{\\rtf1 before\n\\b x\\fs24 y}";
    EXPECT_EQ(trovix_convert(c, rtf.data(), rtf.size()), TROVIX_FATAL);
    // Message and line are asked of the conversion itself, so it is freed only after these checks.
    EXPECT_STREQ(trovix_conversion_message(c),
                 "output personality lacks sufficient font size change capability");
    // The input has one line break ahead of \fs24, and the number expected is 1, the same as in
    // the diagnostic below.
    EXPECT_EQ(trovix_conversion_line(c), 1);
    EXPECT_EQ(err, "Error (line 1): output personality lacks sufficient font size change capability\n");
    // What was written before the error has been delivered.
    EXPECT_NE(out.find("<b>x"), std::string::npos) << out;
    trovix_conversion_free(c);
}
