// Module listhandling: nine process-wide lists that grow on demand, three
// each of 4-byte integers, doubles and complex values, addressed by a list
// number 1..3 and a type flag (0 integer, 1 real, 2 complex).
//
// A list is unallocated or holds `capacity` entries.  Free entries hold a
// marker value that the caller supplies with every call that needs it (the
// list does not store it); the used part is the run of entries before the
// first marker.  Equality is exact: reals by IEEE equality (a NaN equals
// nothing), complex values by both parts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "core/fortran.hpp"

namespace zk::listhandling {

// Status codes of the list routines.
namespace list_status {
inline constexpr int ok = 0;
inline constexpr int not_allocated = 1;       // DeallocateList
inline constexpr int already_allocated = 5014;  // AllocateList (the list is reset)
inline constexpr int no_memory = 5020;         // AllocateList; appends give -5020
inline constexpr int copy_not_allocated = -1;  // GetCopyOfList
}  // namespace list_status

inline constexpr int default_list_increment = 500;
inline constexpr cplx not_supplied_cplx{largest_double, largest_double};

// Memory of the lists' entries and value sets.  A block of a large page or
// more is a mapping of its own, aligned to and advised for the system's
// large pages, so that accesses at random positions find their address
// translations cached and a growing list takes few page faults.  Null
// without memory; a block is released with the size it was asked for.
void* allocate_block(std::size_t bytes) noexcept;
void release_block(void* block, std::size_t bytes) noexcept;

template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        if (void* p = allocate_block(n * sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t n) noexcept { release_block(p, n * sizeof(T)); }
    friend bool operator==(const BlockAllocator&, const BlockAllocator&) noexcept { return true; }
};

template <class T>
using Block = std::vector<T, BlockAllocator<T>>;

// The values that the entries of a list hold, for the uniqueness test in
// constant expected time: an open-addressing set with linear probing, to
// which values are only added (values that equal nothing left out, -0.0
// taken as 0.0).  An integer is its own slot; a real or complex value takes
// two, a 32-bit tag of its hash that the probes compare and the position
// of an entry that holds it, read only when the tags agree, so that the
// probed slots stay small (the list writes only entries that hold the
// marker the set was built for, which it leaves out, so the positions stay
// good while the set lives).  A value's probe starts at the slot given by the
// leading bits of its hash: the slots stay in hash order, and a growth
// moves them in one sweep.  Exhausted memory leaves the set unbuilt, and
// the list then searches its entries.
template <class T>
class ValueSet {
public:
    bool built() const noexcept { return !slots_.empty(); }
    // The values of `entries` other than `marker` anew: false (and unbuilt)
    // without memory.
    bool build(std::span<const T> entries, const T& marker);
    void drop() noexcept;
    bool contains(const T& value, std::span<const T> entries) const noexcept;
    // Adds value, which entries[at] holds.  A set that cannot grow is dropped.
    void insert(const T& value, std::size_t at, std::span<const T> entries);

private:
    static constexpr bool keyed = std::is_same_v<T, int>;  // the slot is the value's bits
    // The value's slot, or the free slot it would take.
    std::size_t find(std::uint32_t tag, const T& value, std::span<const T> entries) const noexcept;
    // Room for count values: false (and dropped) without memory.
    bool rehash(std::size_t count);
    void place(std::uint32_t tag, std::uint32_t at) noexcept;  // a value not in the set, into a free slot
    std::size_t home(std::uint32_t tag) const noexcept;

