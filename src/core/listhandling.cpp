// Module listhandling: the nine growable lists and their routines.
#include "core/listhandling.hpp"
#include "core/entry.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <new>
#include <utility>

#include "core/utility.hpp"
#include "core/views.hpp"

namespace zk::listhandling {

namespace {

// Start of the first contiguous run equal to `run` within `s`, or -1; an
// empty run is found at the start.  Linear in both lengths (a border table
// as in text searches); without memory for the table a direct search.
template <class T>
std::ptrdiff_t find_run(std::span<const T> s, std::span<const T> run) {
    const std::size_t m = run.size();
    if (m == 0) return 0;
    if (m > s.size()) return -1;
    try {
        std::vector<std::size_t> border(m, 0);
        for (std::size_t k = 1, b = 0; k < m; ++k) {
            while (b > 0 && !(run[k] == run[b])) b = border[b - 1];
            if (run[k] == run[b]) ++b;
            border[k] = b;
        }
        std::size_t q = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            while (q > 0 && !(s[i] == run[q])) q = border[q - 1];
            if (s[i] == run[q]) ++q;
            if (q == m) return static_cast<std::ptrdiff_t>(i + 1 - m);
        }
        return -1;
    } catch (const std::bad_alloc&) {
        const auto it = std::search(s.begin(), s.end(), run.begin(), run.end());
        return it == s.end() ? -1 : it - s.begin();
    }
}

std::size_t effective_increment(int increment) noexcept {
    return increment < 1 ? 1u : static_cast<std::size_t>(increment);
}

// A value that equals nothing, itself included (a NaN, or a complex value
// with a NaN part).
template <class T>
bool equals_nothing(const T& v) noexcept {
    if constexpr (std::is_same_v<T, int>)
        return false;
    else
        return !(v == v);
}

// Two markers that mark the same entries as free.
template <class T>
bool same_marker(const T& a, const T& b) noexcept {
    return a == b || (equals_nothing(a) && equals_nothing(b));
}

std::uint64_t key_bits(double v) noexcept { return std::bit_cast<std::uint64_t>(v == 0.0 ? 0.0 : v); }

template <class T>
typename ValueSet<T>::Key key_of(const T& v) noexcept {
    if constexpr (std::is_same_v<T, int>)
        return std::bit_cast<std::uint32_t>(v);
    else if constexpr (std::is_same_v<T, double>)
        return key_bits(v);
    else
        return {key_bits(v.real()), key_bits(v.imag())};
}

// The key of a free slot: the bits of INT_MIN, or of a NaN (which no key of
// a real or complex value has).
template <class T>
constexpr typename ValueSet<T>::Key free_key() noexcept {
    constexpr std::uint64_t nan_bits = 0x7ff0'0000'0000'0001u;
    if constexpr (std::is_same_v<T, int>)
        return 0x8000'0000u;
    else if constexpr (std::is_same_v<T, double>)
        return nan_bits;
    else
        return {nan_bits, nan_bits};
}

// Key equality, part by part (not through a byte comparison).
bool same_key(std::uint32_t a, std::uint32_t b) noexcept { return a == b; }
bool same_key(std::uint64_t a, std::uint64_t b) noexcept { return a == b; }
bool same_key(const std::array<std::uint64_t, 2>& a, const std::array<std::uint64_t, 2>& b) noexcept {
    return a[0] == b[0] && a[1] == b[1];
}

std::uint64_t mix(std::uint64_t x) noexcept {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9u;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}
std::uint64_t hash_of(std::uint64_t k) noexcept { return mix(k); }
std::uint64_t hash_of(const std::array<std::uint64_t, 2>& k) noexcept { return mix(k[0] ^ mix(k[1] + 1)); }

// Largest value set, in bytes: beyond it the list searches its entries.
constexpr std::size_t max_set_bytes = std::size_t{1} << 29;

}  // namespace

// ---------------------------------------------------------------- value sets

template <class T>
void ValueSet<T>::drop() noexcept {
    slots_ = std::vector<Key>();
    occupied_ = 0;
    holds_free_key_ = false;
}

template <class T>
std::size_t ValueSet<T>::find(const Key& key) const noexcept {
    // at most half of the slots are occupied: a free one ends the probe
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(hash_of(key)) & mask;
    for (std::size_t probe = 0; probe < slots_.size(); ++probe, i = (i + 1) & mask)
        if (same_key(slots_[i], key) || same_key(slots_[i], free_key<T>())) break;
    return i;
}

