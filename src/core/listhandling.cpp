// Module listhandling: the nine growable lists and their routines.
#include "core/listhandling.hpp"
#include "core/entry.hpp"

#include <algorithm>
#include <climits>
#include <new>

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

}  // namespace

template <class T>
int GrowableList<T>::allocate(int capacity, const T& marker) {
    if (data_) {
        std::fill(data_->begin(), data_->end(), marker);
        return list_status::already_allocated;
    }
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
    return list_status::ok;
}

template <class T>
int GrowableList<T>::size(const T& marker) const noexcept {
    if (!data_) return -1;
    const int at = zk::utility::find_location(marker, entries(), 0);
    return at > 0 ? at - 1 : static_cast<int>(data_->size());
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
        std::vector<T> bigger(new_capacity, marker);
        if (data_) std::copy(data_->begin(), data_->end(), bigger.begin());
        data_ = std::move(bigger);
    } catch (const std::bad_alloc&) {
        return false;  // the list keeps its entries
    }
    return true;
}

template <class T>
int GrowableList<T>::append(const T& value, bool unique, int increment, const T& marker) {
    const std::size_t inc = effective_increment(increment);
    if (!data_ && !grow(inc, marker)) return -list_status::no_memory;
    if (unique && zk::utility::in_list(value, entries())) return 0;
    const int free_at = zk::utility::find_location(marker, entries(), 0);
    if (free_at > 0) {
        (*data_)[static_cast<std::size_t>(free_at - 1)] = value;
        return 1;
    }
    const std::size_t old = data_->size();
    if (!grow(old + inc, marker)) return -list_status::no_memory;
    (*data_)[old] = value;
    return 1;
}

template <class T>
std::optional<int> GrowableList<T>::append(std::span<const T> values, bool unique, int increment,
                                           const T& marker) {
    if (!data_ && !grow(effective_increment(increment), marker)) return -list_status::no_memory;
    if (unique) {
        const int used = size(marker);
        if (find_run(entries().first(static_cast<std::size_t>(used)), values) >= 0) return std::nullopt;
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
