// A table indexed by a 16-bit value whose entries start as zero.  Its
// memory comes from calloc on first use, so pages nobody writes cost nothing.
#ifndef TROVIX_BASE_TABLE64K_H
#define TROVIX_BASE_TABLE64K_H

#include <cstdlib>
#include <new>

namespace trovix {

template <class T>
class Table64K {
public:
    Table64K() = default;
    Table64K(const Table64K &) = delete;
    Table64K &operator=(const Table64K &) = delete;
    ~Table64K() { free(data_); }
    bool empty() const { return data_ == nullptr; }
    T &operator[](size_t i)
    {
        if (data_ == nullptr) {
            data_ = static_cast<T *>(calloc(65536, sizeof(T)));
            if (data_ == nullptr)
                throw std::bad_alloc();
        }
        return data_[i];
    }
    // Reading never allocates: an empty table reads as zero.
    T get(size_t i) const { return data_ ? data_[i] : T(); }
    // The entry in place, or nullptr while the table is empty.
    const T *find(size_t i) const { return data_ ? data_ + i : nullptr; }
    void clear()
    {
        free(data_);
        data_ = nullptr;
    }

private:
    T *data_ = nullptr;
};

}  // namespace trovix

#endif
