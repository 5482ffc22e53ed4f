// The control-word table: every control word the walker does not handle
// itself is looked up here by name, in a bucket per first letter, and
// carried out by its handler.  Also the handlers that serve the table
// generically: \*, \u, skipped destinations, accepted words and \shp.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "error.h"
#include "internal.h"
#include "util.h"

namespace {

const CommandEntry hashArray_a[] = {
    {"ansi", cmd_ansi, nullptr},
    {"ansicpg", cmd_ansicpg, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_b[] = {
    {"b", cmd_b, nullptr},
    {"bullet", cmd_bullet, nullptr},
    {"bin", cmd_bin, "picture is binary"},
    {"blipuid", cmd_blipuid, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_c[] = {
    {"caps", cmd_caps, nullptr},
    {"cb", cmd_cb, nullptr},
    {"cf", cmd_cf, nullptr},
    {"colortbl", cmd_colortbl, "color table"},
    {"cols", nullptr, "columns (not implemented)"},
    {"column", nullptr, "column break (not implemented)"},
    {"cbpat", nullptr, "Paragraph Shading"},
    {"cellx", nullptr, "Table Definitions"},
    {"cfpat", nullptr, nullptr},
    {"cgrid", nullptr, nullptr},
    {"charrsid", nullptr, "Revision Mark (ignore)"},
    {"clbgbcross", nullptr, nullptr},
    {"clbgbdiag", nullptr, nullptr},
    {"clbgbkbdiag", nullptr, nullptr},
    {"clbgbkcross", nullptr, nullptr},
    {"clbgbkdcross", nullptr, nullptr},
    {"clbgbkfdiag", nullptr, nullptr},
    {"clbgbkhor", nullptr, nullptr},
    {"clbgbkvert", nullptr, nullptr},
    {"clbgdcross", nullptr, nullptr},
    {"clbgfdiag", nullptr, nullptr},
    {"clbghoriz", nullptr, nullptr},
    {"clbgvert", nullptr, nullptr},
    {"clbrdrb", nullptr, nullptr},
    {"clbrdrl", nullptr, nullptr},
    {"clbrdrr", nullptr, nullptr},
    {"clbrdrt", nullptr, nullptr},
    {"clcbpat", nullptr, nullptr},
    {"clcfpat", nullptr, nullptr},
    {"clmgf", nullptr, nullptr},
    {"clmrg", nullptr, nullptr},
    {"clshdng", nullptr, nullptr},
    {"cs", nullptr, "character style (not implemented)"},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_d[] = {
    {"deff", cmd_deff, "Default Font"},
    {"dn", cmd_dn, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_e[] = {
    {"emdash", cmd_emdash, nullptr},
    {"endash", cmd_endash, nullptr},
    {"embo", cmd_emboss, nullptr},
    {"expand", cmd_expand, nullptr},
    {"expnd", cmd_expand, nullptr},
    {"emfblip", cmd_emfblip, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_f[] = {
    {"f", cmd_f, nullptr},
    {"fdecor", cmd_fdecor, nullptr},
    {"fmodern", cmd_fmodern, nullptr},
    {"fnil", cmd_fnil, nullptr},
    {"fonttbl", cmd_fonttbl, "font table"},
    {"froman", cmd_froman, nullptr},
    {"fs", cmd_fs, nullptr},
    {"fscript", cmd_fscript, nullptr},
    {"fswiss", cmd_fswiss, nullptr},
    {"ftech", cmd_ftech, nullptr},
    {"field", cmd_field, nullptr},
    {"footer", cmd_footer, nullptr},
    {"footerf", cmd_footerf, nullptr},
    {"footerl", cmd_footerl, nullptr},
    {"footerr", cmd_footerr, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_h[] = {
    {"highlight", cmd_highlight, nullptr},
    {"header", cmd_header, nullptr},
    {"headerf", cmd_headerf, nullptr},
    {"headerl", cmd_headerl, nullptr},
    {"headerr", cmd_headerr, nullptr},
    {"hl", cmd_ignore, "hyperlink within object"},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_i[] = {
    {"i", cmd_i, nullptr},
    {"info", cmd_info, nullptr},
    {"insrsid", nullptr, "Revision Mark (ignore)"},
    {"intbl", cmd_intbl, nullptr},
    {"impr", cmd_engrave, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_j[] = {
    {"jpegblip", cmd_jpegblip, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_l[] = {
    {"ldblquote", cmd_ldblquote, nullptr},
    {"line", cmd_line, nullptr},
    {"lquote", cmd_lquote, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_m[] = {
    {"mac", cmd_mac, nullptr},
    {"macpict", cmd_macpict, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_n[] = {
    {"nosupersub", cmd_nosupersub, nullptr},
    {"nonshppict", cmd_ignore, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_o[] = {
    {"outl", cmd_outl, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_p[] = {
    {"page", cmd_page, nullptr},
    {"par", cmd_par, nullptr},
    {"pc", cmd_pc, nullptr},
    {"pca", cmd_pca, nullptr},
    {"pich", cmd_pich, nullptr},
    {"pict", cmd_pict, "picture"},
    {"picprop", cmd_picprop, "picture properties"},
    {"picw", cmd_picw, nullptr},
    {"plain", cmd_plain, nullptr},
    {"pngblip", cmd_pngblip, nullptr},
    {"pnmetafile", cmd_pnmetafile, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_r[] = {
    {"rdblquote", cmd_rdblquote, nullptr},
    {"rquote", cmd_rquote, nullptr},
    {"rtf", cmd_rtf, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_s[] = {
    {"s", cmd_s, "style"},
    {"sect", cmd_sect, "section break"},
    {"scaps", cmd_scaps, nullptr},
    {"super", cmd_super, nullptr},
    {"sub", cmd_sub, nullptr},
    {"shad", cmd_shad, nullptr},
    {"strike", cmd_strike, nullptr},
    {"striked", cmd_striked, nullptr},
    {"strikedl", cmd_strikedl, nullptr},
    {"stylesheet", cmd_ignore, "style sheet"},
    {"shp", cmd_shp, "drawn shape"},
    {"shppict", cmd_shppict, "shppict wrapper"},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_t[] = {
    {"tab", cmd_tab, nullptr},
    {"tc", cmd_tc, "TOC entry"},
    {"tcn", cmd_tcn, "TOC entry"},
    {"trowd", nullptr, "start new row in table"},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_u[] = {
    {"u", cmd_u, nullptr},
    {"ul", cmd_ul, nullptr},
    {"up", cmd_up, nullptr},
    {"uld", cmd_uld, nullptr},
    {"uldash", cmd_uldash, nullptr},
    {"uldashd", cmd_uldashd, nullptr},
    {"uldashdd", cmd_uldashdd, nullptr},
    {"uldb", cmd_uldb, nullptr},
    {"ulnone", cmd_ulnone, nullptr},
    {"ulth", cmd_ulth, nullptr},
    {"ulthd", cmd_ulthd, nullptr},
    {"ulthdash", cmd_ulthdash, nullptr},
    {"ulw", cmd_ulw, nullptr},
    {"ulwave", cmd_ulwave, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_v[] = {
    {"v", nullptr, "Hidden Text"},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_w[] = {
    {"wbmbitspixel", cmd_wbmbitspixel, nullptr},
    {"wmetafile", cmd_wmetafile, nullptr},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_x[] = {
    {"xe", cmd_xe, "index entry"},
    {nullptr, nullptr, nullptr},
};
const CommandEntry hashArray_other[] = {
    {"*", cmd_maybe_ignore, nullptr},
    {"-", cmd_optional_hyphen, "optional hyphen"},
    {"_", cmd_nonbreaking_hyphen, "nonbreaking hyphen"},
    {"~", cmd_nonbreaking_space, nullptr},
    {nullptr, nullptr, nullptr},
};

// Buckets by letter, a to z; g, k, q, y and z have none.
const CommandEntry *const hash[26] = {
    hashArray_a, hashArray_b, hashArray_c, hashArray_d, hashArray_e, hashArray_f,
    nullptr,     hashArray_h, hashArray_i, hashArray_j, nullptr,     hashArray_l,
    hashArray_m, hashArray_n, hashArray_o, hashArray_p, nullptr,     hashArray_r,
    hashArray_s, hashArray_t, hashArray_u, hashArray_v, hashArray_w, hashArray_x,
    nullptr,     nullptr,
};

// The control word as written, for the debug notices; a word of the
// document, so it goes through the personality's translation.
void unfamiliar(const char *word, const char *suffix)
{
    if (!debug_mode)
        return;
    TAG(comment_begin);
    out_puts("Unfamiliar RTF command: ");
    comment_text(word);
    out_puts(suffix);
    TAG(comment_end);
}

}  // namespace

// The name runs up to the first digit or '-' after its first character;
// from there on is the numeric parameter.  The bucket is chosen without
// regard to case, but names are compared exactly.
const CommandEntry *find_command(const char *word, int *has_param, int *param)
{
    *has_param = 0;
    size_t name_len = 1;
    if (word[0] == 0)
        name_len = 0;
    while (word[0] && word[name_len] && !isdigit(static_cast<unsigned char>(word[name_len])) &&
           word[name_len] != '-')
        name_len++;
    if (word[0] && word[name_len]) {
        *has_param = 1;
        *param = parse_int(word + name_len);
    }
    int first = tolower(static_cast<unsigned char>(word[0]));
    const CommandEntry *bucket;
    if (first >= 'a' && first <= 'z') {
        bucket = hash[first - 'a'];
        if (bucket == nullptr) {
            unfamiliar(word, " (HashIndex not found)");
            return nullptr;
        }
    } else {
        bucket = hashArray_other;
    }
    for (const CommandEntry *e = bucket; e->keyword; e++)
        if (strlen(e->keyword) == name_len && memcmp(e->keyword, word, name_len) == 0)
            return e;
    unfamiliar(word, "");
    return nullptr;
}

int cmd_maybe_ignore(Word w, int, char, int)
{
    Word next = word_next(w);
    if (next == NO_WORD)
        return 1;
    const char *s = word_string(next);
    if (s == nullptr || s[0] != '\\')
        return 1;
    int has_param = 0, param = 0;
    return find_command(s + 1, &has_param, &param) ? 0 : 1;
}

// A Unicode character.  When it is written, the walker skips the fallback
// that follows it (as many characters as \ucN says, one by default).
int cmd_u(Word, int, char, int param)
{
    const char *alias = get_alias(op, param);
    if (alias) {
        starting_body();
        starting_text();
        out_puts(alias);
        unicode_fallback = unicode_skip_count;
        return 0;
    }
    if (op->unisymbol_print == nullptr)
        return 0;
    long cp = param < 0 ? param + 65536L : param;
    char num[24];
    format_long(cp, num);
    starting_body();
    starting_text();
    TAG1(unisymbol_print, num);
    unicode_fallback = unicode_skip_count;
    return 0;
}

// Destinations left out of the output whole.
int cmd_ignore(Word, int, char, int) { return 1; }
int cmd_header(Word, int, char, int) { return 1; }
int cmd_headerf(Word, int, char, int) { return 1; }
int cmd_headerl(Word, int, char, int) { return 1; }
int cmd_headerr(Word, int, char, int) { return 1; }
int cmd_footer(Word, int, char, int) { return 1; }
int cmd_footerf(Word, int, char, int) { return 1; }
int cmd_footerl(Word, int, char, int) { return 1; }
int cmd_footerr(Word, int, char, int) { return 1; }

// Words accepted without effect: the walk goes on with what follows them.
int cmd_rtf(Word, int, char, int) { return 0; }
int cmd_s(Word, int, char, int) { return 0; }
int cmd_shppict(Word, int, char, int) { return 0; }

int cmd_shp(Word, int, char, int)
{
    if (op->comment_begin) {
        TAG(comment_begin);
        out_puts("Drawn Shape (ignored-not implemented yet)");
        TAG(comment_end);
    }
    return 0;
}
