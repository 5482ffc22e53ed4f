#include "tree.h"

#include <cstdlib>

#include "base/copy.h"
#include "base/stop.h"

namespace trovix {

namespace {
// The texts of a chunk are copied into blocks of this size.
constexpr size_t block_size = TROVIX_TREE_CHUNK_BYTES >= (1 << 20) ? 1 << 16 : 256;
// A group's node holds the distance to its end in 31 bits, less the marks.
constexpr Word max_near = 0x7ffffffdu;
}  // namespace

WordTree::WordTree(Allocations &alloc) : alloc_(alloc)
{
    // Node 0 is a permanent end mark, so that handle 0 never names a word.
    append(END_MARK);
}

WordTree::~WordTree()
{
    for (Chunk *c : chunks_)
        free_chunk(c);
}

void WordTree::free_chunk(Chunk *c)
{
    if (c == nullptr)
        return;
    for (char *b : c->blocks)
        free(b);
    held_ -= sizeof(Chunk) + c->bytes;
    delete c;
}

// A look at a node already released, or past the end: a fault of the
// conversion, reported as an internal error rather than read.
void WordTree::released_access()
{
#ifdef TROVIX_TREE_TRAP_RELEASED
    __builtin_trap();
#endif
    throw Stop{1, "internal error: word no longer held in libtrovix/rtf/tree\n"};
}

// The reader is asked for nodes until position w exists.  A source that
// ends leaves the tree closed (its end marks all written), so a position
// past the end is a fault of the caller.
const WordTree::Chunk &WordTree::find_chunk(Word w) const
{
    if (w >= n_)
        fill(w);
    Word k = (w >> BITS) - base_;
    if ((w >> BITS) < base_ || k >= chunks_.size() || chunks_[k] == nullptr)
        released_access();
    last_no_ = w >> BITS;
    last_ = chunks_[k];
    return *last_;
}

void WordTree::fill(Word w) const
{
    while (w >= n_)
        if (source_ == nullptr || !source_->read_more())
            released_access();
}

// The chunk the next node goes into.  One whose texts have grown past the
// limit ends here: the rest of its positions link to the next.
WordTree::Chunk &WordTree::room()
{
    if ((n_ & MASK) != 0 && tail_->bytes > TROVIX_TREE_CHUNK_BYTES) {
        Chunk &c = *tail_;
        for (Word j = n_; (j & MASK) != 0; j++)
            c.node[j & MASK] = LINK;
        n_ = (n_ | MASK) + 1;
    }
    if ((n_ & MASK) == 0) {
        tail_ = new Chunk;
        chunks_.push_back(tail_);
        held_ += sizeof(Chunk);
    }
    return *tail_;
}

Word WordTree::append(uint32_t v)
{
    Chunk &c = (n_ & MASK) != 0 && last_has_room() ? *tail_ : room();
    c.node[n_ & MASK] = v;
    return n_++;
}

// Room for a text of `need` bytes that the chunk's block has not.
char *WordTree::copy_slow(Chunk &c, const char *text, size_t len)
{
    size_t need = len + 1;
    char *p;
    if (need > block_size / 4) {
        p = static_cast<char *>(malloc(need));
        if (p == nullptr)
            fatal("Out of memory");
        c.blocks.push_back(p);
    } else {
        if (need > c.left) {
            c.pos = static_cast<char *>(malloc(block_size));
            if (c.pos == nullptr)
                fatal("Out of memory");
            c.blocks.push_back(c.pos);
            c.left = block_size;
            c.bytes += block_size;
            held_ += block_size;
        }
        p = c.pos;
        c.pos += need;
        c.left -= need;
        need = 0;
    }
    c.bytes += need;
    held_ += need;
    memcpy(p, text, len);
    p[len] = 0;
    return p;
}

void WordTree::add_text(const char *text, size_t len)
{
    alloc_.add(sizeof(uint32_t));
    Chunk &c = (n_ & MASK) != 0 && last_has_room() ? *tail_ : room();
    char *p;
    if (len < c.left && len < 16) {
        // Most words are short: copied here, with their NUL.
        p = c.pos;
        copy_small(p, text, len);
        p[len] = 0;
        c.pos += len + 1;
        c.left -= len + 1;
    } else {
        p = copy_slow(c, text, len);
    }
    c.node[n_ & MASK] = c.count;
    c.texts[c.count++] = Text{p, len};
    n_++;
    text_bytes_ += len;
    texts_++;
}

Word WordTree::open_group()
{
    alloc_.add(sizeof(uint32_t));
    return append(OPEN);
}

void WordTree::close_group(Word group)
{
    Word end = append(END_MARK);
    // Most groups end in the chunk they began in, the last one.
    bool in_tail = (group >> BITS) == (end >> BITS);
    if (!in_tail && !held(group)) {
        far_ends_[group] = end;
        return;
    }
    uint32_t &node = (in_tail ? tail_ : chunks_[(group >> BITS) - base_])->node[group & MASK];
    if (end - group <= max_near) {
        node = GROUP_BIT | static_cast<uint32_t>(end - group);
    } else {
        node = FAR;
        far_ends_[group] = end;
    }
}

bool WordTree::held(Word w) const
{
    Word k = (w >> BITS) - base_;
    return w < n_ && (w >> BITS) >= base_ && k < chunks_.size() && chunks_[k] != nullptr;
}

// The node of a group, or FAR when it is released (its end, once known, is
// in far_ends_).
uint32_t WordTree::group_node(Word group) const
{
    return held(group) ? chunks_[(group >> BITS) - base_]->node[group & MASK] : FAR;
}

// A group still open is read to its end.
Word WordTree::end_of(Word group) const
{
    for (;;) {
        uint32_t v = group_node(group);
        if (v != FAR && v != OPEN)
            return group + (v & ~GROUP_BIT);
        if (v == FAR) {
            auto it = far_ends_.find(group);
            if (it != far_ends_.end())
                return it->second;
        }
        fill(n_);
    }
}

bool WordTree::read_to_end(Word group, size_t until) const
{
    for (;;) {
        uint32_t v = group_node(group);
        if (v != OPEN)
            return true;
        if (text_bytes_ >= until)
            return false;
        fill(n_);
    }
}

bool WordTree::pinned(Word chunk_no) const
{
    for (const auto &p : pins_)
        if ((p.first >> BITS) <= chunk_no && chunk_no <= (p.second >> BITS))
            return true;
    return false;
}

void WordTree::release_before(Word low)
{
    Word upto = low >> BITS;  // the chunk of `low` stays
    Word from = released_ > base_ ? released_ - base_ : 0;
    if (upto > released_)
        released_ = upto;
    for (Word k = from; base_ + k < upto && k < chunks_.size(); k++)
        if (chunks_[k] && !pinned(base_ + k)) {
            keep_ends_around(*chunks_[k], (base_ + k) << BITS, low);
            if (last_ == chunks_[k]) {
                last_ = nullptr;
                last_no_ = ~Word(0);
            }
            free_chunk(chunks_[k]);
            chunks_[k] = nullptr;
        }
    while (!chunks_.empty() && chunks_.front() == nullptr && base_ < upto) {
        chunks_.pop_front();
        base_++;
    }
    // Ends of released groups that lie behind are looked for no more.
    for (auto it = far_ends_.begin(); it != far_ends_.end();)
        it = it->second < low ? far_ends_.erase(it) : std::next(it);
}

// The groups of a chunk about to go that enclose `low` (the walk is inside
// them, and leaves them later): their ends are kept.
// A group that ends before `low` holds none: it is passed over whole.
void WordTree::keep_ends_around(const Chunk &c, Word first, Word low)
{
    for (size_t i = 0; i < PER_CHUNK && first + i < n_;) {
        uint32_t v = c.node[i];
        if (group_value(v) && v != OPEN && v != FAR) {
            Word end = first + i + (v & ~GROUP_BIT);
            if (end < low) {
                i += (v & ~GROUP_BIT) + 1;
                continue;
            }
            far_ends_[first + i] = end;
        }
        i++;
    }
}

}  // namespace trovix
