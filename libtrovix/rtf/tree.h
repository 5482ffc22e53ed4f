// The word tree: the RTF document as chains of words and groups, read as
// far as someone looks.  A Word is a handle (0 is none): the position of a
// node in document order.  A text node holds its text; a group node holds
// the distance to the end mark that closes its contents, so following a
// chain needs nothing but the nodes.  Nodes are read from their source
// (the reader) when first asked for, and the conversion releases those it
// has passed, so a document of any size is converted in bounded memory.
// Nodes are kept in chunks of a fixed number, each with its texts; a chunk
// whose texts grow past a limit ends early, the rest of its positions
// linking to the next chunk.
#ifndef TROVIX_RTF_TREE_H
#define TROVIX_RTF_TREE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/alloc.h"

#ifndef TROVIX_TREE_CHUNK_BITS
#define TROVIX_TREE_CHUNK_BITS 12
#endif
#ifndef TROVIX_TREE_CHUNK_BYTES
#define TROVIX_TREE_CHUNK_BYTES (1 << 20)
#endif

namespace trovix {

using Word = uint64_t;
constexpr Word NO_WORD = 0;

// Where the nodes come from: read_more() appends at least one node, or
// returns false when the document has no more.
class NodeSource {
public:
    virtual bool read_more() = 0;

protected:
    ~NodeSource() = default;
};

class WordTree {
public:
    explicit WordTree(Allocations &alloc);
    ~WordTree();
    WordTree(const WordTree &) = delete;
    WordTree &operator=(const WordTree &) = delete;

    void set_source(NodeSource *s) { source_ = s; }

    // Reading a word.  string() is nullptr for a group and an end mark.
    // Reading never changes what the tree holds, only how much of it is
    // in memory, so the readers are const.
    __attribute__((always_inline)) const char *string(Word w) const
    {
        const Chunk &c = chunk(w);
        uint32_t v = c.node[w & MASK];
        return v < LINK ? c.texts[v].s : nullptr;
    }
    __attribute__((always_inline)) size_t length(Word w) const
    {
        const Chunk &c = chunk(w);
        uint32_t v = c.node[w & MASK];
        return v < LINK ? c.texts[v].len : 0;
    }
    // The binary data a \binN word of a picture carries: its bytes follow
    // the NUL that ends the word's name.  Empty for every other word.
    std::string_view binary(Word w) const
    {
        const char *s = string(w);
        if (s == nullptr)
            return {};
        size_t name = strlen(s);
        size_t len = length(w);
        return len > name ? std::string_view(s + name + 1, len - name - 1) : std::string_view();
    }
    // The word after w in its chain, or NO_WORD at the chain's end.
    Word next(Word w) const
    {
        Word j = settle(is_group(w) ? end_of(w) + 1 : w + 1);
        return is_end(j) ? NO_WORD : j;
    }
    Word child(Word w) const
    {
        if (!is_group(w))
            return NO_WORD;
        Word j = settle(w + 1);
        return is_end(j) ? NO_WORD : j;
    }
    // Whether the group g holds no word: child(g) == NO_WORD, looked at
    // directly while g's end mark or first word is in its chunk.
    bool is_empty_group(Word g) const
    {
        if ((g & MASK) < MASK && g + 1 < n_) {
            uint32_t v = value(g + 1);
            if (v != LINK)
                return v == END_MARK;
        }
        return child(g) == NO_WORD;
    }
    // The first word of the group right after w in its chain: NO_WORD when
    // no group follows w or it is empty.  child(next(w)), with the nodes of
    // w's chunk looked at directly (asked after every text word).
    __attribute__((always_inline)) Word first_of_group_after(Word w) const
    {
        if ((w & MASK) + 2 <= MASK && w + 2 < n_ && !group_value(value(w))) {
            const uint32_t *node = chunk(w).node;
            uint32_t v = node[(w + 1) & MASK];
            if (!group_value(v) && v != LINK)
                return NO_WORD;  // a text or the chain's end
            uint32_t f = node[(w + 2) & MASK];
            if (group_value(v) && f != LINK)
                return f == END_MARK ? NO_WORD : w + 2;
        }
        Word g = next(w);
        return is_group(g) ? child(g) : NO_WORD;
    }
    // The text of the word right after the text word w when it is a text
    // of w's chunk already read (next(w) and string() in their mostly
    // taken way), else nullptr.  For the walk's looks ahead.
    const char *text_after(Word w, size_t *len) const
    {
        if ((w & MASK) < MASK && w + 1 < n_) {
            const Chunk &c = chunk(w);
            uint32_t v = c.node[(w + 1) & MASK];
            if (v < LINK) {
                *len = c.texts[v].len;
                return c.texts[v].s;
            }
        }
        return nullptr;
    }
    bool is_group(Word w) const
    {
        if (w == NO_WORD)
            return false;
        return group_value(value(w));
    }
    // The node at position j, or the first of the next chunk when j is in
    // the linked rest of a chunk that ended early.
    Word settle(Word j) const { return value(j) == LINK ? (j | MASK) + 1 : j; }
    // Whether position j holds the end mark of a chain.
    bool is_end(Word j) const { return value(j) == END_MARK; }
    // The end mark of a group: the words of the group, its nested groups'
    // included, are the handles between the group and its end (the others
    // there, end marks, have no string).  Reads the group to its end.
    Word end_of(Word group) const;
    // Reads on until the group is closed, unless text_bytes() reaches
    // `until` first: whether it is closed.
    bool read_to_end(Word group, size_t until) const;

