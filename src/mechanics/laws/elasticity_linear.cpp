// Linear laws: the anisotropic law in its real and complex twin, the
// orthotropic law from engineering constants and the choice of tension or
// compression values.
#include <algorithm>
#include <complex>

#include "core/entry.hpp"
#include "core/error_report.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laws/elasticity.hpp"
#include "zelkor_entries/elasticity.hpp"

namespace zk::elasticity {

using errorhandling::ErrorText;
using errorhandling::report_error;

namespace {

// Offset in props of C(i, j), i <= j, 0-based, of a packed n x n triangle.
constexpr std::ptrdiff_t packed_offset(std::ptrdiff_t i, std::ptrdiff_t j, std::ptrdiff_t n, Packing p) noexcept {
    // Column-wise upper packing puts column j after columns 0..j-1, which hold j(j+1)/2 values;
    // for n = 3, C(0,2) sits at 3 and C(1,2) at 4.
    if (p == Packing::upper_columns) return j * (j + 1) / 2 + i;
    // Row-wise upper packing: rows before i hold i n - i(i-1)/2 values, so for n = 3, C(0,2) sits
    // at 2, C(1,2) at 4 and C(2,2) at 5.
    return i * n - i * (i - 1) / 2 + (j - i);
}

}  // namespace

template <class T>
bool anisotropic_stress(T* stress, const T* strain, const double* props, int ntens, int nprops, Packing packing,
                        const char* routine) noexcept {
    const std::ptrdiff_t n = extent(ntens);
    // With 36 or more props, the six-component case reads props as a full column-major matrix,
    // C(i, j) = props[i + 6 j], whatever the packing; stress is written only after every strain
    // value has been read.
    if (n == 6 && nprops >= 36) {
        // the usual case, on local copies the compiler can keep in registers
        T x[6], y[6] = {};
        std::copy_n(strain, 6, x);
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i) y[i] += props[i + 6 * j] * x[j];
        std::copy_n(y, 6, stress);
        return true;
    }
    // Stress is zeroed before props is checked, so a refused call leaves a zero stress.
    std::fill_n(stress, n, T{});
    if (n == 0) return true;
    // Any props with at least n*n values is read as a full column-major matrix and packing is
    // ignored; for n = 3, nine or more values take this path, 6 to 8 take the packed path, and
    // fewer than 6 are refused.
    if (static_cast<std::ptrdiff_t>(nprops) >= n * n) {
        for (std::ptrdiff_t j = 0; j < n; ++j) {
            const T x = strain[j];
            const double* c = props + j * n;
            for (std::ptrdiff_t i = 0; i < n; ++i) stress[i] += c[i] * x;
        }
        return true;
    }
    if (static_cast<std::ptrdiff_t>(nprops) < n * (n + 1) / 2) {
        report_error(-3, ErrorText("%s: props holds %d values, needs %d", routine, nprops,
                                   static_cast<int>(n * (n + 1) / 2)), routine, {nprops, ntens});
        return false;
    }
    // Packed path: only the upper triangle is stored, so C(i, j) with i > j is read from C(j, i),
    // which makes the applied matrix symmetric.
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        T s{};
        for (std::ptrdiff_t j = 0; j < n; ++j)
            s += props[i <= j ? packed_offset(i, j, n, packing) : packed_offset(j, i, n, packing)] * strain[j];
        stress[i] = s;
    }
    return true;
}

// Both twins apply real props; the complex one multiplies complex strains by real stiffness
// entries.
template bool anisotropic_stress<double>(double*, const double*, const double*, int, int, Packing,
                                         const char*) noexcept;
template bool anisotropic_stress<std::complex<double>>(std::complex<double>*, const std::complex<double>*,
                                                       const double*, int, int, Packing, const char*) noexcept;

}  // namespace zk::elasticity

namespace el = zk::elasticity;

extern "C" {

// The fifth argument is not read. A packed props is read row-wise here and column-wise by the
// complex entry below; full matrices read the same in both entries.
void fgetstressfromanisotropichyperelasticity_(double* stress, const double* strain, const double* props,
                                               const int* ntens, const int*, const int* nprops) noexcept {
    zk::guarded_entry([&] {
        el::anisotropic_stress(stress, strain, props, *ntens, *nprops, el::Packing::upper_rows,
                               "fGetStressFromAnisotropicHyperelasticity");
    });
}

void cgetstressfromanisotropichyperelasticity_(std::complex<double>* stress, const std::complex<double>* strain,
                                               const double* props, const int* ntens, const int*,
                                               const int* nprops) noexcept {
    zk::guarded_entry([&] {
        el::anisotropic_stress(stress, strain, props, *ntens, *nprops, el::Packing::upper_columns,
                               "cGetStressFromAnisotropicHyperelasticity");
    });
}

void getstressfromorthotropicelasticity_(double* stress, const double* strain, const double* props, const int* ntens,
                                         const int* ndi, const int* nprops) noexcept {
    zk::guarded_entry([&] {
        const auto n = zk::extent(*ntens);
        zk::Vec s{stress, n};
        std::fill(s.begin(), s.end(), 0.0);
        // Every supported form has at most six rows; a larger ntens is
        // refused by the stiffness routine and leaves the stress zero.
        zk::Mat6 c{};
        // m keeps the m x m view inside the six-by-six buffer even when ntens is above six.
        const auto m = std::min<std::ptrdiff_t>(n, 6);
        if (!zk::lamina::generalized_on_axis(zk::Mat{c.data(), m, m}, zk::CVec{props, *nprops}, *ntens, 1, 1, true) ||
            n > 6)
            return;
        // A zero vector of n components is passed as the vector argument after the strain, sized
        // to match it.
        const zk::Vec6 zero{};
        zk::lamina::stress_vector(s, zk::CMat{c.data(), m, m}, zk::CVec{strain, n}, zero.view().sub(0, n), *ndi, true,
                                  false);
    });
}

// full_set holds three pairs followed by three single values; a positive criterion[i] picks
// full_set[2i], and zero or negative picks full_set[2i + 1]. For example, criterion[1] = -3 gives
// reduced_set[1] = full_set[3]. Only the first three criterion values are read.
void getcomponentstensioncompression_(zk::Fixed<const double, 9> full_set, zk::Fixed<double, 6> reduced_set,
                                      zk::Fixed<const double, 6> criterion) noexcept {
    zk::guarded_entry([&] {
        for (int i = 0; i < 3; ++i) reduced_set[i] = criterion[i] > 0.0 ? full_set[2 * i] : full_set[2 * i + 1];
        // The last three reduced values are copied unchanged from full_set[6..8].
        for (int i = 3; i < 6; ++i) reduced_set[i] = full_set[i + 3];
    });
}

}  // extern "C"
