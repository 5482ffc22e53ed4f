// The word tree: the whole RTF document in memory as chains of words and
// groups.  A Word is a handle (0 is none).  The tree is one array in
// document order: a text word holds the number of its text in the store; a
// group holds the position of the end mark that closes its contents, so
// following a chain needs nothing but the array.  A word is four bytes,
// which matters for documents of hundreds of megabytes.
#ifndef TROVIX_RTF_TREE_H
#define TROVIX_RTF_TREE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/alloc.h"
#include "store.h"

namespace trovix {

using Word = uint32_t;
constexpr Word NO_WORD = 0;

class WordTree {
public:
    WordTree(StringStore &store, Allocations &alloc);
    ~WordTree();
    WordTree(const WordTree &) = delete;
    WordTree &operator=(const WordTree &) = delete;

    // Reading a word.  string() is nullptr for a group.
    const char *string(Word w) const
    {
        uint32_t v = nodes_[w];
        return (v & GROUP_BIT) ? nullptr : store_.text(v);
    }
    size_t length(Word w) const
    {
        uint32_t v = nodes_[w];
        return (v & GROUP_BIT) ? 0 : store_.length(v);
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
    Word next(Word w) const
    {
        uint32_t v = nodes_[w];
        uint32_t j = (v & GROUP_BIT) ? (v & ~GROUP_BIT) + 1 : w + 1;
        return skip_removed(j);
    }
    Word child(Word w) const { return (nodes_[w] & GROUP_BIT) ? skip_removed(w + 1) : NO_WORD; }
    bool is_group(Word w) const { return w != NO_WORD && (nodes_[w] & GROUP_BIT) != 0; }
    // The end mark of a group: the words of the group, its nested groups'
    // included, are the handles between the group and its end (the others
    // there, end marks and removed words, have no string).
    Word end_of(Word group) const { return nodes_[group] & ~GROUP_BIT; }
    uint32_t text_id(Word w) const { return nodes_[w]; }
    const StringStore &store() const { return store_; }

    // Building (the reader): words are appended in document order; a group's
    // contents follow its open until the matching close.  end() closes the
    // top-level chain and returns its first word (NO_WORD for none).
    void add_text(const char *text, size_t len) { add_id(store_.store(text, len)); }
    // A run of several words, kept without looking for an equal one.
    void add_run(const char *text, size_t len) { add_id(store_.add(text, len)); }
    void add_id(uint32_t text_id)
    {
        alloc_.add(sizeof(uint32_t));
        append(text_id);
    }
    Word open_group()
    {
        alloc_.add(sizeof(uint32_t));
        append(GROUP_BIT);
        return static_cast<Word>(n_ - 1);
    }
    void close_group(Word group)
    {
        nodes_[group] = GROUP_BIT | static_cast<uint32_t>(n_);
        append(END_MARK);
    }
    Word end()
    {
        append(END_MARK);
        return skip_removed(1);
    }

    // Leaves out a font-size word (\fsN) or font word (\fN) that only
    // repeats the last value of its kind in the same chain, for the chains
    // from `first` (at `depth`) down to depth 1000.  One pass over the array
    // in document order does every chain.  Returns how many chains were too
    // deep (each left as it is, with everything below it).
    int simplify(Word first, int depth);

    // Words in the tree, groups and end marks included.
    size_t size() const { return n_; }

private:
    static constexpr uint32_t GROUP_BIT = 0x80000000u;
    static constexpr uint32_t END_MARK = 0xffffffffu;
    static constexpr uint32_t REMOVED = 0xfffffffeu;

    Word skip_removed(uint32_t j) const
    {
        while (nodes_[j] == REMOVED)
            j++;
        return nodes_[j] == END_MARK ? NO_WORD : j;
    }
    void append(uint32_t v)
    {
        if (n_ == cap_)
            grow();
        nodes_[n_++] = v;
    }
    void grow();

    StringStore &store_;
    Allocations &alloc_;
    // nodes_[0] is a permanent end mark, so that handle 0 never names a word.
    uint32_t *nodes_ = nullptr;
    size_t n_ = 0;
    size_t cap_ = 0;
};

// The one walk over a tree, as a stream of events: a text word, a group
// word (whose contents are walked only when enter() follows), and the end
// of a chain.  The chain it starts with counts as depth 1 and ends with an
// Exit too; then End.
class TreeWalk {
public:
    enum Event { Text, Group, Exit, End };

    TreeWalk(const WordTree &t, Word first) : t_(t), cur_(first) {}

    Event next()
    {
        if (cur_ == NO_WORD) {
            if (resume_.empty()) {
                if (ended_)
                    return End;
                ended_ = true;
                return Exit;
            }
            cur_ = resume_.back();
            resume_.pop_back();
            return Exit;
        }
        word_ = cur_;
        cur_ = t_.next(cur_);
        value_ = t_.text_id(word_);
        return (value_ & 0x80000000u) ? Group : Text;
    }
    // After a Text event: the word's text and its length.
    const char *text() const { return t_.store().text(value_); }
    size_t length() const { return t_.store().length(value_); }

    // After a Group event: walk its contents next (an empty group gives its
    // Exit at once).
    void enter()
    {
        resume_.push_back(cur_);
        cur_ = t_.child(word_);
    }
    // Passes over the next word of the chain (a group whole).
    void skip_next()
    {
        if (cur_ != NO_WORD)
            cur_ = t_.next(cur_);
    }
    // Passes over the rest of the chain: its Exit comes next.
    void skip_rest() { cur_ = NO_WORD; }

    Word word() const { return word_; }
    // Depth of the chain the last event belongs to (1 for the first chain).
    int depth() const { return static_cast<int>(resume_.size()) + 1; }

private:
    const WordTree &t_;
    Word cur_;
    Word word_ = NO_WORD;
    uint32_t value_ = 0;
    std::vector<Word> resume_;  // for each entered group, the word after it
    bool ended_ = false;
};

}  // namespace trovix

#endif