    // Building (the source): nodes are appended in document order; a
    // group's contents follow its open until the matching close.
    void add_text(const char *text, size_t len);
    Word open_group();
    void close_group(Word group);
    // Closes the top-level chain; its first word is first().
    void end() { append(END_MARK); }
    Word first() const { return is_end(1) ? NO_WORD : 1; }

    // Releasing: the nodes before `low` are no longer looked at, but for
    // the pinned ranges.
    void release_before(Word low);
    void pin(Word from, Word to) { pins_.emplace_back(from, to); }
    // Whether a release would free anything: `low` is past the chunks
    // released (or pinned) so far.
    bool worth_releasing(Word low) const { return (low >> BITS) > released_; }

    // Nodes appended so far, end marks included; texts stored; bytes held.
    Word size() const { return n_; }
    size_t texts() const { return texts_; }
    size_t bytes_held() const { return held_; }
    // The bytes of all texts appended so far.
    size_t text_bytes() const { return text_bytes_; }

    static constexpr unsigned BITS = TROVIX_TREE_CHUNK_BITS;

private:
    static constexpr size_t PER_CHUNK = size_t(1) << BITS;
    static constexpr Word MASK = PER_CHUNK - 1;
    // A node below LINK is a text: the number of its text in the chunk.
    static constexpr uint32_t LINK = 0x7fffffffu;      // see settle()
    static constexpr uint32_t GROUP_BIT = 0x80000000u;  // with the distance to its end
    static constexpr uint32_t OPEN = GROUP_BIT;         // a group not yet closed
    static constexpr uint32_t FAR = 0xfffffffeu;        // its end is in far_ends_
    static constexpr uint32_t END_MARK = 0xffffffffu;
    static bool group_value(uint32_t v) { return (v & GROUP_BIT) != 0 && v != END_MARK; }

    friend class TreeWalk;

    struct Text {
        const char *s;
        size_t len;
    };
    struct Chunk {
        uint32_t node[PER_CHUNK];
        Text texts[PER_CHUNK];
        uint32_t count = 0;  // of texts
        std::vector<char *> blocks;  // the bytes of the texts
        char *pos = nullptr;
        size_t left = 0;
        size_t bytes = 0;
    };

    // The chunk of a word, read first if need be.  Words are looked at
    // mostly in order: the last chunk found is kept at hand.
    __attribute__((always_inline)) const Chunk &chunk(Word w) const
    {
        if ((w >> BITS) == last_no_ && w < n_)
            return *last_;
        return find_chunk(w);
    }
    __attribute__((always_inline)) uint32_t value(Word w) const
    {
        return chunk(w).node[w & MASK];
    }
    const Chunk &find_chunk(Word w) const;
    void fill(Word w) const;
    [[noreturn]] static void released_access();
    Chunk &room();
    Word append(uint32_t v);
    char *copy_slow(Chunk &c, const char *text, size_t len);
    bool last_has_room() const { return tail_->bytes <= TROVIX_TREE_CHUNK_BYTES; }
    bool pinned(Word chunk_no) const;
    void keep_ends_around(const Chunk &c, Word first, Word low);
    bool held(Word w) const;
    uint32_t group_node(Word group) const;
    void free_chunk(Chunk *c);