    Block<std::uint32_t> slots_;   // size_ tags (keyed: the values' bits), then size_ positions
    std::size_t size_ = 0;         // a power of two, at most half occupied
    int shift_ = 32;               // 32 - log2(size_)
    std::size_t occupied_ = 0;
    bool holds_free_tag_ = false;  // keyed: the value whose bits mark a free slot is in the set
};

// One growable list of T.
//
// Beside its entries a list keeps what makes an append take constant
// expected time: the position of the first free entry for the last marker
// it was given (the entries before it all differ from that marker, so the
// search goes on from there, and starts again only for another marker), and,
// once a call has asked for uniqueness, the set of the values of its other
// entries, kept for one marker (the free entries, which hold it, are the
// only ones that change; a call with another marker rebuilds it).  Its storage
// grows geometrically underneath the capacity, so that growth by the
// increment copies each entry a bounded number of times.
template <class T>
class GrowableList {
public:
    bool allocated() const noexcept { return data_.has_value(); }
    std::size_t capacity() const noexcept { return data_ ? data_->size() : 0; }
    std::span<const T> entries() const noexcept {
        return data_ ? std::span<const T>(*data_) : std::span<const T>();
    }

    // Creates the list with `capacity` entries set to `marker`, or empties an
    // existing one (its capacity kept).  Returns ok, already_allocated or
    // no_memory (the list then stays unallocated).
    int allocate(int capacity, const T& marker);
    // Frees the list: ok, or not_allocated.
    int deallocate() noexcept;
    // Entries before the first one equal to marker (the capacity when there
    // is none); -1 when unallocated.
    int size(const T& marker) const noexcept;
    // Copies the first entries into `out` (at most the capacity; the rest of
    // `out` untouched): ok, or copy_not_allocated.
    int copy_to(std::span<T> out) const noexcept;
    // Appends one value: 1 when appended, 0 when `unique` and the value is
    // already among the entries (free ones included), -no_memory when the list
    // could not be created or grown (its entries are then kept).  A growth
    // increment below 1 grows by one entry.
    int append(const T& value, bool unique, int increment, const T& marker);
    // Appends the values in order; with `unique`, nothing when they already
    // stand as a contiguous run in the used part.  Returns the result of the
    // last single append, or nullopt when nothing was appended.
    std::optional<int> append(std::span<const T> values, bool unique, int increment, const T& marker);

private:
    bool grow(std::size_t new_capacity, const T& marker);
    // The position of the first entry equal to marker, or the capacity.
    std::size_t first_free(const T& marker) const noexcept;
    // Whether an entry equals value.
    bool holds(const T& value, const T& marker);
    // The value set kept for marker; false when it cannot be built.
    bool values_for(const T& marker);
    void store(std::size_t at, const T& value, const T& marker);
    void forget() noexcept;

    std::optional<Block<T>> data_;
    mutable std::optional<T> free_marker_;  // first free entry: for this marker,
    mutable std::size_t free_at_ = 0;       // at this position
    std::optional<T> values_marker_;        // the value set: kept for this marker
    ValueSet<T> values_;
};

// The nine lists of the process.
class ListStore {
public:
    static ListStore& instance() noexcept;

    // List `listid` (1..3) of a type, or null for ids outside the table.
    GrowableList<int>* integers(int listid) noexcept { return pick(ints_, listid); }
    GrowableList<double>* reals(int listid) noexcept { return pick(reals_, listid); }
    GrowableList<cplx>* complexes(int listid) noexcept { return pick(cplxs_, listid); }

private:
    ListStore() = default;
    template <class L>
    static L* pick(std::array<L, 3>& lists, int listid) noexcept {
        return (listid >= 1 && listid <= 3) ? &lists[static_cast<std::size_t>(listid - 1)] : nullptr;
    }
    std::array<GrowableList<int>, 3> ints_;
    std::array<GrowableList<double>, 3> reals_;
    std::array<GrowableList<cplx>, 3> cplxs_;
};

// Largest number of entries a list may hold, 256 MiB of storage (a larger
// request counts as exhausted memory).
template <class T>
inline constexpr std::size_t max_list_entries = (std::size_t{1} << 28) / sizeof(T);

}  // namespace zk::listhandling

// The entries (extern "C") are declared from python/listhandling.pyf in the
// generated header "zelkor_entries/listhandling.hpp". Optional arguments may be
// null (omitted): default markers, increment 500.
