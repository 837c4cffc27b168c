// Zero and fill families.
#include <algorithm>
#include <array>

#include "core/utility.hpp"
#include "core/entry.hpp"
#include "zelkor_entries/utility.hpp"

namespace zk::utility {

// Multiplies the extents into one element count and zeroes that many doubles from a. If any extent
// is 0 or negative, it returns before writing anything. For example, extents {3, 4} zero 12
// doubles.
void zero_fill(double* a, VecView<const int> extents) noexcept {
    std::ptrdiff_t count = 1;
    for (int e : extents) {
        if (e <= 0) return;
        count *= e;
    }
    std::fill_n(a, count, 0.0);
}

}  // namespace zk::utility

namespace {

// Copies the N extents, each read through its pointer, into a local array so that zero_fill
// receives them as one contiguous list.
template <std::size_t N>
void zero(double* a, const std::array<const int*, N>& ext) noexcept {
    std::array<int, N> e{};
    for (std::size_t k = 0; k < N; ++k) e[k] = *ext[k];
    zk::utility::zero_fill(a, e);
}

}  // namespace

extern "C" {

// Each entry below differs only in rank. The pointed-to extents are read in argument order and the
// whole column-major block is zeroed.
void inivectorwithzeros_(double* a, const int* n) noexcept { zk::guarded_entry([&] { zero<1>(a, {n}); }); }
void inimatrixwithzeros_(double* a, const int* n, const int* m) noexcept { zk::guarded_entry([&] { zero<2>(a, {n, m}); }); }
void ini3darraywithzeros_(double* a, const int* l, const int* m, const int* n) noexcept {
    zk::guarded_entry([&] {
        zero<3>(a, {l, m, n});
    });
}
void ini4darraywithzeros_(double* a, const int* l, const int* m, const int* n, const int* o) noexcept {
    zk::guarded_entry([&] {
        zero<4>(a, {l, m, n, o});
    });
}
void ini5darraywithzeros_(double* a, const int* l, const int* m, const int* n, const int* o,
                          const int* p) noexcept {
    zk::guarded_entry([&] {
        zero<5>(a, {l, m, n, o, p});
    });
}
void ini6darraywithzeros_(double* a, const int* l, const int* m, const int* n, const int* o,
                          const int* p, const int* q) noexcept {
    zk::guarded_entry([&] {
        zero<6>(a, {l, m, n, o, p, q});
    });
}
// Seven extents, the highest rank handled by these entries.
void inimaxdarraywithzeros_(double* a, const int* l, const int* m, const int* n, const int* o,
                            const int* p, const int* q, const int* r) noexcept {
    zk::guarded_entry([&] {
        zero<7>(a, {l, m, n, o, p, q, r});
    });
}

}  // extern "C"
