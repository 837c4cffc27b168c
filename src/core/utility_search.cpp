// Searches and merges: index sort, first-position searches, pairing, merging
// of value lists and exclusion of listed values.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "core/utility.hpp"
#include "core/entry.hpp"
#include "core/process_end.hpp"
#include "zelkor_entries/utility.hpp"

namespace zk::utility {

namespace {

// Integers are never NaN, which lets get_continuous serve both element types.
template <class T>
bool is_nan(const T& v) noexcept {
    if constexpr (std::is_floating_point_v<T>)
        return std::isnan(v);
    else
        return false;
}

// Carries each value with its original position so the sorted order can be reported as positions.
template <class T>
struct Keyed {
    T value;
    int pos;  // 0-based
};

}  // namespace

// Writes only min(ainb, a) entries. For example, a = {5,7} and b = {7,5,5} give {2,1}.
template <class T>
void get_pairs(VecView<int> ainb, VecView<const T> a, VecView<const T> b) noexcept {
    const std::ptrdiff_t n = std::min(ainb.size(), a.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) ainb[i] = find_location(a[i], b, -1);
}

// For example, x = {3, NaN, 1, 3} ascending gives {3,1,4,2}, and descending gives {1,4,3,2}. Any
// sflag other than -1 sorts ascending. This function is not noexcept because the vector can fail
// to allocate.
template <class T>
void get_continuous(VecView<const T> x, VecView<int> iloc, int sflag) {
    const std::ptrdiff_t n = std::min(x.size(), iloc.size());
    if (n == 0) return;
    // Values that take part in the order first, sorted stably (equal values,
    // 0.0 and -0.0 among them, keep their order of appearance); NaN entries
    // after them in their order of appearance.
    std::vector<Keyed<T>> keyed;
    keyed.reserve(n);
    for (std::ptrdiff_t i = 0; i < n; ++i)
        if (!is_nan(x[i])) keyed.push_back({x[i], static_cast<int>(i)});
    const std::ptrdiff_t tail = keyed.size();
    // Equal values keep their order of appearance under stable_sort, so the two 3s above stay as
    // 1, 4.
    if (sflag == -1)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const Keyed<T>& p, const Keyed<T>& q) { return p.value > q.value; });
    else
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const Keyed<T>& p, const Keyed<T>& q) { return p.value < q.value; });
    for (std::ptrdiff_t k = 0; k < tail; ++k) iloc[k] = keyed[k].pos + 1;
    std::ptrdiff_t k = tail;
    for (std::ptrdiff_t i = 0; i < n && k < n; ++i)
        if (is_nan(x[i])) iloc[k++] = static_cast<int>(i) + 1;
}

// 0 marks free entries, so a 0 from the inputs cannot be told apart from a free one. For example,
// x = {1,2,2}, y = {2,3}, five entries and defval 9 give {1,3,2,9,9}. With x = {0,1}, y = {1} and
// three entries, the 0 written first is taken as free and overwritten by 1; the later restoring
// step then gives {1,0,9}.
template <class T>
void get_merged(VecView<T> merged, VecView<const T> x, VecView<const T> y, T defval) noexcept {
    const T zero{};
    std::fill(merged.begin(), merged.end(), zero);
    std::ptrdiff_t pos = 0;
    // Excess values are dropped, so merged is never overrun.
    auto put = [&](const T& v) {
        if (pos < merged.size()) merged[pos++] = v;
    };
    // values of one list that the other one lacks, in order, with repeats
    for (const T& v : x)
        if (!in_list(v, y)) put(v);
    for (const T& v : y)
        if (!in_list(v, x)) put(v);
    // the common values, each once, into the free entries (marked 0)
    const VecView<const T> all = merged;
    for (const T& v : x) {
        if (in_list(v, all)) continue;
        auto free = std::find(merged.begin(), merged.end(), zero);
        if (free == merged.end()) continue;  // only NaN values get here
        *free = v;
    }
    for (T& v : merged)
        if (v == zero) v = defval;
    // the inputs' zeros come back as one 0
    if (in_list(zero, x) || in_list(zero, y)) {
        auto slot = std::find(merged.begin(), merged.end(), defval);
        if (slot != merged.end()) *slot = zero;
    }
}

// For example, a = {4,5,6,5} and sub = {5} give {1,3,-1,-1}.
void get_indices_excluding_subarray(VecView<int> indices, VecView<const int> a,
                                    VecView<const int> sub) noexcept {
    std::fill(indices.begin(), indices.end(), -1);
    std::ptrdiff_t k = 0;
    const std::ptrdiff_t n = std::min(indices.size(), a.size());
    for (std::ptrdiff_t i = 0; i < n; ++i)
        if (!in_list(a[i], sub)) indices[k++] = static_cast<int>(i) + 1;
}

