#include "word.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "error.h"
#include "hash.h"
#include "malloc.h"
#include "output.h"

namespace {

constexpr uint32_t GROUP_BIT = 0x80000000u;
constexpr uint32_t END_MARK = 0xffffffffu;
constexpr uint32_t REMOVED = 0xfffffffeu;
constexpr uint32_t MAX_NODES = 0x7ffffff0u;

// nodes[0] is a permanent end mark, so that handle 0 never names a word.
uint32_t *nodes = nullptr;
size_t n_nodes = 0;
size_t cap_nodes = 0;

int indent_level = 0;
uint32_t tree_id = 0;

void append(uint32_t v)
{
    if (n_nodes == cap_nodes) {
        size_t cap = cap_nodes ? cap_nodes * 2 : 4096;
        if (cap > MAX_NODES)
            cap = MAX_NODES;
        if (n_nodes >= cap)
            error_handler("out of memory");
        // realloc of a large block moves pages rather than copying them, so
        // the array's growth does not double its peak memory.
        auto *p = static_cast<uint32_t *>(realloc(nodes, cap * sizeof(uint32_t)));
        if (p == nullptr)
            error_handler("out of memory");
        nodes = p;
        cap_nodes = cap;
    }
    nodes[n_nodes++] = v;
}

inline Word skip_removed(uint32_t j)
{
    while (nodes[j] == REMOVED)
        j++;
    return nodes[j] == END_MARK ? NO_WORD : j;
}

inline void check_word(Word w, int line)
{
    if (w == NO_WORD)
        internal_null_param("libtrovix/word", line);
}

}  // namespace

Word word_tree_begin()
{
    tree_id++;
    free(nodes);
    nodes = nullptr;
    n_nodes = cap_nodes = 0;
    append(END_MARK);
    return static_cast<Word>(n_nodes);
}

Word word_new(const char *text, size_t len)
{
    uint32_t id = hash_store_id(text, len);
    count_malloced(sizeof(uint32_t));
    append(id);
    return static_cast<Word>(n_nodes - 1);
}

Word word_group_open()
{
    count_malloced(sizeof(uint32_t));
    append(GROUP_BIT);
    return static_cast<Word>(n_nodes - 1);
}

void word_group_close(Word group)
{
    nodes[group] = GROUP_BIT | static_cast<uint32_t>(n_nodes);
    append(END_MARK);
}

Word word_tree_end(Word first)
{
    append(END_MARK);
    return skip_removed(first);
}

bool word_is_group(Word w)
{
    return w != NO_WORD && (nodes[w] & GROUP_BIT) != 0;
}

const char *word_string(Word w)
{
    check_word(w, __LINE__);
    uint32_t v = nodes[w];
    return (v & GROUP_BIT) ? nullptr : hash_text(v);
}

size_t word_length(Word w)
{
    uint32_t v = nodes[w];
    return (v & GROUP_BIT) ? 0 : hash_length(v);
}

Word word_next(Word w)
{
    uint32_t v = nodes[w];
    uint32_t j = (v & GROUP_BIT) ? (v & ~GROUP_BIT) + 1 : w + 1;
    return skip_removed(j);
}

Word word_child(Word w)
{
    if (!(nodes[w] & GROUP_BIT))
        return NO_WORD;
    return skip_removed(w + 1);
}

size_t word_count()
{
    return n_nodes;
}

uint32_t word_tree_id()
{
    return tree_id;
}

// The whole tree lives in one array, released at once when the driver frees
// the tree it got from the reader.
void word_free(Word w)
{
    check_word(w, __LINE__);
    free(nodes);
    nodes = nullptr;
    n_nodes = cap_nodes = 0;
}

void word_reset()
{
    free(nodes);
    nodes = nullptr;
    n_nodes = cap_nodes = 0;
    indent_level = 0;
    tree_id++;
}

static void print_indent()
{
    for (int i = 0; i < indent_level / 2; i++)
        out_write(". ", 2);
}

// Prints a chain and every group below it: each chain starts on a new line,
// indented by one ". " per nesting level.  Walks with an explicit stack, so
// nesting depth is bounded only by memory.
void word_dump(Word w)
{
    check_word(w, __LINE__);
    std::vector<Word> stack;  // where each enclosing chain goes on
    out_putc('\n');
    indent_level += 2;
    print_indent();
    Word cur = w;
    for (;;) {
        if (cur == NO_WORD) {
            indent_level -= 2;
            if (stack.empty())
                break;
            cur = stack.back();
            stack.pop_back();
            out_putc('\n');
            print_indent();
            continue;
        }
        const char *s = word_string(cur);
        if (s) {
            out_putc('"');
            out_write(s, word_length(cur));
            out_write("\" ", 2);
            cur = word_next(cur);
        } else {
            Word child = word_child(cur);
            if (child == NO_WORD) {
                warning_handler("Word object has no string and no children");
                cur = word_next(cur);
            } else {
                stack.push_back(word_next(cur));
                out_putc('\n');
                indent_level += 2;
                print_indent();
                cur = child;
            }
        }
    }
}

// Drops a font-size word (\fsN) or font word (\fN) that only repeats the
// last value of its kind in the same chain.  Each chain is judged on its
// own; chains nested deeper than 1000 are left as they are.
Word optimize_word(Word w, int depth)
{
    std::vector<Word> pending;  // groups whose chains are still to do, with depths
    std::vector<int> pending_depth;
    pending.push_back(w);
    pending_depth.push_back(depth);
    Word first = w;
    while (!pending.empty()) {
        Word start = pending.back();
        int d = pending_depth.back();
        pending.pop_back();
        pending_depth.pop_back();
        if (d > 1000) {
            warning_handler("Max group depth reached");
            continue;
        }
        uint32_t last[2] = {0, 0};  // last text of each kind, as store number + 1
        Word prev = NO_WORD;
        for (Word cur = start; cur != NO_WORD;) {
            Word next = word_next(cur);
            uint32_t v = nodes[cur];
            if (v & GROUP_BIT) {
                Word child = word_child(cur);
                if (child != NO_WORD) {
                    pending.push_back(child);
                    pending_depth.push_back(d + 1);
                }
                prev = cur;
                cur = next;
                continue;
            }
            const char *s = hash_text(v);
            int kind = -1;
            if (s[0] == '\\' && s[1] == 'f') {
                if (s[2] == 's' && (isdigit(static_cast<unsigned char>(s[3])) || s[3] == '-'))
                    kind = 0;
                else if (isdigit(static_cast<unsigned char>(s[2])) || s[2] == '-')
                    kind = 1;
            }
            if (kind >= 0) {
                if (prev != NO_WORD && last[kind] == v + 1) {
                    nodes[cur] = REMOVED;
                    cur = next;
                    continue;
                }
                last[kind] = v + 1;
            }
            prev = cur;
            cur = next;
        }
    }
    return first;
}