template <class T>
bool ValueSet<T>::rehash(std::size_t count) {
    constexpr std::size_t most = max_set_bytes / sizeof(Key);
    std::size_t n = 16;
    while (n / 2 <= count && n <= most) n *= 2;
    if (n > most) {
        drop();
        return false;
    }
    std::vector<Key> old;
    try {
        old = std::exchange(slots_, std::vector<Key>(n, free_key<T>()));
    } catch (const std::bad_alloc&) {
        drop();
        return false;
    }
    for (const Key& k : old)
        if (!same_key(k, free_key<T>())) slots_[find(k)] = k;
    return true;
}

template <class T>
bool ValueSet<T>::build(std::span<const T> entries) {
    drop();
    if (!rehash(0)) return false;
    for (const T& v : entries) {
        insert(v);
        if (!built()) return false;
    }
    return true;
}

template <class T>
bool ValueSet<T>::contains(const T& value) const noexcept {
    if (!built() || equals_nothing(value)) return false;
    const Key key = key_of(value);
    if (same_key(key, free_key<T>())) return holds_free_key_;
    return same_key(slots_[find(key)], key);
}

template <class T>
void ValueSet<T>::insert(const T& value) {
    if (!built() || equals_nothing(value)) return;
    const Key key = key_of(value);
    if (same_key(key, free_key<T>())) {
        holds_free_key_ = true;
        return;
    }
    std::size_t i = find(key);
    if (same_key(slots_[i], key)) return;
    if (2 * (occupied_ + 1) > slots_.size()) {
        if (!rehash(occupied_ + 1)) return;
        i = find(key);
    }
    slots_[i] = key;
    ++occupied_;
}

template class ValueSet<int>;
template class ValueSet<double>;
template class ValueSet<cplx>;

// ---------------------------------------------------------------- lists

template <class T>
void GrowableList<T>::forget() noexcept {
    free_marker_.reset();
    values_marker_.reset();
    values_.drop();
}

template <class T>
int GrowableList<T>::allocate(int capacity, const T& marker) {
    if (data_) {
        std::fill(data_->begin(), data_->end(), marker);
        forget();
        return list_status::already_allocated;
    }
    forget();
    const auto n = static_cast<std::size_t>(extent(capacity));
    if (n > max_list_entries<T>) return list_status::no_memory;
    try {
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
    if (!free_marker_ || !same_marker(*free_marker_, marker)) {
        free_marker_ = marker;
        free_at_ = 0;
    }
    const std::vector<T>& d = *data_;
    while (free_at_ < d.size() && !(d[free_at_] == marker)) ++free_at_;
    return free_at_;
}

template <class T>
int GrowableList<T>::size(const T& marker) const noexcept {
    if (!data_) return -1;
    return static_cast<int>(first_free(marker));
}

template <class T>
int GrowableList<T>::copy_to(std::span<T> out) const noexcept {
    if (!data_) return list_status::copy_not_allocated;
    std::copy_n(data_->begin(), std::min(out.size(), data_->size()), out.begin());
    return list_status::ok;
}

template <class T>
bool GrowableList<T>::grow(std::size_t new_capacity, const T& marker) {
    if (new_capacity > max_list_entries<T> || new_capacity > static_cast<std::size_t>(INT_MAX)) return false;
    try {
        std::vector<T> created;
        std::vector<T>& d = data_ ? *data_ : created;
        if (new_capacity > d.capacity()) {
            // room for the growths to come, as far as the allocator gives it
            const std::size_t room = std::min(std::max(new_capacity, 2 * d.capacity()), max_list_entries<T>);
            try {
                d.reserve(room);
            } catch (const std::bad_alloc&) {
                d.reserve(new_capacity);
            }
        }
        d.resize(new_capacity, marker);
        if (!data_) data_ = std::move(created);
    } catch (const std::bad_alloc&) {
        return false;  // the list keeps its entries
    }
    // new entries of another marker than the set's are values to it
    if (values_.built() && !same_marker(*values_marker_, marker)) values_.insert(marker);
    return true;
}

template <class T>
bool GrowableList<T>::values_for(const T& marker) {
    if (values_.built() && same_marker(*values_marker_, marker)) return true;
    values_marker_ = marker;
    return values_.build(entries());
}

template <class T>
bool GrowableList<T>::holds(const T& value, const T& marker) {
    if (equals_nothing(value)) return false;
    // the entries equal to the marker are the free ones
    if (value == marker) return first_free(marker) < data_->size();
    if (!values_for(marker)) return zk::utility::in_list(value, entries());
    return values_.contains(value);
}

template <class T>
void GrowableList<T>::store(std::size_t at, const T& value, const T& marker) {
    (*data_)[at] = value;  // a free entry: it held the marker
    if (!values_.built()) return;
    if (!same_marker(*values_marker_, marker))
        values_.drop();  // an entry of the set's values may have changed
    else if (!(value == marker))
        values_.insert(value);
}

template <class T>
int GrowableList<T>::append(const T& value, bool unique, int increment, const T& marker) {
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
    if (!data_ && !grow(effective_increment(increment), marker)) return -list_status::no_memory;
    if (unique) {
        // A value that no entry holds, or the marker (which no used entry
        // holds), cannot stand in the used part.
        const bool may_stand = !values_for(marker) || std::none_of(values.begin(), values.end(), [&](const T& v) {
                                   return equals_nothing(v) || v == marker || !values_.contains(v);
                               });
        if (may_stand && find_run(entries().first(first_free(marker)), values) >= 0) return std::nullopt;
    }
    std::optional<int> result;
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
    static ListStore store;
    return store;
}

}  // namespace zk::listhandling

