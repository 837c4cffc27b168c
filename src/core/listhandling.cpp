// Module listhandling: the nine growable lists and their routines.
#include "core/listhandling.hpp"
#include "core/entry.hpp"
#include "zelkor_entries/listhandling.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "core/utility.hpp"
#include "core/views.hpp"

namespace zk::listhandling {

namespace {

// Start of the first contiguous run equal to `run` within `s`, or -1; an
// empty run is found at the start.  Linear in both lengths (a border table
// as in text searches); without memory for the table a direct search.
template <class T>
std::ptrdiff_t find_run(std::span<const T> s, std::span<const T> run) {
    // A run of length m is looked for only when it fits in s; a longer run can never stand in it,
    // so -1 comes at once.
    const std::size_t m = run.size();
    if (m == 0) return 0;
    if (m > s.size()) return -1;
    try {
        std::vector<std::size_t> border(m, 0);
        // border[k] is the length of the longest proper prefix of run[0..k] that is also a suffix
        // of it. For run {1,2,1,2,3} the loop gives {0,0,1,2,0}: at k=4 the value 3 differs from
        // run[2], so b falls back to border[1] = 0 and then differs from run[0] too.
        for (std::size_t k = 1, b = 0; k < m; ++k) {
            while (b > 0 && !(run[k] == run[b])) b = border[b - 1];
            if (run[k] == run[b]) ++b;
            border[k] = b;
        }
        std::size_t q = 0;
        // q counts how much of run is matched so far; on a mismatch q falls back through the
        // border table instead of restarting, so each entry of s is read a bounded number of times
        // and the scan stays linear.
        for (std::size_t i = 0; i < s.size(); ++i) {
            while (q > 0 && !(s[i] == run[q])) q = border[q - 1];
            if (s[i] == run[q]) ++q;
            // q reaches m at the run's last entry, so the start is i + 1 - m: a run of 3 that
            // completes at i = 5 starts at 3.
            if (q == m) return static_cast<std::ptrdiff_t>(i + 1 - m);
        }
        return -1;
    } catch (const std::bad_alloc&) {
        // Without memory for the table, std::search finds the same first position, with no linear
        // bound on its time.
        const auto it = std::search(s.begin(), s.end(), run.begin(), run.end());
        return it == s.end() ? -1 : it - s.begin();
    }
}

std::size_t effective_increment(int increment) noexcept {
    // An increment of 0 or -5 grows a list by one entry per growth.
    return increment < 1 ? 1u : static_cast<std::size_t>(increment);
}

// A value that equals nothing, itself included (a NaN, or a complex value
// with a NaN part).
template <class T>
bool equals_nothing(const T& v) noexcept {
    // An int equals itself, so only reals and complex values can hold a NaN here.
    if constexpr (std::is_same_v<T, int>)
        return false;
    else
        return !(v == v);
}

// Two markers that mark the same entries as free.
template <class T>
bool same_marker(const T& a, const T& b) noexcept {
    // A NaN marker never compares equal to itself; without the second test each call with it would
    // count as a new marker and reset the cached free position and the value set.
    return a == b || (equals_nothing(a) && equals_nothing(b));
}

std::uint64_t mix(std::uint64_t x) noexcept {
    // Shifts and multiplies spread every input bit over the whole word, so the leading bits that
    // home() takes depend on all of the value.
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9u;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

// -0.0 == 0.0, but their bits differ; mapping both to 0.0 first gives equal values equal hashes.
std::uint64_t real_bits(double v) noexcept { return std::bit_cast<std::uint64_t>(v == 0.0 ? 0.0 : v); }

// The slot of an integer: its bits, with INT_MIN's (the free slot's) at 0.
std::uint32_t int_slot(int v) noexcept { return std::bit_cast<std::uint32_t>(v) ^ 0x8000'0000u; }

// The tag of a value: the leading half of its hash, never 0 (a free slot).
// Equal values (-0.0 and 0.0 among them) have equal tags.
std::uint32_t tag_of_hash(std::uint64_t h) noexcept {
    // The leading half of the hash becomes the tag; 0 marks a free slot, so a hash whose leading
    // half is 0 takes tag 1, and values that share a tag are told apart by comparing entries.
    const auto t = static_cast<std::uint32_t>(h >> 32);
    return t != 0 ? t : 1u;
}
// For integers the stored slot is the value's own bits; this hash is used only to choose where its
// probe starts.
std::uint32_t tag_of(std::uint32_t slot) noexcept { return tag_of_hash(mix(slot)); }
std::uint32_t tag_of(double v) noexcept { return tag_of_hash(mix(real_bits(v))); }
std::uint32_t tag_of(const cplx& v) noexcept {
    // Only the imaginary part is mixed before it is combined with the real part, so swapping the
    // two parts changes the hash.
    return tag_of_hash(mix(real_bits(v.real()) ^ mix(real_bits(v.imag()) + 1)));
}

// Largest value set, in bytes: beyond it the list searches its entries.
constexpr std::size_t max_set_bytes = std::size_t{1} << 29;

// The large page of the system's memory (2 MiB on the usual processors).
constexpr std::size_t large_page = std::size_t{2} << 20;

// The whole large pages that hold `bytes` (0 when they cannot be counted).
[[maybe_unused]] std::size_t whole_pages(std::size_t bytes) noexcept {
    // Rounds up to whole large pages (3 MiB gives 4 MiB). The bound leaves room for the extra page
    // that allocate_block maps, so the sum cannot overflow.
    return bytes > SIZE_MAX - 2 * large_page ? 0 : (bytes + large_page - 1) / large_page * large_page;
}

}  // namespace

// ---------------------------------------------------------------- blocks

void* allocate_block(std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    // Smaller blocks, and all blocks where the large-page advice does not exist, come from malloc.
    if (bytes >= large_page) {
        // a mapping of its own, on large-page boundaries, advised as such
        const std::size_t whole = whole_pages(bytes);
        if (whole == 0) return nullptr;
        // One extra large page is mapped so that an aligned start of `whole` bytes lies somewhere
        // inside the mapping.
        void* p = mmap(nullptr, whole + large_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return nullptr;
        char* const base = static_cast<char*>(p);
        // lead is the distance to the next large-page boundary: a base 4 KiB past a boundary gives
        // lead = 2 MiB - 4 KiB. The head before the boundary and the tail of large_page - lead
        // bytes after the block are unmapped, so only the aligned `whole` bytes stay mapped.
        const std::size_t lead = (large_page - reinterpret_cast<std::uintptr_t>(base) % large_page) % large_page;
        if (lead > 0) munmap(base, lead);
        munmap(base + lead + whole, large_page - lead);
        madvise(base + lead, whole, MADV_HUGEPAGE);  // advice only: its failure changes nothing
        return base + lead;
    }
#endif
    return std::malloc(bytes);
}

void release_block(void* block, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    if (bytes >= large_page) {
        // The length is rounded as in allocate_block, so `bytes` must be the size the block was
        // allocated with; BlockAllocator passes the same n * sizeof(T) both times.
        munmap(block, whole_pages(bytes));
        return;
    }
#endif
    std::free(block);
}

// ---------------------------------------------------------------- value sets

template <class T>
void ValueSet<T>::drop() noexcept {
    // An empty slot block makes built() false; every other routine checks that before it touches
    // shift_ or size_.
    slots_ = Block<std::uint32_t>();
    size_ = 0;
    shift_ = 32;
    occupied_ = 0;
    holds_free_tag_ = false;
}

template <class T>
std::size_t ValueSet<T>::home(std::uint32_t tag) const noexcept {
    if constexpr (keyed) tag = tag_of(tag);
    // The leading log2(size_) bits choose the home slot: with 16 slots shift_ is 28 and tag >> 28
    // lies in 0..15.
    return static_cast<std::size_t>(tag >> shift_);
}

template <class T>
std::size_t ValueSet<T>::find(std::uint32_t tag, const T& value, std::span<const T> entries) const noexcept {
    // at most half of the slots are occupied: a free one ends the probe
    const std::uint32_t* tags = slots_.data();
    // Positions sit behind the size_ tags in the same block, so slot i's position is at size_ + i.
    const std::uint32_t* where = tags + size_;
    const std::size_t mask = size_ - 1;
    std::size_t i = home(tag);
    // Wraps around with the mask; since at most half of the slots are used, a free slot ends the
    // probe long before the size_ bound.
    for (std::size_t probe = 0; probe < size_; ++probe, i = (i + 1) & mask) {
        if (tags[i] == 0) break;
        if (tags[i] != tag) continue;
        // Keyed, the tag is the value's own bits, so equal tags mean equal values.
        if constexpr (keyed)
            break;
        else if (where[i] < entries.size() && entries[where[i]] == value)
            break;
    }
    return i;
}

template <class T>
void ValueSet<T>::place(std::uint32_t tag, std::uint32_t at) noexcept {
    std::uint32_t* tags = slots_.data();
    const std::size_t mask = size_ - 1;
    std::size_t i = home(tag);
    // Needs no comparison: callers place only tags that are not yet in the set.
    for (std::size_t probe = 0; probe < size_ && tags[i] != 0; ++probe) i = (i + 1) & mask;
    tags[i] = tag;
    if constexpr (!keyed) tags[size_ + i] = at;
}

template <class T>
bool ValueSet<T>::rehash(std::size_t count) {
    constexpr std::size_t per_slot = keyed ? 1 : 2;
    constexpr std::size_t most = max_set_bytes / (per_slot * sizeof(std::uint32_t));
    std::size_t n = 16;
    while (n / 2 <= count && n <= most) n *= 2;
    Block<std::uint32_t> fresh;
    try {
        // resize zero-fills, and a zero tag is a free slot.
        if (n <= most) fresh.resize(per_slot * n);  // zero: free
    } catch (const std::bad_alloc&) {
    }
    if (fresh.empty()) {
        drop();
        return false;
    }
    // The old slots are kept until every tag has been moved into the fresh block.
    const Block<std::uint32_t> old = std::exchange(slots_, std::move(fresh));
    const std::size_t old_size = std::exchange(size_, n);
    // shift_ is 32 - log2(n): 64 slots give 26.
    shift_ = 32 - std::countr_zero(n);
    // in hash order: the new slots are written front to back
    const std::uint32_t* tags = old.data();
    // The old slots are read in their order, which follows the leading bits of the tags, so
    // placing them fills the new slots mostly front to back.
    for (std::size_t i = 0; i < old_size; ++i)
        if (tags[i] != 0) place(tags[i], keyed ? 0u : tags[old_size + i]);
    return true;
}

template <class T>
bool ValueSet<T>::build(std::span<const T> entries, const T& marker) {
    drop();
    // rehash(0) gives the smallest table, 16 slots.
    if (!rehash(0)) return false;
    for (std::size_t at = 0; at < entries.size(); ++at) {
        // Entries equal to the marker are free and stay out of the set.
        if (entries[at] == marker) continue;
        insert(entries[at], at, entries);
        // A failed growth inside insert drops the set, so building stops with false.
        if (!built()) return false;
    }
    return true;
}

template <class T>
bool ValueSet<T>::contains(const T& value, std::span<const T> entries) const noexcept {
    // NaN values are never stored, so they are never found.
    if (!built() || equals_nothing(value)) return false;
    std::uint32_t tag;
    if constexpr (keyed) {
        tag = int_slot(value);
        // The value INT_MIN maps to slot 0, which cannot be stored as a tag, so a flag records
        // whether it is in the set.
        if (tag == 0) return holds_free_tag_;
    } else {
        tag = tag_of(value);
    }
    // find gives either the value's slot or the free slot that ends its probe, and only a free
    // slot holds 0.
    return slots_.data()[find(tag, value, entries)] != 0;
}

template <class T>
void ValueSet<T>::insert(const T& value, std::size_t at, std::span<const T> entries) {
    if (!built() || equals_nothing(value)) return;
    std::uint32_t tag;
    if constexpr (keyed) {
        tag = int_slot(value);
        if (tag == 0) {
            holds_free_tag_ = true;
            return;
        }
    } else {
        tag = tag_of(value);
    }
    const std::size_t i = find(tag, value, entries);
    // A value already in the set keeps the position it was first found at.
    if (slots_.data()[i] != 0) return;
    // Keeps the table at most half full: with 16 slots and 7 used, 2 * 8 <= 16 lets the value in;
    // with 8 used, rehash(9) doubles the table to 32 slots.
    if (2 * (occupied_ + 1) <= size_) {
        slots_.data()[i] = tag;
        if constexpr (!keyed) slots_.data()[size_ + i] = static_cast<std::uint32_t>(at);
    } else if (rehash(occupied_ + 1)) {
        place(tag, static_cast<std::uint32_t>(at));
    } else {
        // A failed rehash has already dropped the set, so nothing is counted.
        return;
    }
    ++occupied_;
}

template class ValueSet<int>;
template class ValueSet<double>;
template class ValueSet<cplx>;

// ---------------------------------------------------------------- lists

template <class T>
void GrowableList<T>::forget() noexcept {
    // Clears both caches and the value set; all of them describe entries that are being replaced.
    free_marker_.reset();
    values_marker_.reset();
    values_.drop();
}

template <class T>
int GrowableList<T>::allocate(int capacity, const T& marker) {
    if (data_) {
        // An existing list is emptied (every entry set to the marker, capacity kept) but still
        // reports already_allocated.
        std::fill(data_->begin(), data_->end(), marker);
        forget();
        return list_status::already_allocated;
    }
    forget();
    const auto n = static_cast<std::size_t>(extent(capacity));
    // Requests past the 256 MiB entry limit count as exhausted memory before any allocation.
    if (n > max_list_entries<T>) return list_status::no_memory;
    try {
        // Every entry starts as the marker, so a new list has used size 0.
        data_.emplace(n, marker);
    } catch (const std::bad_alloc&) {
        data_.reset();
        return list_status::no_memory;
    }
    return list_status::ok;
}

template <class T>
int GrowableList<T>::deallocate() noexcept {
    if (!data_) return list_status::not_allocated;
    data_.reset();
    forget();
    return list_status::ok;
}

template <class T>
std::size_t GrowableList<T>::first_free(const T& marker) const noexcept {
    // The cached position is valid only for the marker it was found with; another marker restarts
    // the search at 0.
    if (!free_marker_ || !same_marker(*free_marker_, marker)) {
        free_marker_ = marker;
        free_at_ = 0;
    }
    const Block<T>& d = *data_;
    while (free_at_ < d.size() && !(d[free_at_] == marker)) ++free_at_;
    return free_at_;
}

template <class T>
int GrowableList<T>::size(const T& marker) const noexcept {
    if (!data_) return -1;
    // The first free position is the count of used entries; capacities stay within INT_MAX, so the
    // cast keeps the value.
    return static_cast<int>(first_free(marker));
}

template <class T>
int GrowableList<T>::copy_to(std::span<T> out) const noexcept {
    if (!data_) return list_status::copy_not_allocated;
    // Copies the smaller of the two lengths: a capacity of 500 and an output of 10 copy 10
    // entries.
    std::copy_n(data_->begin(), std::min(out.size(), data_->size()), out.begin());
    return list_status::ok;
}

template <class T>
bool GrowableList<T>::grow(std::size_t new_capacity, const T& marker) {
    // Sizes are returned as int, so a capacity past INT_MAX is refused like exhausted memory.
    if (new_capacity > max_list_entries<T> || new_capacity > static_cast<std::size_t>(INT_MAX)) return false;
    const std::size_t old_capacity = capacity();
    try {
        Block<T> created;
        // An unallocated list grows a local block that becomes the list only after every step has
        // worked, so a failure leaves it unallocated.
        Block<T>& d = data_ ? *data_ : created;
        if (new_capacity > d.capacity()) {
            // room for the growths to come, as far as the allocator gives it
            const std::size_t room = std::min(std::max(new_capacity, 2 * d.capacity()), max_list_entries<T>);
            try {
                d.reserve(room);
            } catch (const std::bad_alloc&) {
                // When the doubled reservation fails, the exact size is tried before giving up.
                d.reserve(new_capacity);
            }
        }
        // New entries hold the marker, so they are free.
        d.resize(new_capacity, marker);
        if (!data_) data_ = std::move(created);
    } catch (const std::bad_alloc&) {
        return false;  // the list keeps its entries
    }
    // new entries of another marker than the set's are values to it
    if (values_.built() && !same_marker(*values_marker_, marker)) values_.insert(marker, old_capacity, entries());
    return true;
}

template <class T>
bool GrowableList<T>::values_for(const T& marker) {
    // A set built for the same marker is reused; any other marker rebuilds it from the entries.
    if (values_.built() && same_marker(*values_marker_, marker)) return true;
    values_marker_ = marker;
    return values_.build(entries(), marker);
}

template <class T>
bool GrowableList<T>::holds(const T& value, const T& marker) {
    if (equals_nothing(value)) return false;
    // the entries equal to the marker are the free ones
    if (value == marker) return first_free(marker) < data_->size();
    // Without memory for the set the entries themselves are searched.
    if (!values_for(marker)) return zk::utility::in_list(value, entries());
    return values_.contains(value, entries());
}

template <class T>
void GrowableList<T>::store(std::size_t at, const T& value, const T& marker) {
    (*data_)[at] = value;  // a free entry: it held the marker
    if (!values_.built()) return;
    // The overwritten entry held this marker, which is a value to a set built for another marker;
    // the set may then be out of date, so it is dropped and rebuilt on the next unique call.
    if (!same_marker(*values_marker_, marker))
        values_.drop();  // an entry of the set's values may have changed
    else if (!(value == marker))
        values_.insert(value, at, entries());
}

template <class T>
int GrowableList<T>::append(const T& value, bool unique, int increment, const T& marker) {
    // An unallocated list is created with one increment of entries; a full one grows by the
    // increment: 500 used entries with increment 500 grow to 1000.
    const std::size_t inc = effective_increment(increment);
    if (!data_ && !grow(inc, marker)) return -list_status::no_memory;
    if (unique && holds(value, marker)) return 0;
    const std::size_t at = first_free(marker);
    if (at == data_->size() && !grow(at + inc, marker)) return -list_status::no_memory;
    store(at, value, marker);
    return 1;
}

template <class T>
std::optional<int> GrowableList<T>::append(std::span<const T> values, bool unique, int increment,
                                           const T& marker) {
    // Creates the list as the single append would, before the uniqueness test reads its entries.
    if (!data_ && !grow(effective_increment(increment), marker)) return -list_status::no_memory;
    if (unique) {
        // A value that no entry holds, or the marker (which no used entry
        // holds), cannot stand in the used part.
        const bool may_stand = !values_for(marker) || std::none_of(values.begin(), values.end(), [&](const T& v) {
                                   return equals_nothing(v) || v == marker || !values_.contains(v, entries());
                               });
        // Searches only the used part; an empty `values` matches at 0, so it appends nothing and
        // returns nullopt.
        if (may_stand && find_run(entries().first(first_free(marker)), values) >= 0) return std::nullopt;
    }
    std::optional<int> result;
    // Appends one value at a time without a further uniqueness test and stops at the first
    // failure, returning its negative code.
    for (const T& v : values) {
        result = append(v, false, increment, marker);
        if (*result < 0) break;
    }
    return result;
}

template class GrowableList<int>;
template class GrowableList<double>;
template class GrowableList<cplx>;

ListStore& ListStore::instance() noexcept {
    // Created on first use and shared by all entries for the rest of the process.
    static ListStore store;
    return store;
}

}  // namespace zk::listhandling

// ---------------------------------------------------------------- extern "C" entries

namespace {

using zk::listhandling::ListStore;

// A null pointer is an omitted optional argument and takes the default marker.
int int_marker(const int* p) noexcept { return p ? *p : zk::not_supplied_int; }
double real_marker(const double* p) noexcept { return p ? *p : zk::largest_double; }
zk::cplx cmplx_marker(const zk::cplx* p) noexcept { return p ? *p : zk::listhandling::not_supplied_cplx; }
int increment(const int* p) noexcept { return p ? *p : zk::listhandling::default_list_increment; }

// Calls f(list, marker) on the list addressed by listid and ifflag; returns
// false for ids outside the table.
template <class F>
bool with_list(int listid, int ifflag, const zk::cplx* defcmplx, const double* defreal, const int* defint, F f) {
    ListStore& store = ListStore::instance();
    switch (ifflag) {
        case 0:
            // The comma calls f on the list first and then yields true.
            if (auto* l = store.integers(listid)) return f(*l, int_marker(defint)), true;
            return false;
        case 1:
            if (auto* l = store.reals(listid)) return f(*l, real_marker(defreal)), true;
            return false;
        case 2:
            if (auto* l = store.complexes(listid)) return f(*l, cmplx_marker(defcmplx)), true;
            return false;
        default:
            return false;
    }
}

template <class T>
void get_copy(zk::listhandling::GrowableList<T>* list, T* copy, const int* ncopy, int* ierror) noexcept {
    if (list == nullptr || !list->allocated()) {
        *ierror = zk::listhandling::list_status::copy_not_allocated;
        return;
    }
    // A non-positive count or a null output copies nothing, but an allocated list still reports
    // ok.
    const std::size_t n = (*ncopy > 0 && copy != nullptr) ? static_cast<std::size_t>(*ncopy) : 0u;
    *ierror = list->copy_to({copy, n});
}

template <class T>
void append_scalar(zk::listhandling::GrowableList<T>* list, const T& scalar, const int* uniflag, int* iresult,
                   const int* allocinc, const T& marker) {
    *iresult = 0;
    // An id outside 1..3 leaves iresult at 0.
    if (list == nullptr) return;
    *iresult = list->append(scalar, *uniflag == 1, increment(allocinc), marker);
}

template <class T>
void append_array(zk::listhandling::GrowableList<T>* list, const T* array, const int* narray, const int* uniflag, int* iresult,
                  const int* allocinc, const T& marker) {
    if (list == nullptr) return;
    // A null array appends no values.
    const auto n = static_cast<std::size_t>(array != nullptr ? zk::extent(*narray) : 0);
    const std::optional<int> r = list->append(std::span<const T>(array, n), *uniflag == 1, increment(allocinc), marker);
    // iresult is written only when some value was appended or a failure code came back; otherwise,
    // and for ids outside 1..3, it keeps what the caller put there.
    if (r) *iresult = *r;
}

}  // namespace

extern "C" {

void allocatelist_(const int* listid, const int* ifflag, const int* le, int* ierror, const zk::cplx* defcmplx,
                   const double* defreal, const int* defint) noexcept {
    zk::guarded_entry([&] {
        // For an id or type flag outside the table the lambda does not run and ierror is left
        // unwritten.
        with_list(*listid, *ifflag, defcmplx, defreal, defint,
                  [&](auto& list, const auto& marker) { *ierror = list.allocate(*le, marker); });
    });
}

void deallocatelist_(const int* listid, const int* ifflag, int* ierror) noexcept {
    zk::guarded_entry([&] {
        with_list(*listid, *ifflag, nullptr, nullptr, nullptr,
                  [&](auto& list, const auto&) { *ierror = list.deallocate(); });
    });
}

// checkid is likewise left unwritten for ids or type flags outside the table.
void getallocationstatus_(zk::lgl* checkid, const int* listid, const int* ifflag) noexcept {
    zk::guarded_entry([&] {
        with_list(*listid, *ifflag, nullptr, nullptr, nullptr,
                  [&](auto& list, const auto&) { *checkid = zk::to_lgl(list.allocated()); });
    });
}

int getsizeoflist_(const int* listid, const int* ifflag, const zk::cplx* defcmplx, const double* defreal,
                   const int* defint) noexcept {
    return zk::guarded_value<int>(int{}, [&]() -> int {
        // Stays -1 for ids or type flags outside the table; size gives -1 for an unallocated list
        // too.
        int n = -1;
        with_list(*listid, *ifflag, defcmplx, defreal, defint,
                  [&](auto& list, const auto& marker) { n = list.size(marker); });
        return n;
    });
}

void igetcopyoflist_(const int* listid, int* copy, const int* ncopy, int* ierror) noexcept {
    zk::guarded_entry([&] {
        // An id outside 1..3 gives a null list and thus copy_not_allocated.
        get_copy(ListStore::instance().integers(*listid), copy, ncopy, ierror);
    });
}
void fgetcopyoflist_(const int* listid, double* copy, const int* ncopy, int* ierror) noexcept {
    zk::guarded_entry([&] {
        get_copy(ListStore::instance().reals(*listid), copy, ncopy, ierror);
    });
}
void cgetcopyoflist_(const int* listid, zk::cplx* copy, const int* ncopy, int* ierror) noexcept {
    zk::guarded_entry([&] {
        get_copy(ListStore::instance().complexes(*listid), copy, ncopy, ierror);
    });
}

void iappendscalar2list_(const int* listid, const int* scalar, const int* uniflag, int* iresult,
                         const int* allocinc, const int* defval) noexcept {
    zk::guarded_entry([&] {
        // uniflag 1 asks for a unique append; any other value appends without the test.
        append_scalar(ListStore::instance().integers(*listid), *scalar, uniflag, iresult, allocinc, int_marker(defval));
    });
}
void fappendscalar2list_(const int* listid, const double* scalar, const int* uniflag, int* iresult,
                         const int* allocinc, const double* defval) noexcept {
    zk::guarded_entry([&] {
        append_scalar(ListStore::instance().reals(*listid), *scalar, uniflag, iresult, allocinc, real_marker(defval));
    });
}
void cappendscalar2list_(const int* listid, const zk::cplx* scalar, const int* uniflag, int* iresult,
                         const int* allocinc, const zk::cplx* defval) noexcept {
    zk::guarded_entry([&] {
        append_scalar(ListStore::instance().complexes(*listid), *scalar, uniflag, iresult, allocinc,
                      cmplx_marker(defval));
    });
}

void iappendarray2list_(const int* listid, const int* array, const int* narray, const int* uniflag, int* iresult,
                        const int* allocinc, const int* defval) noexcept {
    zk::guarded_entry([&] {
        append_array(ListStore::instance().integers(*listid), array, narray, uniflag, iresult, allocinc,
                     int_marker(defval));
    });
}
void fappendarray2list_(const int* listid, const double* array, const int* narray, const int* uniflag,
                        int* iresult, const int* allocinc, const double* defval) noexcept {
    zk::guarded_entry([&] {
        append_array(ListStore::instance().reals(*listid), array, narray, uniflag, iresult, allocinc,
                     real_marker(defval));
    });
}
void cappendarray2list_(const int* listid, const zk::cplx* array, const int* narray, const int* uniflag,
                        int* iresult, const int* allocinc, const zk::cplx* defval) noexcept {
    zk::guarded_entry([&] {
        append_array(ListStore::instance().complexes(*listid), array, narray, uniflag, iresult, allocinc,
                     cmplx_marker(defval));
    });
}

}  // extern "C"