    Allocations &alloc_;
    NodeSource *source_ = nullptr;
    // chunks_[k] holds nodes from (base_ + k) << BITS; released ones are null.
    std::deque<Chunk *> chunks_;
    Chunk *tail_ = nullptr;  // the last of them, which is never released
    Word base_ = 0;
    Word released_ = 0;  // the chunks before this one are released or pinned
    mutable Word last_no_ = ~Word(0);
    mutable const Chunk *last_ = nullptr;
    Word n_ = 0;
    size_t texts_ = 0;
    size_t held_ = 0;
    size_t text_bytes_ = 0;
    std::vector<std::pair<Word, Word>> pins_;
    // Ends of groups kept apart from their nodes: those too long for a
    // node's 31 bits, and those of released groups around words still held
    // (closed before or after the release).  Group to end.
    std::unordered_map<Word, Word> far_ends_;
};

// The one walk over a tree, as a stream of events: a text word, a group
// word (whose contents are walked only when enter() follows), and the end
// of a chain.  The chain it starts with counts as depth 1 and ends with an
// Exit too; then End.  The walk looks no further ahead than it must: the
// end of a group is looked for only when the walk passes over the group.
class TreeWalk {
public:
    enum Event { Text, Group, Exit, End };

    TreeWalk(const WordTree &t, Word first) : t_(t), pos_(first), leaving_(first == NO_WORD) {}

    Event next()
    {
        if (after_group_) {
            pos_ = t_.end_of(word_) + 1;
            after_group_ = false;
        }
        if (leaving_)
            return exit();
        const WordTree::Chunk *c = &t_.chunk(pos_);
        uint32_t v = c->node[pos_ & WordTree::MASK];
        if (v == WordTree::LINK) {
            pos_ = (pos_ | WordTree::MASK) + 1;
            c = &t_.chunk(pos_);
            v = c->node[pos_ & WordTree::MASK];
        }
        if (v == WordTree::END_MARK)
            return exit();
        word_ = pos_;
        if (v & WordTree::GROUP_BIT) {
            after_group_ = true;
            return Group;
        }
        text_ = c->texts[v];
        pos_ = word_ + 1;
        return Text;
    }
    // After a Text event: the word's text and its length.
    const char *text() const { return text_.s; }
    size_t length() const { return text_.len; }

    // After a Group event: walk its contents next (an empty group gives its
    // Exit at once).
    void enter()
    {
        resume_.push_back(word_);
        after_group_ = false;
        pos_ = word_ + 1;
    }
    // Passes over the next word of the chain (a group whole).
    void skip_next()
    {
        if (after_group_) {
            pos_ = t_.end_of(word_) + 1;
            after_group_ = false;
        }
        if (leaving_)
            return;
        pos_ = t_.settle(pos_);
        if (!t_.is_end(pos_))
            pos_ = t_.is_group(pos_) ? t_.end_of(pos_) + 1 : pos_ + 1;
    }
    // Passes over the rest of the chain: its Exit comes next.
    void skip_rest()
    {
        after_group_ = false;
        leaving_ = true;
    }

    Word word() const { return word_; }
    // Depth of the chain the last event belongs to (1 for the first chain).
    int depth() const { return static_cast<int>(resume_.size()) + 1; }

private:
    Event exit()
    {
        if (resume_.empty()) {
            if (ended_)
                return End;
            ended_ = true;
            return Exit;
        }
        // The end mark of the group left; when the rest of its chain was
        // passed over, found from the group.
        Word group = resume_.back();
        resume_.pop_back();
        pos_ = (leaving_ ? t_.end_of(group) : pos_) + 1;
        leaving_ = false;
        return Exit;
    }

    const WordTree &t_;
    Word pos_;  // the next node to look at
    Word word_ = NO_WORD;
    WordTree::Text text_{nullptr, 0};  // of the last Text event
    bool after_group_ = false;  // pos_ is past the group word_, not yet found
    bool leaving_;              // the rest of the chain is passed over
    std::vector<Word> resume_;  // the groups entered
    bool ended_ = false;
};

}  // namespace trovix

#endif
