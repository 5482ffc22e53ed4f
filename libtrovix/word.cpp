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

using word_detail::END_MARK;
using word_detail::GROUP_BIT;
using word_detail::nodes;
using word_detail::REMOVED;
using word_detail::skip_removed;

// nodes[0] is a permanent end mark, so that handle 0 never names a word.
uint32_t *word_detail::nodes = nullptr;

void word_detail::null_word(int line)
{
    internal_null_param("libtrovix/word", line);
}

namespace {

constexpr uint32_t MAX_NODES = 0x7ffffff0u;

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

Word word_new_id(uint32_t id)
{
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
// own; chains nested deeper than 1000 are left as they are.  One pass over
// the array in document order does every chain, with the state of each
// enclosing chain on a stack.
Word optimize_word(Word w, int depth)
{
    if (w == NO_WORD)
        return w;
    struct Chain {
        uint32_t last[3];  // last text of each kind, as store number + 1
    };
    std::vector<Chain> chains;
    if (depth > 1000) {
        warning_handler("Max group depth reached");
        return w;
    }
    chains.push_back(Chain{{0, 0, 0}});
    int d = depth;
    for (uint32_t i = w;; i++) {
        uint32_t v = nodes[i];
        if (v == REMOVED)
            continue;
        if (v == END_MARK) {
            chains.pop_back();
            if (chains.empty())
                break;
            d--;
            continue;
        }
        if (v & GROUP_BIT) {
            if (word_child(i) == NO_WORD) {
                i = v & ~GROUP_BIT;  // its end mark
                continue;
            }
            if (d + 1 > 1000) {
                warning_handler("Max group depth reached");
                i = v & ~GROUP_BIT;
                continue;
            }
            chains.push_back(Chain{{0, 0, 0}});
            d++;
            continue;
        }
        unsigned kind = hash_kind(v);
        if (kind) {
            Chain &c = chains.back();
            if (c.last[kind] == v + 1)
                nodes[i] = REMOVED;
            else
                c.last[kind] = v + 1;
        }
    }
    return w;
}