// ---------------------------------------------------------------- extern "C" entries

namespace {

using zk::listhandling::ListStore;

int int_marker(const int* p) noexcept { return p ? *p : zk::not_supplied_int; }
double real_marker(const double* p) noexcept { return p ? *p : zk::not_supplied; }
zk::cplx cmplx_marker(const zk::cplx* p) noexcept { return p ? *p : zk::listhandling::not_supplied_cplx; }
int increment(const int* p) noexcept { return p ? *p : zk::listhandling::default_list_increment; }

// Calls f(list, marker) on the list addressed by listid and ifflag; returns
// false for ids outside the table.
template <class F>
bool with_list(int listid, int ifflag, const zk::cplx* defcmplx, const double* defreal, const int* defint, F f) {
    ListStore& store = ListStore::instance();
    switch (ifflag) {
        case 0:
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
    const std::size_t n = (*ncopy > 0 && copy != nullptr) ? static_cast<std::size_t>(*ncopy) : 0u;
    *ierror = list->copy_to({copy, n});
}

template <class T>
void append_scalar(zk::listhandling::GrowableList<T>* list, const T& scalar, const int* uniflag, int* iresult,
                   const int* allocinc, const T& marker) {
    *iresult = 0;
    if (list == nullptr) return;
    *iresult = list->append(scalar, *uniflag == 1, increment(allocinc), marker);
}

template <class T>
void append_array(zk::listhandling::GrowableList<T>* list, const T* array, const int* narray, const int* uniflag, int* iresult,
                  const int* allocinc, const T& marker) {
    if (list == nullptr) return;
    const auto n = static_cast<std::size_t>(array != nullptr ? zk::extent(*narray) : 0);
    const std::optional<int> r = list->append(std::span<const T>(array, n), *uniflag == 1, increment(allocinc), marker);
    if (r) *iresult = *r;
}

}  // namespace

extern "C" {

void allocatelist_(const int* listid, const int* ifflag, const int* le, int* ierror, const zk::cplx* defcmplx,
                   const double* defreal, const int* defint) noexcept {
    zk::guarded_entry([&] {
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

void getallocationstatus_(zk::lgl* checkid, const int* listid, const int* ifflag) noexcept {
    zk::guarded_entry([&] {
        with_list(*listid, *ifflag, nullptr, nullptr, nullptr,
                  [&](auto& list, const auto&) { *checkid = zk::to_lgl(list.allocated()); });
    });
}

int getsizeoflist_(const int* listid, const int* ifflag, const zk::cplx* defcmplx, const double* defreal,
                   const int* defint) noexcept {
    return zk::guarded_value<int>(int{}, [&]() -> int {
        int n = -1;
        with_list(*listid, *ifflag, defcmplx, defreal, defint,
                  [&](auto& list, const auto& marker) { n = list.size(marker); });
        return n;
    });
}

void igetcopyoflist_(const int* listid, int* copy, const int* ncopy, int* ierror) noexcept {
    zk::guarded_entry([&] {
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