// The templates are defined only in this file, so int and double are the only element types that
// link.
template void get_pairs<int>(VecView<int>, VecView<const int>, VecView<const int>) noexcept;
template void get_pairs<double>(VecView<int>, CVec, CVec) noexcept;
template void get_continuous<int>(VecView<const int>, VecView<int>, int);
template void get_continuous<double>(CVec, VecView<int>, int);
template void get_merged<int>(VecView<int>, VecView<const int>, VecView<const int>, int) noexcept;
template void get_merged<double>(Vec, CVec, CVec,
                                 double) noexcept;

}  // namespace zk::utility

namespace {

// The fit test is done in long long so that ndim - sdim + 1 cannot overflow. A sub longer than the
// array returns notfound (default -1), and an sdim of 0 or less returns 1.
template <class T>
int findsubarray(const T* subarray, const T* array, const int* sdim, const int* ndim,
                 const int* notfound) noexcept {
    const int nf = notfound ? *notfound : -1;
    const long long fits = static_cast<long long>(*ndim) - *sdim + 1;
    if (fits <= 0) return nf;
    if (*sdim <= 0) return 1;
    return zk::utility::find_subarray(zk::vec(subarray, *sdim), zk::vec(array, *ndim), nf);
}

// iloc must hold xdim entries.
template <class T>
void getcontinuous(const T* xarr, const int* xdim, int* iloc, const int* sflag) {
    zk::utility::get_continuous(zk::vec(xarr, *xdim), zk::vec(iloc, *xdim), *sflag);
}

// nx + ny is summed in long long, capped at the int maximum, and a negative sum becomes 0.
template <class T>
void getmerged(T* merged, const T* x, const T* y, const int* nx, const int* ny, T defval) noexcept {
    // merged holds nx + ny entries; nothing is written beyond them
    const long long total = static_cast<long long>(*nx) + *ny;
    const int n = total > 0 ? static_cast<int>(std::min<long long>(total, 2147483647)) : 0;
    zk::utility::get_merged(zk::vec(merged, n), zk::vec(x, *nx), zk::vec(y, *ny), defval);
}

}  // namespace

extern "C" {

// One entry per element type (integer, real, complex), each returning the 1-based start or
// notfound.
int ifindsubarray_(const int* subarray, const int* array, const int* sdim, const int* ndim,
                   const int* notfound) noexcept {
    return zk::guarded_value<int>(int{}, [&]() -> int {
        return findsubarray(subarray, array, sdim, ndim, notfound);
    });
}
int ffindsubarray_(const double* subarray, const double* array, const int* sdim, const int* ndim,
                   const int* notfound) noexcept {
    return zk::guarded_value<int>(int{}, [&]() -> int {
        return findsubarray(subarray, array, sdim, ndim, notfound);
    });
}
int cfindsubarray_(const zk::cplx* subarray, const zk::cplx* array, const int* sdim, const int* ndim,
                   const int* notfound) noexcept {
    return zk::guarded_value<int>(int{}, [&]() -> int {
        return findsubarray(subarray, array, sdim, ndim, notfound);
    });
}

// sflag = -1 sorts descending; any other value sorts ascending.
void igetcontinuous_(const int* xarr, const int* xdim, int* iloc, const int* sflag) noexcept {
    zk::guarded_entry([&] {
        getcontinuous(xarr, xdim, iloc, sflag);
    });
}
void fgetcontinuous_(const double* xarr, const int* xdim, int* iloc, const int* sflag) noexcept {
    zk::guarded_entry([&] {
        getcontinuous(xarr, xdim, iloc, sflag);
    });
}

// An omitted defval becomes zk::not_supplied_int.
void igetmerged_(int* merged, const int* x, const int* y, const int* nx, const int* ny,
                 const int* defval) noexcept {
    zk::guarded_entry([&] {
        getmerged(merged, x, y, nx, ny, defval ? *defval : zk::not_supplied_int);
    });
}
// An omitted defval becomes zk::largest_double.
void fgetmerged_(double* merged, const double* x, const double* y, const int* nx, const int* ny,
                 const double* defval) noexcept {
    zk::guarded_entry([&] {
        getmerged(merged, x, y, nx, ny, defval ? *defval : zk::largest_double);
    });
}

// indices and a have n entries each, and sub has nsub.
void getindicesexcludingsubarray_(int* indices, const int* a, const int* sub, const int* n,
                                  const int* nsub) noexcept {
    zk::guarded_entry([&] {
        zk::utility::get_indices_excluding_subarray(zk::vec(indices, *n), zk::vec(a, *n),
                                           zk::vec(sub, *nsub));
    });
}

}  // extern "C"
