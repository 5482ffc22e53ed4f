// Records put aside in an unnamed temporary file and read back once, in
// the order they were put: what a conversion must keep to the end of a
// document (a book's notes) without keeping it in memory.
#ifndef TROVIX_BASE_SPILL_H
#define TROVIX_BASE_SPILL_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace trovix {

class Spill {
public:
    Spill() = default;
    ~Spill();
    Spill(const Spill &) = delete;
    Spill &operator=(const Spill &) = delete;

    // Appends a record of these parts.  False when the file cannot be made
    // or written: the record is not in it (nor will a later one be).
    bool put(std::initializer_list<std::string_view> parts);
    size_t records() const { return records_; }

    // From the first record on: the next part of the record being read.
    // False when the file cannot be read back.
    bool rewind();
    bool next_part(std::string &out);

    // Bytes not in records, read back from where they were put: append()
    // gives their place (UINT64_MAX when they could not be written), and
    // each_piece() hands them on a piece at a time.  clear() empties the
    // file for the next bytes.
    uint64_t append(std::string_view bytes);
    bool each_piece(uint64_t at, uint64_t n, int (*fn)(void *, const char *, size_t), void *user);
    void clear();

private:
    FILE *file_ = nullptr;
    bool failed_ = false;
    size_t records_ = 0;
    uint64_t end_ = 0;   // the bytes of whole records
    uint64_t read_ = 0;  // read back so far
};

}  // namespace trovix

#endif
